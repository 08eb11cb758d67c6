#pragma once
// An INI file system that passes every call on to another one and records it, in order:
//   Open C:\...\Setup.ini        a new INI file object
//   Read [Pos] Left = 191        a read and the text it returned
//   Write [Uroven] U1=300        a write that succeeded ("... FAILED" when it did not)
//   Close                        the object was released
// Writes can be made to fail from a given key on, to show what a write error leaves behind.
#include <memory>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace platform::fake {

class RecordingIniFileSystem : public IniFileSystem {
 public:
  explicit RecordingIniFileSystem(IniFileSystem& inner) : inner_(inner) {}
  std::unique_ptr<IniFile> Open(std::string_view path) override;

  // When set, the write of this key (in any section) and every later write fail without
  // reaching the file.
  std::string FailWritesFromKey;
  bool WritesFailing = false;

  std::vector<std::string>& Log() { return log_; }
  // Only the write lines of the log.
  std::vector<std::string> Writes() const;
  // INI file objects not yet released.
  int OpenObjects() const { return open_; }

 private:
  friend class RecordingIniFile;
  IniFileSystem& inner_;
  std::vector<std::string> log_;
  int open_ = 0;
};

}  // namespace platform::fake
