#pragma once
// The relay-protection stage: per lamp, a minimum time on, a minimum time off and a cap on how
// often it may switch, so a relay or a filament is not worn out by an engine that can change a
// lamp every millisecond. A change the limits do not allow yet waits, and happens with the first
// byte that comes when they allow it, if the lamp still wants it then. Time is the wall clock's:
// the relay wears in real time, also while a late run catches up a burst of ticks, and a writer
// that is not the engine (the lamp test, one byte a step) is held for the same milliseconds.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "output_options.h"
#include "outputs.h"

namespace kivrel::host {

class RelayProtection {
 public:
  explicit RelayProtection(const RelayProtectionSpec& spec);
  // The byte to put out at `nowMs` (a clock that never goes back) for the byte wanted. Lamps
  // start off.
  uint8_t Step(uint8_t wanted, int64_t nowMs);

 private:
  struct Lamp {
    bool On = false;
    int64_t ChangedAt;  // when the lamp last switched
    int64_t OnAt;       // when it last switched on
    int64_t OffAt;      // when it last switched off
  };
  int64_t minOn_, minOff_, period_;
  std::array<Lamp, 8> lamps_;
};

// Puts the stage in front of an output. The Quit's writes and the final state pass at once:
// the end of a run is no time to hold a lamp.
class ProtectedOutput : public LampOutput {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds
  // `clock` defaults to the steady clock.
  ProtectedOutput(const RelayProtectionSpec& spec, std::unique_ptr<LampOutput> inner,
                  Clock clock = {});
  void WriteByte(uint16_t address, uint8_t value) override {
    inner_->WriteByte(address, quitting_ ? value : stage_.Step(value, clock_()));
  }
  void BeginQuit() override {
    quitting_ = true;
    inner_->BeginQuit();
  }
  bool Close(std::string* error) override { return inner_->Close(error); }
  LampOutput& Inner() { return *inner_; }

 private:
  RelayProtection stage_;
  std::unique_ptr<LampOutput> inner_;
  Clock clock_;
  bool quitting_ = false;
};

}  // namespace kivrel::host
