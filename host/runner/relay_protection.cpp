#include "relay_protection.h"

#include <algorithm>

namespace kivrel::host {

namespace {
// Long ago: the first change of every lamp is free.
constexpr int32_t Never = 1 << 30;
}  // namespace

RelayProtection::RelayProtection(const RelayProtectionSpec& spec)
    : minOn_(spec.MinOnMs),
      minOff_(spec.MinOffMs),
      // At most HZ switch-ons a second: a whole on-off cycle takes at least 1000 / HZ ms.
      period_(spec.MaxSwitchHz > 0 ? (1000 + spec.MaxSwitchHz - 1) / spec.MaxSwitchHz : 0) {
  lamps_.fill(Lamp{false, Never, Never, Never});
}

uint8_t RelayProtection::Step(uint8_t wanted) {
  uint8_t out = 0;
  for (int k = 0; k < 8; ++k) {
    Lamp& lamp = lamps_[k];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> k);
    const bool wantOn = (wanted & bit) != 0;
    if (wantOn != lamp.On) {
      const bool allowed = lamp.On ? lamp.SinceChange >= minOn_ && lamp.SinceOff >= period_
                                   : lamp.SinceChange >= minOff_ && lamp.SinceOn >= period_;
      if (allowed) {
        lamp.On = wantOn;
        lamp.SinceChange = 0;
        (wantOn ? lamp.SinceOn : lamp.SinceOff) = 0;
      }
    }
    if (lamp.On) out |= bit;
    lamp.SinceChange = std::min(lamp.SinceChange + 1, Never);
    lamp.SinceOn = std::min(lamp.SinceOn + 1, Never);
    lamp.SinceOff = std::min(lamp.SinceOff + 1, Never);
  }
  return out;
}

}  // namespace kivrel::host
