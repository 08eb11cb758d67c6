#pragma once
// INI files with the semantics of the system's private-profile functions: sections and keys are
// matched without regard to ASCII case, values are read with surrounding blanks (and one pair
// of enclosing quotes) removed, the first of duplicate sections or keys counts, and a write
// replaces the key's line in place or adds the key at the end of its section (adding the
// section, and the file, when missing) and keeps every other line as it is.
//
// Backends: GetPrivateProfileStringW / WritePrivateProfileStringW on Windows; our own text
// implementation (IniFileText) everywhere else, and in tests. Texts and paths are UTF-8. The
// system keeps a file it creates in the ANSI code page, so there only text of that code page
// survives a write; the companion writes nothing but digits.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class IniFile {
 public:
  virtual ~IniFile() = default;
  // The file this object reads and writes.
  virtual const std::string& Path() const = 0;
  // The value of the key, or `defaultValue` when the file, the section or the key is missing.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) = 0;
  // False when the value could not be stored: the folder is missing or not writable, the file
  // cannot be replaced, or a name or value would not survive as one INI line (a line break in
  // any of them, '=' in a key, ']' in a section, a blank name). Nothing is changed then.
  virtual bool WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
};

// Makes INI file objects for a path; each object may be used for any number of reads and writes.
class IniFileSystem {
 public:
  virtual ~IniFileSystem() = default;
  virtual std::unique_ptr<IniFile> Open(std::string_view path) = 0;
};

// Whether section, key and value can be written as one line each without changing the file's
// structure (shared by the backends so they refuse the same things).
bool IniNamesWritable(std::string_view section, std::string_view key, std::string_view value);

}  // namespace platform
