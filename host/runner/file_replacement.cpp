/*
 * Carries a save from an opened descriptor to the finished file. Begin chooses between a temporary
 * file and the target itself, Write appends to whichever was opened, and Commit or Discard ends
 * the save. fd_ and temp_ hold the state between calls: an open fd_ with an empty temp_ means the
 * target is being written directly, so there is nothing to rename or unlink.
 * RemoveStaleTemporaries recognises leftovers by the name pattern Begin builds.
 */
#include "file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/link_target.h"

namespace kivrel::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TempMarker = ".tmp-";
constexpr std::size_t TempRandomLength = 6;  // mkstemp's XXXXXX

// Takes its reason from errno, so it has to run before any cleanup: the close and unlink in
// Discard may overwrite it.
std::string Describe(const fs::path& p, const char* what) {
  return p.string() + ": " + what + ": " + std::strerror(errno);
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA != hasB) return false;
  std::error_code ec1, ec2;
  // weakly_canonical accepts paths whose last parts do not exist, which is the case here. If
  // either path cannot be resolved, the answer is false.
  const fs::path ca = fs::weakly_canonical(platform::LinkTarget(a), ec1);
  const fs::path cb = fs::weakly_canonical(platform::LinkTarget(b), ec2);
  return !ec1 && !ec2 && ca == cb;
}

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Begin(const fs::path& target, mode_t newMode, std::string* error) {
  // A second Begin drops an unfinished save first, so neither its descriptor nor its temporary
  // file is left behind.
  Discard();
  written_ = 0;
  target_ = platform::LinkTarget(target);
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    *error = target.string() + ": is a folder";
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    // temp_ stays empty here, which later tells Commit to close only. Opening a FIFO this way
    // waits until a reader has it open.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = Describe(target, "cannot be written");
      return false;
    }
    return true;
  }
  // A file its owner made read-only stays as it is, even where the folder would allow the
  // rename (and whoever runs this, root included).
  if (exists && ((old.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)) {
    *error = target.string() + " is read-only";
    return false;
  }
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string name = target_.string() + std::string(TempMarker) + "XXXXXX";
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    *error = Describe(target, "cannot create a temporary file beside it");
    return false;
  }
  temp_ = name;
  mode_t mode = old.st_mode & 07777;
  if (!exists) {
    // The umask can only be read by setting it, so it is put back at once. It is applied by hand
    // since fchmod ignores it: 0666 with a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = newMode & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) {
    *error = Describe(temp_, "cannot set the permissions");
    Discard();
    return false;
  }
  return true;
}

bool FileReplacement::Write(const void* data, std::size_t size, std::string* error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (fd_ < 0) {
      *error = target_.string() + ": write error: the file is not open";
      return false;
    }
    const ssize_t n = ::write(fd_, p, size);
    // Interrupted before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = Describe(target_, "write error");
      return false;
    }
    // The kernel starts writing it out now, so the flush at the end waits for little more
    // than the last piece (a pipe or a device refuses, which changes nothing).
    ::sync_file_range(fd_, written_, n, SYNC_FILE_RANGE_WRITE);
    // Also the file offset where the next piece starts. If 600 of 1000 bytes were taken, the next
    // round writes the remaining 400 from there.
    written_ += n;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit(std::string* error) {
  if (fd_ < 0) {
    *error = target_.string() + ": nothing to save";
    return false;
  }
  if (temp_.empty()) {
    // fd_ is cleared before close, so a later Discard cannot close the same number again after it
    // has been reused.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      *error = Describe(target_, "write error");
      return false;
    }
    return true;
  }
  // The content must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (::fsync(fd_) != 0) {
    *error = Describe(target_, "write error");
    Discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = Describe(target_, "write error");
    Discard();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    *error = Describe(target_, "cannot be replaced");
    Discard();
    return false;
  }
  // The temporary name is gone after the rename; forgetting it keeps the destructor from unlinking
  // that path.
  temp_.clear();
  return true;
}

// Resets both fields, so repeated calls do nothing. For a target written directly it only closes;
// bytes already written stay there.
void FileReplacement::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int RemoveStaleTemporaries(const fs::path& target) {
  const fs::path real = platform::LinkTarget(target);
  const std::string prefix = real.filename().string() + std::string(TempMarker);
  const fs::path folder = real.has_parent_path() ? real.parent_path() : fs::path(".");
  const auto now = std::chrono::system_clock::now();
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length must match exactly: for "a.reg" that is 5 + 5 + 6 = 16 characters, as in
    // "a.reg.tmp-Ab12Cd".
    if (name.size() != prefix.size() + TempRandomLength || name.compare(0, prefix.size(), prefix))
      continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is skipped as not
    // regular.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
      continue;
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (now - modified < std::chrono::minutes(1)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace kivrel::host
