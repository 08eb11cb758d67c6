#include "fakes/ini_file_text.h"

#include "platform/link_target.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// One line of the file: its text and the terminator that followed it ("" for the last line
// when the file does not end with one).
struct Line {
  std::string Text;
  std::string End;
};

enum class LineKind { Other, Section, Key };

struct Parsed {
  LineKind Kind = LineKind::Other;
  std::string_view Name;   // section or key name, trimmed
  std::string_view Value;  // key value, trimmed; only for Key
};

Parsed Classify(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty()) return {};
  if (t.front() == '[') {
    std::string_view name = t.substr(1);
    const size_t close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    return {LineKind::Section, Trim(name), {}};
  }
  if (t.front() == ';') return {};
  const size_t eq = t.find('=');
  // A line without '=' names a key without a value, which reads as missing.
  if (eq == std::string_view::npos) return {};
  return {LineKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

std::vector<Line> SplitLines(std::string_view bytes) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    Line line{std::string(bytes.substr(pos, end - pos)), {}};
    if (end < bytes.size()) {
      if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
        line.End = "\r\n";
        end += 2;
      } else {
        line.End = std::string(1, bytes[end]);
        end += 1;
      }
    }
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

// The file's bytes; an empty optional when it exists but cannot be read. A missing file reads
// as empty.
std::optional<std::string> Load(const std::string& path, bool& exists) {
  std::error_code ec;
  exists = std::filesystem::exists(path, ec);
  if (ec) return std::nullopt;
  if (!exists) return std::string();
  if (std::filesystem::is_directory(path, ec) || ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buf.str();
}

std::string StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  return std::string(v);
}

bool Save(const std::string& path, bool exists, const std::string& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Through a symbolic link to the file it names, so the link stays a link.
  const fs::path target = LinkTarget(fs::path(path));
  fs::perms mode = fs::perms::unknown;
  if (exists) {
    // A file we may not write stays as it is, even where its folder would allow a rename (and
    // when the writer's rights would let it open any file).
    mode = fs::status(target, ec).permissions();
    if (ec) return false;
    constexpr fs::perms anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((mode & anyWrite) == fs::perms::none) return false;
    std::FILE* probe = std::fopen(target.string().c_str(), "r+b");
    if (!probe) return false;
    std::fclose(probe);
  }
  fs::path temp = target;
  temp += ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  // The new file keeps the old one's permissions (a private 0600 stays private).
  if (exists) fs::permissions(temp, mode, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string IniFileText::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) {
  bool exists = false;
  const std::optional<std::string> bytes = Load(path_, exists);
  std::string fallback(Trim(defaultValue));
  if (!bytes) return fallback;
  std::string_view view(*bytes);
  if (view.substr(0, kBom.size()) == kBom) view.remove_prefix(kBom.size());

  const std::string_view wantSection = Trim(section);
  const std::string_view wantKey = Trim(key);
  bool inSection = false;
  bool seenSection = false;
  for (const Line& line : SplitLines(view)) {
    const Parsed p = Classify(line.Text);
    if (p.Kind == LineKind::Section) {
      // Only the first section of a name counts.
      if (inSection) break;
      inSection = !seenSection && SameName(p.Name, wantSection);
      seenSection = seenSection || inSection;
    } else if (p.Kind == LineKind::Key && inSection && SameName(p.Name, wantKey)) {
      return StripQuotes(p.Value);
    }
  }
  return fallback;
}

bool IniFileText::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  if (!IniNamesWritable(section, key, value)) return false;
  bool exists = false;
  const std::optional<std::string> bytes = Load(path_, exists);
  if (!bytes) return false;

  std::string_view view(*bytes);
  const bool bom = view.substr(0, kBom.size()) == kBom;
  if (bom) view.remove_prefix(kBom.size());
  std::vector<Line> lines = SplitLines(view);

  std::string eol = "\r\n";
  for (const Line& l : lines) {
    if (!l.End.empty()) {
      eol = l.End;
      break;
    }
  }

  const std::string_view wantSection = Trim(section);
  const std::string_view wantKey = Trim(key);
  const std::string newValue(value);

  // Find the first section of the name, its key, and its last non-blank line.
  std::optional<size_t> sectionLine, keyLine;
  size_t lastContent = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Classify(lines[i].Text);
    if (p.Kind == LineKind::Section) {
      if (sectionLine) break;
      if (SameName(p.Name, wantSection)) {
        sectionLine = i;
        lastContent = i;
      }
      continue;
    }
    if (!sectionLine) continue;
    if (!Trim(lines[i].Text).empty()) lastContent = i;
    if (p.Kind == LineKind::Key && SameName(p.Name, wantKey)) {
      keyLine = i;
      break;
    }
  }

  if (keyLine) {
    const Parsed p = Classify(lines[*keyLine].Text);
    lines[*keyLine].Text = std::string(p.Name) + "=" + newValue;
  } else if (sectionLine) {
    if (lines[lastContent].End.empty()) lines[lastContent].End = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent) + 1,
                 Line{std::string(wantKey) + "=" + newValue, eol});
  } else {
    if (!lines.empty()) {
      if (lines.back().End.empty()) lines.back().End = eol;
      if (!Trim(lines.back().Text).empty()) lines.push_back(Line{"", eol});
    }
    lines.push_back(Line{"[" + std::string(wantSection) + "]", eol});
    lines.push_back(Line{std::string(wantKey) + "=" + newValue, eol});
  }

  std::string out;
  if (bom) out.append(kBom);
  for (const Line& l : lines) {
    out += l.Text;
    out += l.End;
  }
  return Save(path_, exists, out);
}

}  // namespace platform
