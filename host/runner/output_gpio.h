#pragma once
// Lamps on eight lines of a GPIO chip (a Raspberry Pi's header, a relay HAT) through the
// kernel's character device. The lines are requested as outputs, all off, with the consumer
// name "kivrel", set when the byte changes (from the output's own thread, since a line on an
// I2C expander takes a bus transfer), and released, all off, at the end. Active-low lines are
// on when low, as most relay boards switch.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "output_worker.h"
#include "output_options.h"
#include "outputs.h"

namespace kivrel::host {

// The chip's side, so the output is testable without one.
class GpioLines {
 public:
  virtual ~GpioLines() = default;
  // Requests the eight lines as outputs, all inactive; false with a message saying what to fix.
  virtual bool Request(const std::string& chip, const std::array<unsigned, 8>& offsets,
                       bool activeLow, std::string* error) = 0;
  // Logical values (1 = active = lamp on) of lamps 1..8.
  virtual bool Set(const std::array<int, 8>& values, std::string* error) = 0;
  virtual void Release() = 0;
};

// The lines of a real chip through libgpiod.
std::unique_ptr<GpioLines> MakeChipLines();

class GpioOutput : public LampOutput {
 public:
  GpioOutput(std::unique_ptr<GpioLines> lines, std::function<void()> onFailure);
  ~GpioOutput() override;
  bool Open(const OutputSpec& spec, std::string* error);
  void WriteByte(uint16_t address, uint8_t value) override;
  void BeginQuit() override { quitting_ = true; }
  bool Close(std::string* error) override;

 private:
  bool Apply(uint8_t byte, std::string* error);

  std::unique_ptr<GpioLines> lines_;
  std::function<void()> onFailure_;
  std::unique_ptr<OutputWorker> worker_;
  std::string chip_;
  std::array<int, 8> current_{};
  bool quitting_ = false;
  bool open_ = false;
};

}  // namespace kivrel::host
