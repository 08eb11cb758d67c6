#pragma once
// The relay-protection stage: per lamp, a minimum time on, a minimum time off and a cap on how
// often it may switch, so a relay or a filament is not worn out by an engine that can change a
// lamp every millisecond. A change the limits do not allow yet waits, and happens on the first
// tick they allow it if the lamp still wants it then. Time is counted in engine ticks (1 ms):
// each byte the engine writes is one tick.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "output_spec.h"
#include "outputs.h"

namespace kivrel::host {

class RelayProtection {
 public:
  explicit RelayProtection(const RelayProtectionSpec& spec);
  // The byte to put out on this tick for the byte the engine wants. Lamps start off.
  uint8_t Step(uint8_t wanted);

 private:
  struct Lamp {
    bool On = false;
    int32_t SinceChange;  // ticks since the lamp last switched
    int32_t SinceOn;      // ticks since it last switched on
    int32_t SinceOff;     // ticks since it last switched off
  };
  int32_t minOn_, minOff_, period_;
  std::array<Lamp, 8> lamps_;
};

// Puts the stage in front of an output. The Quit's writes and the final state pass at once:
// the end of a run is no time to hold a lamp.
class ProtectedOutput : public LampOutput {
 public:
  ProtectedOutput(const RelayProtectionSpec& spec, std::unique_ptr<LampOutput> inner)
      : stage_(spec), inner_(std::move(inner)) {}
  void WriteByte(uint16_t address, uint8_t value) override {
    inner_->WriteByte(address, quitting_ ? value : stage_.Step(value));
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
  bool quitting_ = false;
};

}  // namespace kivrel::host
