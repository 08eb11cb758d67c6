/*
 * Writes single bytes to a parallel port through a device file in which the offset is the port
 * address. Open keeps a descriptor, WriteByte uses it and Close gives it up. Open reports failure
 * at once, while WriteByte returns nothing and leaves the first failure in writeError_.
 */
#include "platform/posix/dev_port_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::posix {

DevPortOutput::~DevPortOutput() { Close(); }

bool DevPortOutput::Open(std::string* error, const std::string& path) {
  // Reopening drops the earlier descriptor first, so it does not leak.
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) {
    // Saved at once, because building the message may change errno.
    const int e = errno;
    *error = path + ": cannot open for port writes: " + std::strerror(e);
    if (e == EACCES || e == EPERM) *error += " (the ioport output needs root)";
    return false;
  }
  return true;
}

bool DevPortOutput::IsParallelDataRegister(uint16_t address) {
  return address == 0x378 || address == 0x278 || address == 0x3BC;
}

void DevPortOutput::WriteByte(uint16_t address, uint8_t value) {
  if (fd_ < 0) return;
  if (!IsParallelDataRegister(address)) {
    // Only a hand-edited settings file can name another port; as root a write there could
    // reach any device on the I/O bus (keyboard controller, disk, timer), so it never happens.
    if (writeError_.empty()) {
      char buf[96];
      std::snprintf(
          buf, sizeof buf,
          "port 0x%X is not a parallel port's data register (0x378, 0x278, 0x3BC): not written",
          address);
      writeError_ = path_ + ": " + buf;
    }
    return;
  }
  // pwrite takes the position with the call: address 0x378 writes one byte at offset 0x378, with
  // no separate seek.
  if (::pwrite(fd_, &value, 1, static_cast<off_t>(address)) != 1 && writeError_.empty())
    writeError_ = path_ + ": writing port 0x" +
                  [&] {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "%X", address);
                    return std::string(buf);
                  }() +
                  " failed: " + std::strerror(errno);
}

void DevPortOutput::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::posix
