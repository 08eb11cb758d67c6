#pragma once
// UTF-8 <-> UTF-16 for the wide Win32 functions. Malformed input never fails: the system's
// converter puts U+FFFD in place of what it cannot read.
#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring ToUtf16(std::string_view utf8);
std::string ToUtf8(std::wstring_view utf16);

}  // namespace platform::win32
