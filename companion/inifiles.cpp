/*
 * Turns text into 32-bit integers under strict rules and back, and passes string reads and writes
 * on to one INI file, opened when TIniFile is constructed. The file layer deals only in strings,
 * so a number is read with ReadString and then StrToInt. An empty default that comes back
 * therefore ends in a conversion error there, not in a silent 0.
 */
#include "inifiles.h"

#include <cstdint>

namespace companion {

namespace {

[[noreturn]] void NotAnInteger(std::string_view text) {
  std::string message(1, '\'');
  message.append(text);
  message.append("' is not a valid integer value");
  throw EConvertError(message);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int StrToInt(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) NotAnInteger(text);

  if (rest.front() == '$') {
    rest.remove_prefix(1);
    if (rest.empty()) NotAnInteger(text);
    uint32_t value = 0;
    for (char c : rest) {
      const int d = HexDigit(c);
      // Tested before the shift: an eighth digit still fits, a ninth would push bits out; leading
      // zeros do not count.
      if (d < 0 || value > 0x0FFFFFFFu) NotAnInteger(text);
      value = value * 16 + static_cast<uint32_t>(d);
    }
    // Wraps modulo 2^32, so "-$1" becomes $FFFFFFFF, which is -1.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
  }

  // Accumulated as a magnitude so that -2147483648 fits.
  const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  uint32_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') NotAnInteger(text);
    const uint32_t d = static_cast<uint32_t>(c - '0');
    // For "2147483648" the last step compares 214748364 with (2147483647 - 8) / 10 = 214748363 and
    // throws; after a minus sign the limit is one higher, the quotient is 214748364, and it
    // passes.
    if (value > (limit - d) / 10) NotAnInteger(text);
    value = value * 10 + d;
  }
  return negative ? static_cast<int32_t>(0u - value) : static_cast<int32_t>(value);
}

std::string IntToStr(int value) { return std::to_string(value); }

TIniFile::TIniFile(platform::IniFileSystem& files, std::string_view fileName)
    : fileName_(fileName), file_(files.Open(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view defaultValue) {
  return file_->ReadString(section, ident, defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
  if (!file_->WriteString(section, ident, value)) {
    std::string message("Unable to write to ");
    message.append(fileName_);
    throw EIniFileException(message);
  }
}

}  // namespace companion
