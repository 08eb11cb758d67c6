#pragma once
// Writes settings into the settings file away from the engine's thread: the file is synced to disk
// on every save, which can take long on slow storage, and the lamps must not wait for it. Of the
// snapshots handed over while a write runs only the newest is written next. The file must not be
// used elsewhere between the saver's first Save and Finish.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "settings_file.h"

namespace kivrel::host {

class SettingsSaver {
 public:
  explicit SettingsSaver(SettingsFile& file);
  ~SettingsSaver();
  SettingsSaver(const SettingsSaver&) = delete;
  SettingsSaver& operator=(const SettingsSaver&) = delete;

  // Every value of the snapshot's keys goes into the file's key of the same path (replaced or
  // added; the file's other keys and values stay), then the file is saved (atomically).
  void Save(std::unique_ptr<SettingsFile> snapshot);
  // Writes what is still pending, then ends the thread.
  void Finish();
  // Waits until nothing is pending or being written.
  void Flush();
  // The message of the last failed save; empty after a good one.
  std::string LastError() const;

 private:
  void Run();
  void Write(const SettingsFile& snapshot);

  SettingsFile& file_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<SettingsFile> pending_;
  bool writing_ = false;
  bool finishing_ = false;
  std::string lastError_;
  std::thread thread_;
};

}  // namespace kivrel::host
