#pragma once
// A registry kept in a text file in the registry editor's export format, so the same settings
// move between a Windows registry and Linux: "REGEDIT4" (what we write, ASCII with CRLF) or
// "Windows Registry Editor Version 5.00" (UTF-16LE with BOM, as a Windows export gives it;
// UTF-8 is read too). Keys, values and their order are kept as found; values the plug-in does
// not use (strings, other hex(N) kinds) are kept verbatim and written back unchanged.
//
// A file that does not parse is refused with its line number, and nothing ever writes to it:
// Open returns null. Writes go to memory; a key that was written saves the whole file when it
// is closed (temp file + rename, so a crash leaves either the old file or the new one). In
// read-only mode writes stay in memory and the file is never touched.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kivrel::host {

// The root that key paths are taken relative to, as it appears in the file.
inline constexpr std::string_view RegFileRoot = "HKEY_CURRENT_USER";

class SettingsFile : public platform::Registry {
 public:
  enum class Mode { ReadWrite, ReadOnly };

  // Loads the file at `path`. A missing file is an empty store (the file is created by the
  // first save). Null with `*error` set ("path:line: what is wrong") when the file is
  // malformed or cannot be read.
  static std::unique_ptr<SettingsFile> Open(const std::filesystem::path& path, Mode mode,
                                            std::string* error);
  // An empty store that saves to `path` whatever the file holds now, for replacing it whole.
  static std::unique_ptr<SettingsFile> Replacing(const std::filesystem::path& path);
  // A store parsed from text in memory (for instance a preset built into the program); it is
  // never saved anywhere. `origin` names the text in error messages.
  static std::unique_ptr<SettingsFile> FromText(std::string_view bytes, std::string_view origin,
                                                std::string* error);

  ~SettingsFile() override;

  bool KeyExists(std::string_view path) override;
  std::unique_ptr<platform::RegistryKey> OpenKey(std::string_view path, bool create) override;

  // The whole store in REGEDIT4 form, as Save writes it.
  std::string ToText() const;
  // Writes the store to its file now (ReadWrite stores with a path only; creates the folder).
  // False with a message on failure; the old file is then untouched.
  bool Save(std::string* error);
  // True when a write changed the store since the last save.
  bool Dirty() const { return dirty_; }
  // The message of the last failed automatic save (when a written key closed), else empty.
  const std::string& LastSaveError() const { return lastSaveError_; }
  const std::filesystem::path& Path() const { return path_; }

  struct Value {
    std::string Name;  // without quotes and escapes; "" for the default value "@"
    platform::RegistryValueKind Kind = platform::RegistryValueKind::Other;
    uint32_t Dword = 0;
    std::vector<uint8_t> Bytes;  // Binary kind
    std::string RawData;         // Other kind: the text after '=', continuations joined
  };
  struct Key {
    std::string Path;  // full path as in the file, e.g. "HKEY_CURRENT_USER\KivrelByTorvan"
    std::vector<Value> Values;
  };
  const std::vector<Key>& Keys() const { return keys_; }
  // Every key and value of `other` in place of this store's own (saved by the next Save).
  void ReplaceAll(const SettingsFile& other);
  // The values of `key` written into the key of the same path (created when missing), each
  // replacing a value of the same name; the key's other values stay.
  void MergeKey(const Key& key);

 private:
  class FileKey;
  SettingsFile() = default;
  bool Parse(std::string_view text, std::string_view origin, std::string* error);
  Key* FindKey(std::string_view path);
  void KeyClosed(bool wrote);

  std::filesystem::path path_;
  Mode mode_ = Mode::ReadOnly;
  std::vector<Key> keys_;
  bool dirty_ = false;
  std::string lastSaveError_;
};

// Helpers of the format, shared with tests and tools.
namespace regfile {
// UTF-16LE (with BOM) or UTF-8 (BOM optional) bytes to UTF-8 text. False when the UTF-16 text
// has an odd length or broken surrogates.
bool DecodeText(std::string_view bytes, std::string* utf8);
// `"Name"=hex:..` as the editor writes it: lines wrapped with a backslash before column 80,
// continuation lines indented by two spaces.
std::string FormatHexValue(std::string_view quotedName, std::span<const uint8_t> bytes);
}  // namespace regfile

// Whether a settings path the user named may be used: an existing file (Open then judges it),
// or a new name ending in ".reg" in a folder that exists, so that a mistyped folder or a word
// meant as something else is not quietly made a settings file. False with a message otherwise.
// Only the default path gets its folders created on first use.
bool CheckGivenSettingsPath(const std::filesystem::path& path, std::string* error);

// The program's settings file: $XDG_CONFIG_HOME/kivrel/settings.reg, else
// $HOME/.config/kivrel/settings.reg; empty when neither variable is set to an absolute path.
std::filesystem::path DefaultSettingsPath();

}  // namespace kivrel::host
