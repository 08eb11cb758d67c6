#pragma once
// Links opened with the shell's "open" verb (ShellExecuteA).
#include "platform/shell.h"

namespace platform::win32 {

class Win32Shell : public Shell {
 public:
  void Open(std::string_view target) override;
};

}  // namespace platform::win32
