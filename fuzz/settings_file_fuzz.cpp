// The settings file reader on any bytes, as a hand-edited or hostile file gives them: as found
// (UTF-8, or UTF-16 when they start with its byte order mark) and the same bytes widened to
// UTF-16. A file that loads must write back as text that loads to the same keys and values and
// writes back identically.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "settings_file.h"

namespace {

using kivrel::host::SettingsFile;

bool SameValue(const SettingsFile::Value& a, const SettingsFile::Value& b) {
  return a.Name == b.Name && a.Kind == b.Kind && a.Dword == b.Dword && a.Bytes == b.Bytes &&
         a.RawData == b.RawData;
}

void CheckRoundTrip(std::string_view bytes) {
  std::string error;
  auto first = SettingsFile::FromText(bytes, "input", &error);
  if (!first) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  const std::string text = first->ToText();
  auto second = SettingsFile::FromText(text, "written", &error);
  FUZZ_CHECK(second != nullptr);
  FUZZ_CHECK(second->ToText() == text);
  FUZZ_CHECK(second->Keys().size() == first->Keys().size());
  for (std::size_t k = 0; k < first->Keys().size(); ++k) {
    const SettingsFile::Key& a = first->Keys()[k];
    const SettingsFile::Key& b = second->Keys()[k];
    FUZZ_CHECK(a.Path == b.Path);
    FUZZ_CHECK(a.Values.size() == b.Values.size());
    for (std::size_t v = 0; v < a.Values.size(); ++v)
      FUZZ_CHECK(SameValue(a.Values[v], b.Values[v]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(bytes);
  // The same text as a Windows export would carry it: UTF-16LE with its byte order mark.
  std::string wide = "\xFF\xFE";
  for (unsigned char c : bytes) {
    wide += static_cast<char>(c);
    wide += '\0';
  }
  CheckRoundTrip(wide);
  return 0;
}
