#pragma once
// `kivrel test-lamps`: a wiring check. Each lamp is lit alone in turn, named with its data bit
// and its pin on the 25-pin connector, then all eight, then none. Lamp k is bit 8 - k (the
// plug-in's numbering: lamp 1 is the leftmost indicator, bit 7), which drives data line D(8 - k)
// on pin 10 - k (D0 is pin 2, D7 is pin 9).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/port_output.h"

namespace kivrel::host {

struct LampTestStep {
  std::string Label;  // "lamp 3: data bit 5 (D5), pin 7"
  uint8_t Lamps;      // lamps lit, as the plug-in's indicators show them
};

// The ten steps: lamps 1..8 alone, all, none.
std::vector<LampTestStep> LampTestSteps();

// The step's line: its label, the eight lamps and the byte that goes to the port.
std::string LampTestLine(const LampTestStep& step, bool inverted, bool utf8);

// Runs the steps: each step's byte (inverted when `inverted`) goes to `port` at `address`, its
// line to `out`, then `wait` is called for the step's time (it returns false to stop: Ctrl-C).
// A stopped run still ends with the lamps off. True when every step ran.
bool RunLampTest(platform::PortOutput& port, uint16_t address, bool inverted, std::FILE* out,
                 bool utf8, const std::function<bool()>& wait);

}  // namespace kivrel::host
