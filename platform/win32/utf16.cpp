/*
 * Converts text between UTF-8 and UTF-16, one call measuring the result and a second filling a
 * string of that size.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

std::wstring ToUtf16(std::string_view utf8) {
  // The API takes int lengths and fails on 0.
  if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLen = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLen, out.data(), n);
  return out;
}

std::string ToUtf8(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > static_cast<size_t>(INT_MAX)) return {};
  const int inLen = static_cast<int>(utf16.size());
  // CP_UTF8 requires the last two arguments to be null. With an explicit length n counts no
  // terminator: U+20AC alone gives 3.
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), inLen, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace platform::win32
