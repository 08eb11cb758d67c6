#pragma once
// Writing a file in place of one the user may already have: the new content goes to a temporary
// file beside the target and replaces it in one rename only when it is complete, so a failed or
// interrupted run leaves the old file as it was. A symbolic link is written through to its
// target (the link stays), an existing file keeps its permissions, and something that is not a
// regular file (a FIFO, a device) is written directly, since renaming over it would replace it.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace kivrel::host {

// True when both paths name one file: the same device and inode with links followed, or, when
// one does not exist yet, the same path once links and "." and ".." are resolved.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // discards what was not committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Opens the temporary file for `target` (or the target itself when it is no regular file).
  // `newMode` gives the permissions of a target that does not exist yet (the umask applies).
  // Refuses a folder and a regular file without write permission ("PATH is read-only").
  bool Begin(const std::filesystem::path& target, mode_t newMode, std::string* error);
  // Appends bytes (all of them, retrying short writes). False with a message on failure.
  bool Write(const void* data, std::size_t size, std::string* error);
  // Makes the written content the target's: sync, close, rename. False with a message when any
  // step fails; the old file is then untouched and the temporary one gone.
  bool Commit(std::string* error);
  // Removes the temporary file; the target stays as it was.
  void Discard();
  // The file that receives the content in the end (links followed).
  const std::filesystem::path& Target() const { return target_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;  // empty when writing the target directly
  int fd_ = -1;
  off_t written_ = 0;  // bytes written so far
};

// The temporary files FileReplacement leaves beside `target` when a run is killed mid-save:
// removes those of this user that have not been touched for a minute (a younger one may belong
// to a save in progress). Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& target);

}  // namespace kivrel::host
