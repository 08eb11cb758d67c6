/*
 * Drives a relay board over a tty: Open sets the line up raw, writes all relays open and starts a
 * worker, and WriteByte then only posts bytes to it. The worker calls Apply, which sends frames
 * for the relays that differ from relays_. relays_ has no lock: Open sets it before the thread
 * starts, the worker alone uses it while running, and Close touches it only after Stop has joined
 * the thread.
 */
#include "output_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivrel::host {

namespace {

// 9600 and any rate not listed both end at B9600.
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
  }
}

// Limits one wait for the device, not a whole write: each time some bytes are accepted, the next
// wait starts afresh.
constexpr int WriteTimeoutMs = 1000;

}  // namespace

// Closing relay 1 gives A0 01 01 A2.
std::array<uint8_t, 4> RelayFrame(int relay, bool closed) {
  const uint8_t number = static_cast<uint8_t>(relay);
  const uint8_t state = closed ? 1 : 0;
  return {RelayFrameStart, number, state, static_cast<uint8_t>(RelayFrameStart + number + state)};
}

// From 0x80 to 0x40, relay 1 opens (A0 01 00 A1) and relay 2 closes (A0 02 01 A3); the six
// unchanged relays add nothing. Equal bytes give an empty vector.
std::vector<uint8_t> RelayFrames(uint8_t from, uint8_t to) {
  std::vector<uint8_t> bytes;
  for (int relay = 1; relay <= 8; ++relay) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (relay - 1));
    if ((from & bit) == (to & bit)) continue;
    const auto frame = RelayFrame(relay, (to & bit) != 0);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

SerialRelayOutput::SerialRelayOutput(std::function<void()> onFailure)
    : onFailure_(std::move(onFailure)) {}

SerialRelayOutput::~SerialRelayOutput() {
  std::string ignored;
  Close(&ignored);
}

bool SerialRelayOutput::Open(const OutputSpec& spec, std::string* error) {
  device_ = spec.Path;
  // O_NONBLOCK keeps open from waiting for a carrier and makes a full output buffer return EAGAIN,
  // which WriteAll needs for its timeout. O_NOCTTY keeps the device from becoming the controlling
  // terminal.
  fd_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    // Saved at once, since building the message may change errno.
    const int e = errno;
    *error = "serial: cannot open " + device_ + ": " + std::strerror(e);
    if (e == EACCES || e == EPERM)
      *error += " (add yourself to the group that owns it, usually 'dialout', and log in again)";
    else if (e == ENOENT)
      *error += " (is the board plugged in? see 'ls /dev/ttyUSB* /dev/ttyACM*')";
    return false;
  }
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) {
    *error = "serial: " + device_ + " is not a serial device: " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  // Raw mode sends 8-bit bytes untranslated; otherwise the tty could alter frame bytes. CLOCAL
  // then ignores the modem lines, and CRTSCTS is cleared so that no handshake holds the output
  // back.
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSTOPB | CRTSCTS);
  cfsetispeed(&tio, SpeedOf(spec.Baud));
  cfsetospeed(&tio, SpeedOf(spec.Baud));
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
    *error = "serial: cannot set up " + device_ + ": " + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  tcflush(fd_, TCIOFLUSH);
  // All eight frames are built directly: RelayFrames(0, 0) would be empty, and the board's real
  // state is not known yet.
  std::vector<uint8_t> allOpen;
  for (int relay = 1; relay <= 8; ++relay) {
    const auto frame = RelayFrame(relay, false);
    allOpen.insert(allOpen.end(), frame.begin(), frame.end());
  }
  if (!WriteAll(allOpen, error)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  relays_ = 0;
  // Started last, because its thread may call Apply as soon as a byte is posted. The failure paths
  // above reset fd_ to -1, which keeps WriteByte and Close away from a null worker_.
  worker_ = std::make_unique<OutputWorker>(
      [this](uint64_t byte, bool, std::string* e) { return Apply(static_cast<uint8_t>(byte), e); },
      OutputWorker::Timing{}, onFailure_);
  return true;
}

bool SerialRelayOutput::WriteAll(const std::vector<uint8_t>& bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // May accept only part of the bytes; `done` marks where the next attempt resumes, so a frame
    // is never restarted in its middle.
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      *error = "serial: " + device_ + ": " + std::strerror(errno) + " (was the board unplugged?)";
      return false;
    }
    pollfd p{fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, WriteTimeoutMs);
    if (ready == 0) {
      *error = "serial: " + device_ + " takes no data (nothing accepted for a second)";
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      *error = "serial: " + device_ + ": " + std::strerror(errno);
      return false;
    }
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      *error = "serial: " + device_ + " went away (was the board unplugged?)";
      return false;
    }
  }
  return true;
}

bool SerialRelayOutput::Apply(uint8_t byte, std::string* error) {
  if (byte == relays_) return true;
  if (!WriteAll(RelayFrames(relays_, byte), error)) return false;
  // Updated only after the whole write succeeded.
  relays_ = byte;
  return true;
}

void SerialRelayOutput::WriteByte(uint16_t, uint8_t value) {
  if (fd_ >= 0 && !quitting_) worker_->Post(value);
}

bool SerialRelayOutput::Close(std::string* error) {
  if (fd_ < 0) return true;
  // Joins the thread, so the final Apply(0) below runs alone on the caller's thread. A byte still
  // waiting is dropped, which is harmless as all relays are about to open.
  worker_->Stop();
  std::string failed = worker_->Error();
  bool ok = failed.empty();
  if (ok) {
    ok = Apply(0, error);
    // Waits until the last frames have left before the descriptor is closed.
    if (ok) tcdrain(fd_);
  } else {
    *error = failed;
  }
  close(fd_);
  fd_ = -1;
  return ok;
}

}  // namespace kivrel::host
