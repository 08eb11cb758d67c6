#pragma once
// Our own INI file implementation with the private-profile semantics of platform/ini_file.h,
// for Linux and the native tests. Every read loads the file afresh and every write rewrites it
// (through a temporary file and a rename, so a failed write leaves the old file whole), just as
// the system functions go to the file each time. Line endings of untouched lines are kept; new
// lines take the file's first line ending, CR LF in a new file.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

namespace platform {

class IniFileText : public IniFile {
 public:
  explicit IniFileText(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const override { return path_; }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) override;
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;

 private:
  std::string path_;
};

class IniFileTextSystem : public IniFileSystem {
 public:
  std::unique_ptr<IniFile> Open(std::string_view path) override {
    return std::make_unique<IniFileText>(std::string(path));
  }
};

}  // namespace platform
