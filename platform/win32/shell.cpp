#include "platform/win32/shell.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace platform::win32 {

void Win32Shell::Open(std::string_view target) {
  const std::string file(target);
  // A link that cannot be opened is not the caller's concern: the result is not looked at.
  ShellExecuteA(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace platform::win32
