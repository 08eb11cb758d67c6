// Lamp hold, inversion and the port write. A hold counter only falls while it is above 0: once
// it has reached 0 or less the lamp is dark and nothing reads the counter's exact value, so
// stopping there keeps a lamp that stays dark for ever from overflowing its counter.
#include <cstdint>

#include "engine.h"
#include "engine_internal.h"

namespace kivrel {

namespace engine_detail {

void HoldLamps(EngineState& s) {
  for (int32_t n = 0; n < LampCount; ++n) {
    const auto bit = static_cast<uint8_t>(1u << n);
    int32_t& timer = s.LampTimers[n];
    if (s.LampByte & bit)
      timer = s.Duration;
    else if (timer > 0)
      timer -= 5;
    if (timer > 0) s.LampByte |= bit;
  }
}

uint8_t PortByte(const EngineState& s) {
  return s.EffectInversion ? static_cast<uint8_t>(0xFF - s.LampByte) : s.LampByte;
}

}  // namespace engine_detail

void WritePort(const EngineState& s, platform::PortOutput& port, uint8_t value) {
  port.WriteByte(s.PortAddress, value);
}

}  // namespace kivrel
