/*
 * Reads and writes INI values through the Windows profile functions, converting between UTF-8 and
 * UTF-16 on the way. The object holds just the path, not the file's contents, so each read or
 * write is a new system call.
 */
#include "platform/win32/ini_file.h"

#include <windows.h>

#include <vector>

#include "platform/win32/utf16.h"

namespace platform::win32 {

namespace {

class Win32IniFile : public IniFile {
 public:
  explicit Win32IniFile(std::string path) : path_(std::move(path)), wide_(ToUtf16(path_)) {}

  const std::string& Path() const override { return path_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) override {
    const std::wstring s = ToUtf16(section), k = ToUtf16(key), d = ToUtf16(defaultValue);
    // The function truncates silently and then returns size - 1: grow until the value fits.
    for (DWORD size = 256; size <= (1u << 20); size *= 2) {
      std::vector<wchar_t> buffer(size);
      // Value lengths exclude the terminator: 255 characters fill the 256 buffer, return 255 =
      // size - 1, and are read again with 512.
      const DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buffer.data(), size,
                                               wide_.c_str());
      if (n < size - 1) return ToUtf8(std::wstring_view(buffer.data(), n));
    }
    // Reached when even 1048576 characters were too few; the result is then empty, not the
    // default.
    return std::string();
  }

  bool WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override {
    if (!IniNamesWritable(section, key, value)) return false;
    const std::wstring s = ToUtf16(section), k = ToUtf16(key), v = ToUtf16(value);
    return WritePrivateProfileStringW(s.c_str(), k.c_str(), v.c_str(), wide_.c_str()) != FALSE;
  }

 private:
  // Must stay declared before wide_, whose initializer reads path_.
  std::string path_;
  std::wstring wide_;
};

}  // namespace

std::unique_ptr<IniFile> Win32IniFileSystem::Open(std::string_view path) {
  return std::make_unique<Win32IniFile>(std::string(path));
}

}  // namespace platform::win32
