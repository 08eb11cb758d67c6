#pragma once
// The INI file object the level window uses for one load or save, with the form library's
// conversion and its errors: a text that is not an integer raises EConvertError
// ("'<text>' is not a valid integer value"), a write that does not reach the file raises
// EIniFileException ("Unable to write to <path>"). The application shows either in its
// standard error box.
#include <exception>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace companion {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// The form library's string-to-integer: an optional sign, then decimal digits or '$' and hex
// digits, nothing else (no blanks). Decimal must fit a signed 32-bit number; hex may use all 32
// bits ("$FFFFFFFF" is -1). Anything else throws EConvertError.
int StrToInt(std::string_view text);
// Plain decimal, a minus sign only for negative numbers.
std::string IntToStr(int value);

class TIniFile {
 public:
  TIniFile(platform::IniFileSystem& files, std::string_view fileName);
  const std::string& FileName() const { return fileName_; }
  std::string ReadString(std::string_view section, std::string_view ident,
                         std::string_view defaultValue);
  // Throws EIniFileException when the value was not stored.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);

 private:
  std::string fileName_;
  std::unique_ptr<platform::IniFile> file_;
};

}  // namespace companion
