/*
 * Sets a parallel port's data lines through the kernel's ppdev driver. Open opens and claims the
 * device, WriteByte sends each byte with an ioctl, and Close undoes both steps. The first failed
 * write is kept in writeError_.
 */
#include "platform/posix/ppdev_port_output.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::posix {

PpdevPortOutput::~PpdevPortOutput() { Close(); }

bool PpdevPortOutput::Open(const std::string& device, std::string* error) {
  Close();
  device_ = device;
  fd_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    *error = device + ": cannot open the parallel port: " + std::strerror(e);
    if (e == EACCES) *error += " (add yourself to the 'lp' group, or run as root)";
    if (e == ENOENT) *error += " (is the ppdev module loaded? try: modprobe ppdev)";
    return false;
  }
  // The driver refuses data writes on an unclaimed port. On failure the descriptor is closed and
  // reset, so WriteByte and Close then do nothing.
  if (::ioctl(fd_, PPCLAIM) != 0) {
    *error = device + ": cannot claim the parallel port: " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  claimed_ = true;
  return true;
}

// The address is ignored: the device given to Open decides the port.
void PpdevPortOutput::WriteByte(uint16_t, uint8_t value) {
  if (fd_ < 0) return;
  unsigned char data = value;
  if (::ioctl(fd_, PPWDATA, &data) != 0 && writeError_.empty())
    writeError_ = device_ + ": writing the data register failed: " + std::strerror(errno);
}

void PpdevPortOutput::Close() {
  if (fd_ < 0) return;
  // The release needs the descriptor, so it comes before the close.
  if (claimed_) ::ioctl(fd_, PPRELEASE);
  claimed_ = false;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace platform::posix
