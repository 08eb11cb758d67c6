#pragma once
// INI files through the system's private-profile functions (wide versions, UTF-8 converted).
#include "platform/ini_file.h"

namespace platform::win32 {

class Win32IniFileSystem : public IniFileSystem {
 public:
  std::unique_ptr<IniFile> Open(std::string_view path) override;
};

}  // namespace platform::win32
