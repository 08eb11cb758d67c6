/*
 * Drives eight GPIO lines from the port byte, with the line changes made on a worker thread. Open
 * requests the lines through GpioLines and then starts the worker; WriteByte posts a byte, and the
 * worker's callback turns it into line values in Apply. Close stops the worker first, then sets
 * the lamps off from the calling thread and releases the lines. ChipLines is the GpioLines that
 * talks to libgpiod.
 */
#include "output_gpio.h"

#include <cerrno>
#include <cstring>

#include "services.h"

namespace kivrel::host {

namespace {

// libgpiod's calls, once Request has loaded them.
const GpioCalls& Gpio() { return LoadServices(nullptr)->Gpio; }

// chip_ and requested_ record how far Request got, so Release undoes just that much.
class ChipLines : public GpioLines {
 public:
  ~ChipLines() override { Release(); }

  bool Request(const std::string& chip, const std::array<unsigned, 8>& offsets, bool activeLow,
               std::string* error) override {
    // This has to succeed before any use of Gpio(), which dereferences the loaded services without
    // a check.
    if (LoadServices(error) == nullptr) return false;
    chip_ = Gpio().ChipOpenLookup(chip.c_str());
    if (chip_ == nullptr) {
      // errno is saved at once, since building the message may change it.
      const int e = errno;
      *error = "gpio: cannot open chip '" + chip + "': " + std::strerror(e);
      if (e == EACCES || e == EPERM)
        *error +=
            " (add yourself to the group that owns /dev/gpiochip*, often 'gpio', or give "
            "it one with a udev rule: SUBSYSTEM==\"gpio\", GROUP=\"gpio\", MODE=\"0660\")";
      else
        *error += " (see the chips with 'ls /dev/gpiochip*'; give a name, a path or a number)";
      return false;
    }
    const unsigned count = Gpio().ChipNumLines(chip_);
    // Checked before the lines are fetched, so the message can give the chip's range and the
    // offset that is outside it.
    for (unsigned offset : offsets)
      if (offset >= count) {
        *error = "gpio: chip '" + chip + "' has lines 0 to " + std::to_string(count - 1) +
                 ", no line " + std::to_string(offset);
        Release();
        return false;
      }
    // libgpiod takes a pointer to non-const offsets, hence the copy.
    std::array<unsigned, 8> copy = offsets;
    if (Gpio().ChipGetLines(chip_, copy.data(), 8, &bulk_) != 0) {
      *error = "gpio: cannot get the lines of chip '" + chip + "': " + std::strerror(errno);
      Release();
      return false;
    }
    // These are logical values, so 0 means lamp off for active-low lines too.
    const int off[8] = {};
    const int flags = activeLow ? GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW : 0;
    if (Gpio().LineRequestBulkOutputFlags(&bulk_, "kivrel", flags, off) != 0) {
      const int e = errno;
      *error = "gpio: cannot request the lines of chip '" + chip + "': " + std::strerror(e);
      if (e == EBUSY) {
        // Names the first line in use and stops there; the chip must stay open until its consumer
        // name has been copied into the message.
        for (unsigned i = 0; i < 8; ++i) {
          gpiod_line* line = gpiod_line_bulk_get_line(&bulk_, i);
          if (Gpio().LineIsUsed(line)) {
            const char* by = Gpio().LineConsumer(line);
            *error += " (line " + std::to_string(offsets[i]) + " is in use" +
                      (by != nullptr ? std::string(" by '") + by + "'" : std::string()) +
                      "; free it or pick another line)";
            break;
          }
        }
      } else if (e == EACCES || e == EPERM) {
        *error += " (add yourself to the group that owns /dev/gpiochip*, often 'gpio')";
      }
      Gpio().ChipClose(chip_);
      chip_ = nullptr;
      return false;
    }
    requested_ = true;
    return true;
  }

  bool Set(const std::array<int, 8>& values, std::string* error) override {
    if (!requested_) return false;
    if (Gpio().LineSetValueBulk(&bulk_, values.data()) != 0) {
      *error = "gpio: cannot set the lines: " + std::string(std::strerror(errno)) +
               " (was the chip removed?)";
      return false;
    }
    return true;
  }

  void Release() override {
    // The lines go back before their chip is closed. Clearing both members makes a second call do
    // nothing, as happens when the destructor follows GpioOutput::Close.
    if (requested_) Gpio().LineReleaseBulk(&bulk_);
    requested_ = false;
    if (chip_ != nullptr) Gpio().ChipClose(chip_);
    chip_ = nullptr;
  }

 private:
  gpiod_chip* chip_ = nullptr;
  gpiod_line_bulk bulk_{};
  bool requested_ = false;
};

}  // namespace

std::unique_ptr<GpioLines> MakeChipLines() { return std::make_unique<ChipLines>(); }

GpioOutput::GpioOutput(std::unique_ptr<GpioLines> lines, std::function<void()> onFailure)
    : lines_(std::move(lines)), onFailure_(std::move(onFailure)) {}

GpioOutput::~GpioOutput() {
  std::string ignored;
  Close(&ignored);
}

bool GpioOutput::Open(const OutputSpec& spec, std::string* error) {
  if (!lines_->Request(spec.Path, spec.Lines, spec.ActiveLow, error)) return false;
  chip_ = spec.Path;
  open_ = true;
  worker_ = std::make_unique<OutputWorker>(
      [this](uint64_t byte, bool, std::string* e) { return Apply(static_cast<uint8_t>(byte), e); },
      OutputWorker::Timing{}, onFailure_);
  return true;
}

bool GpioOutput::Apply(uint8_t byte, std::string* error) {
  std::array<int, 8> values{};
  // Bit 7 is lamp 1: byte 0x81 gives 1 for lamps 1 and 8 and 0 for the rest.
  for (int k = 0; k < 8; ++k) values[k] = (byte >> (7 - k)) & 1;
  // current_ starts as all zeros, which matches the lines as requested, so a first byte of 0 makes
  // no call.
  if (values == current_) return true;
  if (!lines_->Set(values, error)) return false;
  current_ = values;
  return true;
}

void GpioOutput::WriteByte(uint16_t, uint8_t value) {
  if (open_ && !quitting_) worker_->Post(value);
}

bool GpioOutput::Close(std::string* error) {
  if (!open_) return true;
  open_ = false;
  // After this only the calling thread touches current_ and the lines.
  worker_->Stop();
  std::string failed = worker_->Error();
  bool ok = failed.empty();
  // After a worker failure the lines are not set again, only released, and the worker's message is
  // the one returned.
  if (ok)
    ok = Apply(0, error);
  else
    *error = failed;
  lines_->Release();
  return ok;
}

}  // namespace kivrel::host
