#pragma once
// A USB-serial relay board of the common CH340 kind, which takes one four-byte frame per relay:
// 0xA0, the relay number (1..8, lamp k on relay k), the state (1 closed, 0 open) and the low
// byte of the sum of the first three. At open every relay is set open, so the board's state
// is known; from then on only relays whose state changed get a frame, from the output's own
// thread (a frame takes 4 ms at 9600 baud); at the end every closed relay is opened. A board
// that stops taking data for a second, or goes away, ends the run with a message.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output_options.h"
#include "output_worker.h"
#include "outputs.h"

namespace kivrel::host {

inline constexpr uint8_t RelayFrameStart = 0xA0;

// The frame that sets relay `relay` (1..8).
std::array<uint8_t, 4> RelayFrame(int relay, bool closed);
// The frames that take a board from `from` to `to` (lamp 1 = bit 7 = relay 1), relay 1 first.
std::vector<uint8_t> RelayFrames(uint8_t from, uint8_t to);

class SerialRelayOutput : public LampOutput {
 public:
  explicit SerialRelayOutput(std::function<void()> onFailure);
  ~SerialRelayOutput() override;
  bool Open(const OutputSpec& spec, std::string* error);
  void WriteByte(uint16_t address, uint8_t value) override;
  void BeginQuit() override { quitting_ = true; }
  bool Close(std::string* error) override;

 private:
  bool WriteAll(const std::vector<uint8_t>& bytes, std::string* error);
  bool Apply(uint8_t byte, std::string* error);

  std::function<void()> onFailure_;
  std::unique_ptr<OutputWorker> worker_;
  std::string device_;
  int fd_ = -1;
  uint8_t relays_ = 0;
  bool quitting_ = false;
};

}  // namespace kivrel::host
