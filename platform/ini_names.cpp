/*
 * Decides whether a section, key and value would read back unchanged from an INI file, so that a
 * writer can refuse them before touching the file.
 */
#include "platform/ini_file.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Returns a view into the caller's characters; nothing is copied.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A NUL counts too, since it would cut the text short in a C string.
bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos ||
         s.find('\0') != std::string_view::npos;
}

}  // namespace

bool IniNamesWritable(std::string_view section, std::string_view key, std::string_view value) {
  if (Trim(section).empty() || Trim(key).empty()) return false;
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  // Key "a=b" with value "c" would read back as key "a" with value "b=c".
  if (key.find('=') != std::string_view::npos) return false;
  // A key that reads back as a section header or a comment would be lost.
  const std::string_view k = Trim(key);
  // front() needs a non-empty view, which the first check guarantees.
  if (k.front() == '[' || k.front() == ';') return false;
  return true;
}

}  // namespace platform
