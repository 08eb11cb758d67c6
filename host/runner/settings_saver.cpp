/*
 * Passes settings snapshots to one background thread through a single pending slot guarded by a
 * mutex. Save fills the slot, Run empties it and copies the snapshot into the file with the lock
 * released, and one condition variable wakes both the thread and callers waiting in Flush.
 */
#include "settings_saver.h"

#include <cstdio>

namespace kivrel::host {

// The thread starts here, so thread_ is declared last: the mutex, condition and flags must exist
// before Run uses them.
SettingsSaver::SettingsSaver(SettingsFile& file) : file_(file), thread_([this] { Run(); }) {}

SettingsSaver::~SettingsSaver() { Finish(); }

void SettingsSaver::Save(std::unique_ptr<SettingsFile> snapshot) {
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    pending_ = std::move(snapshot);
  }
  changed_.notify_all();
}

void SettingsSaver::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SettingsSaver::Flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (!pending_ && !writing_) || !thread_.joinable(); });
}

std::string SettingsSaver::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void SettingsSaver::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || finishing_; });
    // Pending work outranks finishing_, so a snapshot accepted before Finish is still written.
    if (!pending_) return;  // finishing with nothing left
    std::unique_ptr<SettingsFile> snapshot = std::move(pending_);
    writing_ = true;
    // Unlocked during the slow write so Save can replace pending_ without waiting; writing_ holds
    // Flush back meanwhile.
    lock.unlock();
    Write(*snapshot);
    lock.lock();
    writing_ = false;
    lastError_ = file_.LastSaveError();
    changed_.notify_all();
  }
}

void SettingsSaver::Write(const SettingsFile& snapshot) {
  const std::string root = std::string(RegFileRoot) + "\\";
  // Kept for comparison, so an unchanged error message is not printed again on each save.
  const std::string before = file_.LastSaveError();
  for (const SettingsFile::Key& key : snapshot.Keys()) {
    if (key.Path.rfind(root, 0) != 0) continue;
    auto target = file_.OpenKey(key.Path.substr(root.size()), true);
    if (!target) continue;
    for (const SettingsFile::Value& v : key.Values) {
      if (v.Kind == platform::RegistryValueKind::Dword)
        target->WriteDword(v.Name, v.Dword);
      else if (v.Kind == platform::RegistryValueKind::Binary)
        target->WriteBinary(v.Name, v.Bytes);
    }
  }  // each key saves the file as it closes
  const std::string& error = file_.LastSaveError();
  if (!error.empty() && error != before)
    std::fprintf(stderr, "\nkivrel: settings not saved: %s\n", error.c_str());
}

}  // namespace kivrel::host
