#pragma once
// The settings store in the Win32 registry, under HKEY_CURRENT_USER. Names are UTF-8 here and
// UTF-16 in the registry; numbers are REG_DWORD, binary values REG_BINARY.
#include "platform/registry.h"

namespace platform::win32 {

class Win32Registry : public Registry {
 public:
  bool KeyExists(std::string_view path) override;
  std::unique_ptr<RegistryKey> OpenKey(std::string_view path, bool create) override;
};

}  // namespace platform::win32
