/*
 * Reads a Windows registry export into a list of keys and values, gives access to them through
 * registry-style handles, and writes the list back as text. Open and FromText pass the bytes to
 * Parse, which decodes them, joins wrapped lines and hands each value line to ParseValueLine.
 * Handles work directly on the store's list; a real change marks the store dirty, and closing the
 * handle that made it saves a writable store. ToText builds the file from the list alone, so
 * comments, blank lines and the original wrapping do not survive a save.
 */
#include "settings_file.h"

#include "file_replacement.h"
#include "platform/link_target.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivrel::host {

using namespace platform;

namespace {

constexpr std::string_view Header4 = "REGEDIT4";
// Both headers are accepted when reading; ToText writes REGEDIT4 whichever one was read.
constexpr std::string_view Header5 = "Windows Registry Editor Version 5.00";

// Key and value names match without regard to case, as in the registry. The casts matter:
// std::tolower is undefined for a negative char, which a byte of 0x80 or more can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Also removes '\r', since Parse splits the text at '\n' only and exports end their lines with
// "\r\n".
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point in one to four bytes; U+20AC, for example, becomes E2 82 AC. DecodeText
// has already refused lone surrogates, so `cp` is a valid code point here.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One logical line: physical lines joined at their trailing backslashes, with the physical
// line number of every joined piece, so an error deep in a wrapped hex list names its own line.
struct LogicalLine {
  std::string Text;
  std::vector<std::pair<std::size_t, int>> Pieces;  // (offset in Text, physical line)
  int LineAt(std::size_t offset) const {
    int line = Pieces.front().second;
    for (const auto& [start, number] : Pieces)
      if (start <= offset) line = number;
    return line;
  }
};

struct ParseError {
  int Line = 0;
  std::string What;
};

// Control characters have no place in a name: the file format could not carry them back.
bool ValidName(std::string_view name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Puts a backslash before each backslash and quote, which ParseValueLine takes off again: a"b
// becomes "a\"b".
std::string EscapeName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Parses "xx,xx,..." (the part after "hex:" or "hex(N):"); offsets map errors to lines.
bool ParseHexList(const LogicalLine& line, std::size_t begin, std::vector<uint8_t>* bytes,
                  ParseError* error) {
  const std::string& t = line.Text;
  std::size_t i = begin;
  auto skipSpace = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  };
  skipSpace();
  if (i == t.size()) return true;  // an empty binary value
  while (true) {
    skipSpace();
    std::size_t tokenStart = i;
    int value = 0;
    int digits = 0;
    // Digits past the second are counted, not added: a long run of them must not overflow.
    while (i < t.size() && HexDigit(t[i]) >= 0) {
      if (++digits <= 2) value = value * 16 + HexDigit(t[i]);
      ++i;
    }
    // A single digit is accepted, so "1,2" reads as the bytes 01 02; FormatHexValue writes them
    // back with two digits each.
    if (digits == 0 || digits > 2) {
      *error = {line.LineAt(tokenStart),
                digits > 2 ? "a byte of a hex value has more than two digits"
                           : "a hex value needs two-digit bytes separated by commas"};
      return false;
    }
    bytes->push_back(static_cast<uint8_t>(value));
    skipSpace();
    if (i == t.size()) return true;
    if (t[i] != ',') {
      *error = {line.LineAt(i), "unexpected character in a hex value"};
      return false;
    }
    ++i;
    skipSpace();
    if (i == t.size()) return true;  // a trailing comma is harmless
  }
}

// Splits a logical line into name and data, then tries the value types one after the other. Parse
// guarantees that the text starts with '@' or a quote, so t[0] exists. The default value '@' is
// stored under an empty name, the same as "", and FormatValue writes an empty name as '@'. On
// failure `value` may be half filled and must be dropped.
bool ParseValueLine(const LogicalLine& line, SettingsFile::Value* value, ParseError* error) {
  const std::string& t = line.Text;
  std::size_t i = 0;
  std::string name;
  if (t[0] == '@') {
    i = 1;
  } else {
    i = 1;  // opening quote
    bool closed = false;
    while (i < t.size()) {
      char c = t[i++];
      // A backslash makes the next character part of the name whatever it is, so an escaped quote
      // does not end the name.
      if (c == '\\' && i < t.size()) {
        name += t[i++];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        name += c;
      }
    }
    if (!closed) {
      *error = {line.LineAt(0), "the value name has no closing quote"};
      return false;
    }
    if (!ValidName(name)) {
      *error = {line.LineAt(0), "the value name holds a control character"};
      return false;
    }
  }
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i == t.size() || t[i] != '=') {
    *error = {line.LineAt(i), "expected '=' after the value name"};
    return false;
  }
  ++i;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  std::string_view data = std::string_view(t).substr(i);
  value->Name = std::move(name);

  if (StartsWithNoCase(data, "dword:")) {
    std::string_view digits = TrimRight(data.substr(6));
    // Eight hex digits are exactly 32 bits, so the sum below cannot overflow. Trailing blanks are
    // cut first, but a blank between the colon and the digits is refused.
    if (digits.empty() || digits.size() > 8 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; })) {
      *error = {line.LineAt(i), "a dword value needs 1 to 8 hex digits (dword:0000000a)"};
      return false;
    }
    uint32_t v = 0;
    for (char c : digits) v = v * 16 + static_cast<uint32_t>(HexDigit(c));
    value->Kind = RegistryValueKind::Dword;
    value->Dword = v;
    return true;
  }
  if (StartsWithNoCase(data, "hex:")) {
    value->Kind = RegistryValueKind::Binary;
    return ParseHexList(line, i + 4, &value->Bytes, error);
  }
  if (StartsWithNoCase(data, "hex(")) {
    // The search starts at the front of `data`, and "hex(" itself cannot match, so `close` is at
    // least 4 when found and close - 4 is the length of the type.
    std::size_t close = data.find("):");
    std::string_view type =
        close == std::string_view::npos ? std::string_view{} : data.substr(4, close - 4);
    if (type.empty() || type.size() > 8 ||
        !std::all_of(type.begin(), type.end(), [](char c) { return HexDigit(c) >= 0; })) {
      *error = {line.LineAt(i), "a hex(N): value needs a hex type number"};
      return false;
    }
    std::vector<uint8_t> bytes;
    // The bytes are parsed for every type, although types other than 3 keep their text: this way a
    // malformed list is refused at its own line instead of being carried into the next save.
    if (!ParseHexList(line, i + close + 2, &bytes, error)) return false;
    uint32_t typeNumber = 0;
    for (char c : type) typeNumber = typeNumber * 16 + static_cast<uint32_t>(HexDigit(c));
    if (typeNumber == 3) {  // REG_BINARY spelt out
      value->Kind = RegistryValueKind::Binary;
      value->Bytes = std::move(bytes);
    } else {
      // Types the store does not interpret keep the text after '=', already joined into one line,
      // and FormatValue puts it back unchanged.
      value->Kind = RegistryValueKind::Other;
      value->RawData = std::string(TrimRight(data));
    }
    return true;
  }
  if (!data.empty() && data.front() == '"') {
    std::string_view rest = TrimRight(data);
    bool closed = false;
    for (std::size_t k = 1; k < rest.size(); ++k) {
      if (rest[k] == '\\') {
        ++k;
      } else if (rest[k] == '"') {
        // The first quote that is not escaped must be the last character. In "a\"b" the backslash
        // at 2 skips the quote at 3, and the quote at 5 ends a text of 6 characters. In "a"b the
        // quote at 2 comes too early and the value is refused.
        closed = k + 1 == rest.size();
        break;
      }
    }
    if (!closed) {
      *error = {line.LineAt(i), "a string value must be one quoted text"};
      return false;
    }
    value->Kind = RegistryValueKind::Other;
    value->RawData = std::string(rest);
    return true;
  }
  if (TrimRight(data) == "-") {
    *error = {line.LineAt(i), "deleting a value (\"name\"=-) has no place in a settings file"};
    return false;
  }
  *error = {line.LineAt(i),
            "unknown value type (expected dword:, hex:, hex(N): or a quoted string)"};
  return false;
}

std::string FormatValue(const SettingsFile::Value& v) {
  std::string quoted = v.Name.empty() ? std::string("@") : EscapeName(v.Name);
  switch (v.Kind) {
    case RegistryValueKind::Dword: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.Dword));
      return quoted + "=" + buf;
    }
    case RegistryValueKind::Binary: return regfile::FormatHexValue(quoted, v.Bytes);
    default: return quoted + "=" + v.RawData;
  }
}

}  // namespace

namespace regfile {

// Only a leading FF FE selects UTF-16, little-endian. Other bytes pass through as they are, apart
// from a UTF-8 byte order mark, which would otherwise hide the header from Parse.
bool DecodeText(std::string_view bytes, std::string* utf8) {
  utf8->clear();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return false;
    utf8->reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      uint32_t u = static_cast<unsigned char>(bytes[i]) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
      if (u >= 0xD800 && u < 0xDC00) {
        // A high surrogate needs two more bytes for its partner; text that ends here is broken.
        if (i + 3 >= bytes.size()) return false;
        uint32_t lo = static_cast<unsigned char>(bytes[i + 2]) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 8);
        if (lo < 0xDC00 || lo >= 0xE000) return false;
        // Joins the two halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of 2 skips the low half, which on its own would be refused below.
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      } else if (u >= 0xDC00 && u < 0xE000) {
        return false;
      }
      AppendUtf8(*utf8, u);
    }
    return true;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  utf8->assign(bytes);
  return true;
}

std::string FormatHexValue(std::string_view quotedName, std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out(quotedName);
  out += "=hex:";
  // Counts the current line, name included. A continued line starts at 2 for its indent and grows
  // by 3 with each byte and comma, so it breaks after 25 bytes at 2 + 75 = 77. A line at 76 can
  // still take one more byte, which makes 79, or 80 with the backslash.
  std::size_t lineLength = out.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
    lineLength += 2;
    // The last byte gets no comma and no line break, so the text never ends in a continuation. An
    // empty value gives just "hex:", which ParseHexList reads back as no bytes.
    if (i + 1 == bytes.size()) break;
    out += ',';
    ++lineLength;
    if (lineLength >= 77) {  // the editor keeps every line, backslash included, within 80
      out += "\\\r\n  ";
      lineLength = 2;
    }
  }
  return out;
}

}  // namespace regfile

// ---- The key --------------------------------------------------------------------------------

class SettingsFile::FileKey : public RegistryKey {
 public:
  // The handle keeps the key's index, not its address, because opening another key can grow the
  // list and move its elements. The store must outlive the handle: each access goes through
  // `owner_`, and so does the destructor.
  FileKey(SettingsFile* owner, std::size_t index) : owner_(owner), index_(index) {}
  ~FileKey() override { owner_->KeyClosed(wrote_); }

  RegistryValueKind KindOf(std::string_view name) override {
    const Value* v = Find(name);
    return v == nullptr ? RegistryValueKind::Missing : v->Kind;
  }
  std::optional<uint32_t> ReadDword(std::string_view name) override {
    const Value* v = Find(name);
    // A value of another type reads as absent; KindOf tells the two cases apart.
    if (v == nullptr || v->Kind != RegistryValueKind::Dword) return std::nullopt;
    return v->Dword;
  }
  std::optional<std::vector<uint8_t>> ReadBinary(std::string_view name) override {
    const Value* v = Find(name);
    if (v == nullptr || v->Kind != RegistryValueKind::Binary) return std::nullopt;
    return v->Bytes;
  }
  bool WriteDword(std::string_view name, uint32_t value) override {
    if (!ValidName(name)) return false;
    const Value* old = Find(name);
    // An equal value returns before Slot, so it neither marks the store dirty nor causes a save. A
    // value with the same number but another type is still rewritten.
    if (old != nullptr && old->Kind == RegistryValueKind::Dword && old->Dword == value) return true;
    Value& v = Slot(name);
    v.Kind = RegistryValueKind::Dword;
    v.Dword = value;
    v.Bytes.clear();
    v.RawData.clear();
    return true;
  }
  bool WriteBinary(std::string_view name, std::span<const uint8_t> data) override {
    if (!ValidName(name)) return false;
    const Value* old = Find(name);
    if (old != nullptr && old->Kind == RegistryValueKind::Binary &&
        std::equal(old->Bytes.begin(), old->Bytes.end(), data.begin(), data.end()))
      return true;
    Value& v = Slot(name);
    v.Kind = RegistryValueKind::Binary;
    v.Dword = 0;
    v.Bytes.assign(data.begin(), data.end());
    v.RawData.clear();
    return true;
  }

 private:
  Key& TheKey() { return owner_->keys_[index_]; }
  Value* Find(std::string_view name) {
    for (Value& v : TheKey().Values)
      if (EqualsNoCase(v.Name, name)) return &v;
    return nullptr;
  }
  // The value a write changes, appended at the end when new. Only a change marks the store for
  // saving: writing back what was read leaves the file byte for byte as it was.
  Value& Slot(std::string_view name) {
    wrote_ = true;
    owner_->dirty_ = true;
    // An existing value keeps its place and the spelling of its name; only its content is replaced
    // by the caller.
    if (Value* v = Find(name)) return *v;
    Value fresh;
    fresh.Name = std::string(name);
    TheKey().Values.push_back(std::move(fresh));
    return TheKey().Values.back();
  }

  SettingsFile* owner_;
  std::size_t index_;
  bool wrote_ = false;
};

// ---- The store ------------------------------------------------------------------------------

std::unique_ptr<SettingsFile> SettingsFile::Open(const std::filesystem::path& path, Mode mode,
                                                 std::string* error) {
  std::unique_ptr<SettingsFile> reg(new SettingsFile());
  reg->path_ = path;
  reg->mode_ = mode;
  std::error_code ec;
  // A missing file is no error: the store starts empty and Save creates the file. `ec` is set only
  // when the path could not be examined, for instance in a folder without access.
  if (!std::filesystem::exists(path, ec)) {
    if (ec) {
      *error = path.string() + ": " + ec.message();
      return nullptr;
    }
    return reg;
  }
  if (std::filesystem::is_directory(path, ec)) {
    *error = path.string() + ": is a folder, not a settings file";
    return nullptr;
  }
  // A FIFO or a device would block the read or never end; and saving would replace it.
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = path.string() + ": is not a regular file, so not a settings file";
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path.string() + ": cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  std::ostringstream content;
  content << in.rdbuf();
  // An empty file sets the fail bit on `content`, not the bad bit on `in`, so it gets past this
  // test and Parse refuses it with a message of its own.
  if (in.bad()) {
    *error = path.string() + ": cannot be read";
    return nullptr;
  }
  if (!reg->Parse(content.str(), path.string(), error)) return nullptr;
  return reg;
}

// Starts empty without looking at the file, so its old content is neither checked nor kept once
// the store is saved.
std::unique_ptr<SettingsFile> SettingsFile::Replacing(const std::filesystem::path& path) {
  std::unique_ptr<SettingsFile> reg(new SettingsFile());
  reg->path_ = path;
  reg->mode_ = Mode::ReadWrite;
  return reg;
}

std::unique_ptr<SettingsFile> SettingsFile::FromText(std::string_view bytes,
                                                     std::string_view origin, std::string* error) {
  std::unique_ptr<SettingsFile> reg(new SettingsFile());
  // Text from memory has no path to go back to, so Save refuses such a store.
  reg->mode_ = Mode::ReadOnly;
  if (!reg->Parse(bytes, origin, error)) return nullptr;
  return reg;
}

SettingsFile::~SettingsFile() {
  // Last chance for changes that no closed handle has saved. The message is lost together with the
  // object, so a caller that needs to know the outcome calls Save first.
  if (dirty_ && mode_ == Mode::ReadWrite && !path_.empty()) Save(&lastSaveError_);
}

bool SettingsFile::Parse(std::string_view bytes, std::string_view origin, std::string* error) {
  auto fail = [&](int line, std::string_view what) {
    *error = std::string(origin) + ":" + std::to_string(line) + ": " + std::string(what);
    return false;
  };
  std::string text;
  if (!regfile::DecodeText(bytes, &text)) return fail(1, "broken UTF-16 text");

  std::vector<std::string_view> lines;
  // A final '\n' yields one empty line at the end, removed below: "a\n" becomes "a" and "", then
  // just "a". Empty text yields a single empty line, so nothing remains and it is refused.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return fail(1, "empty file, not a registry export");

  std::string_view header = TrimRight(lines[0]);
  if (header != Header4 && header != Header5)
    return fail(1,
                "not a registry export: the first line must be \"REGEDIT4\" or "
                "\"Windows Registry Editor Version 5.00\"");

  std::optional<std::size_t> current;
  // First line of every value of every key, for the duplicate message.
  std::vector<std::vector<int>> valueLines;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n) + 1;
    std::string_view raw = TrimLeft(TrimRight(lines[n]));
    if (raw.empty() || raw.front() == ';') continue;
    if (raw.front() == '[') {
      if (raw.back() != ']') return fail(lineNumber, "a key line must end with ']'");
      std::string_view path = raw.substr(1, raw.size() - 2);
      if (!path.empty() && path.front() == '-')
        return fail(lineNumber, "deleting a key ([-...]) has no place in a settings file");
      if (path.empty() || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
        return fail(lineNumber, "malformed key name");
      // A key that appears twice in the file, in any mix of cases, is one key here: its later
      // values join the earlier ones under the first spelling.
      auto found = std::find_if(keys_.begin(), keys_.end(),
                                [&](const Key& k) { return EqualsNoCase(k.Path, path); });
      if (found == keys_.end()) {
        keys_.push_back(Key{std::string(path), {}});
        valueLines.emplace_back();
        current = keys_.size() - 1;
      } else {
        current = static_cast<std::size_t>(found - keys_.begin());
      }
      continue;
    }
    if (raw.front() != '"' && raw.front() != '@')
      return fail(lineNumber, "expected a [key] line or a \"name\"=value line");
    if (!current) return fail(lineNumber, "a value before the first [key] line");

    LogicalLine logical;
    logical.Pieces.emplace_back(0, lineNumber);
    std::string_view piece = raw;
    // The line was trimmed on the right first, so a backslash followed by blanks or '\r' still
    // counts as a continuation. The inner `++n` moves the outer loop on as well, so the joined
    // lines are not parsed again on their own.
    while (!piece.empty() && piece.back() == '\\') {
      logical.Text += piece.substr(0, piece.size() - 1);
      if (++n >= lines.size())
        return fail(lineNumber, "the value continues past the end of the file");
      logical.Pieces.emplace_back(logical.Text.size(), static_cast<int>(n) + 1);
      piece = TrimLeft(TrimRight(lines[n]));
    }
    logical.Text += piece;

    Value value;
    ParseError perr;
    if (!ParseValueLine(logical, &value, &perr)) return fail(perr.Line, perr.What);
    Key& key = keys_[*current];
    // valueLines runs parallel to keys_ and their Values, so the same index `k` finds the line of
    // the earlier value. A duplicate is refused because it would be unclear which of the two
    // counts.
    for (std::size_t k = 0; k < key.Values.size(); ++k) {
      if (EqualsNoCase(key.Values[k].Name, value.Name))
        return fail(lineNumber, "the value \"" + value.Name + "\" appears twice (first on line " +
                                    std::to_string(valueLines[*current][k]) + ")");
    }
    key.Values.push_back(std::move(value));
    valueLines[*current].push_back(lineNumber);
  }
  return true;
}

SettingsFile::Key* SettingsFile::FindKey(std::string_view path) {
  for (Key& k : keys_)
    if (EqualsNoCase(k.Path, path)) return &k;
  return nullptr;
}

// Takes a path below the root and puts the root in front, since the list holds full paths. The
// backslash required after the prefix keeps a key "AB" from vouching for "A".
bool SettingsFile::KeyExists(std::string_view path) {
  std::string full = std::string(RegFileRoot) + "\\" + std::string(StripRootBackslash(path));
  for (const Key& k : keys_) {
    if (EqualsNoCase(k.Path, full)) return true;
    // A subkey in the file means its parent exists, as in the registry itself.
    if (k.Path.size() > full.size() && k.Path[full.size()] == '\\' &&
        StartsWithNoCase(k.Path, full))
      return true;
  }
  return false;
}

std::unique_ptr<RegistryKey> SettingsFile::OpenKey(std::string_view path, bool create) {
  std::string_view below = StripRootBackslash(path);
  if (below.empty() || !ValidName(below)) return nullptr;
  std::string full = std::string(RegFileRoot) + "\\" + std::string(below);
  Key* key = FindKey(full);
  if (key == nullptr) {
    // A key that exists only through a subkey gets an entry of its own so that a handle can refer
    // to it. Without `create` this does not mark the store dirty, so merely opening it causes no
    // save.
    if (!create && !KeyExists(path)) return nullptr;
    keys_.push_back(Key{full, {}});
    key = &keys_.back();
    // The closing handle saves only if it wrote a value, so a key created and left empty waits for
    // Save, for a later write or for the destructor.
    if (create) dirty_ = true;
  }
  // The index is taken from `key` after the list has grown, when the pointer is valid again.
  return std::make_unique<FileKey>(this, static_cast<std::size_t>(key - keys_.data()));
}

void SettingsFile::ReplaceAll(const SettingsFile& other) {
  keys_ = other.keys_;
  dirty_ = true;
}

void SettingsFile::MergeKey(const Key& key) {
  // Incoming values win over those of the same name and new ones are added at the end; values the
  // incoming key does not mention stay. The store is marked dirty even if nothing differs, and
  // saving is left to the caller.
  Key* mine = FindKey(key.Path);
  if (mine == nullptr) {
    keys_.push_back(Key{key.Path, {}});
    mine = &keys_.back();
  }
  for (const Value& v : key.Values) {
    auto same = std::find_if(mine->Values.begin(), mine->Values.end(),
                             [&](const Value& m) { return EqualsNoCase(m.Name, v.Name); });
    if (same != mine->Values.end())
      *same = v;
    else
      mine->Values.push_back(v);
  }
  dirty_ = true;
}

// Keys and values come out in list order with "\r\n" line ends and a blank line after each key,
// whether or not it holds values.
std::string SettingsFile::ToText() const {
  std::string out(Header4);
  out += "\r\n\r\n";
  for (const Key& k : keys_) {
    out += "[" + k.Path + "]\r\n";
    for (const Value& v : k.Values) out += FormatValue(v) + "\r\n";
    out += "\r\n";
  }
  return out;
}

bool SettingsFile::Save(std::string* error) {
  if (mode_ != Mode::ReadWrite || path_.empty()) {
    *error = "this settings store is read-only";
    return false;
  }
  std::error_code ec;
  // A bare file name has no parent path, and create_directories would fail on an empty one.
  if (path_.has_parent_path()) {
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec) {
      *error = path_.parent_path().string() + ": cannot create the folder: " + ec.message();
      return false;
    }
  }
  RemoveStaleTemporaries(path_);
  FileReplacement file;
  const std::string text = ToText();
  // A new settings file is the user's own: readable by nobody else.
  if (!file.Begin(path_, 0600, error) || !file.Write(text.data(), text.size(), error) ||
      !file.Commit(error))
    return false;
  // Cleared only once the new file is in place: after a failure the store stays dirty, so a later
  // close of a written handle or the destructor tries again.
  dirty_ = false;
  return true;
}

void SettingsFile::KeyClosed(bool wrote) {
  // A handle that only read saves nothing. If another handle has already saved this one's changes,
  // `dirty_` is false and there is no second write. No error can be returned from a closing
  // handle, so it is kept in `lastSaveError_`, and the next successful close clears it.
  if (!wrote || mode_ != Mode::ReadWrite || path_.empty() || !dirty_) return;
  std::string error;
  if (Save(&error))
    lastSaveError_.clear();
  else
    lastSaveError_ = error;
}

bool CheckGivenSettingsPath(const std::filesystem::path& path, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  // exists() follows links, so a link that leads nowhere also gets here. The folder and the ending
  // are tested on the path LinkTarget gives, not on the path as typed.
  const fs::path target = platform::LinkTarget(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) {
    *error = path.string() + ": no such settings file, and its folder " + folder.string() +
             " does not exist";
    return false;
  }
  // Applies to new files only; an existing file has already been accepted above under any name.
  if (target.extension() != ".reg") {
    *error = path.string() +
             ": no such settings file (a new one is made only under a name ending in .reg)";
    return false;
  }
  return true;
}

std::filesystem::path DefaultSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, or the settings would depend on the current
  // folder; HOME is then tried under the same rule. If neither is absolute, the empty path tells
  // the caller there is no default.
  if (xdg != nullptr && xdg[0] == '/')
    return std::filesystem::path(xdg) / "kivrel" / "settings.reg";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::filesystem::path(home) / ".config" / "kivrel" / "settings.reg";
  return {};
}

}  // namespace kivrel::host
