// The text INI on any file and any section, key and value: a write that succeeds reads back
// as written (trimmed and unquoted, as the system functions read it), and a write that fails
// (a name the format cannot hold, a read-only file) leaves the file byte for byte as it was.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fakes/ini_file_text.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;

const fs::path& IniPath() {
  static const fs::path path = [] {
    std::string folder = (fs::temp_directory_path() / "kivrel-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
    return fs::path(folder) / "Setup.ini";
  }();
  return path;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// What a read gives for a written value.
std::string AsRead(std::string_view v) {
  while (!v.empty() && Blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && Blank(v.back())) v.remove_suffix(1);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool readOnly = in.ConsumeBool();
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  const std::string value = in.ConsumeRandomLengthString(80);
  const std::string file = in.ConsumeRemainingBytesAsString();

  const fs::path& path = IniPath();
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ec);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  if (readOnly) fs::permissions(path, fs::perms::owner_read, ec);

  platform::IniFileText ini(path.string());
  const bool wrote = ini.WriteString(section, key, value);
  FUZZ_CHECK(!(wrote && readOnly));
  if (!wrote) {
    FUZZ_CHECK(ReadAll(path) == file);
    return 0;
  }
  // A default no written value can read as: it holds a line break.
  FUZZ_CHECK(ini.ReadString(section, key, "\n") == AsRead(value));
  return 0;
}
