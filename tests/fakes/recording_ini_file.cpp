/*
 * Wraps the files of another INI file system and writes one log line per open, read, write and
 * close. All wrappers append to their owner's log, so calls on several files appear in the order
 * they happened. They hold the owner by reference, so it must outlive them.
 */
#include "fakes/recording_ini_file.h"

namespace platform::fake {

class RecordingIniFile : public IniFile {
 public:
  RecordingIniFile(RecordingIniFileSystem& owner, std::unique_ptr<IniFile> inner)
      : owner_(owner), inner_(std::move(inner)) {
    ++owner_.open_;
  }
  ~RecordingIniFile() override {
    --owner_.open_;
    owner_.log_.push_back("Close");
  }
  const std::string& Path() const override { return inner_->Path(); }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) override {
    std::string value = inner_->ReadString(section, key, defaultValue);
    owner_.log_.push_back("Read [" + std::string(section) + "] " + std::string(key) + " = " +
                          value);
    return value;
  }
  bool WriteString(std::string_view section, std::string_view key,
                   std::string_view value) override {
    // Unlike INI names, this key compares with case. Once tripped, WritesFailing stays set for all
    // files of this owner until a test clears it.
    if (!owner_.FailWritesFromKey.empty() && key == owner_.FailWritesFromKey) {
      owner_.WritesFailing = true;
    }
    // The short circuit keeps a failing write away from the inner file.
    const bool ok = !owner_.WritesFailing && inner_->WriteString(section, key, value);
    owner_.log_.push_back("Write [" + std::string(section) + "] " + std::string(key) + "=" +
                          std::string(value) + (ok ? "" : " FAILED"));
    return ok;
  }

 private:
  RecordingIniFileSystem& owner_;
  std::unique_ptr<IniFile> inner_;
};

std::unique_ptr<IniFile> RecordingIniFileSystem::Open(std::string_view path) {
  log_.push_back("Open " + std::string(path));
  return std::make_unique<RecordingIniFile>(*this, inner_.Open(path));
}

std::vector<std::string> RecordingIniFileSystem::Writes() const {
  std::vector<std::string> out;
  for (const std::string& l : log_) {
    // Searching back from position 0 can match only at the start of the line.
    if (l.rfind("Write ", 0) == 0) out.push_back(l);
  }
  return out;
}

}  // namespace platform::fake
