/*
 * Holds back changes that come too soon for eight lamps, one bit each. ProtectedOutput hands Step
 * the wanted byte and its clock's time; Step keeps each lamp's state between calls and returns the
 * byte as the limits allow it, which goes on to the inner output.
 */
#include "relay_protection.h"

#include <chrono>

namespace kivrel::host {

namespace {
// Long ago: the first change of every lamp is free.
constexpr int64_t Never = -(int64_t(1) << 40);
}  // namespace

RelayProtection::RelayProtection(const RelayProtectionSpec& spec)
    : minOn_(spec.MinOnMs),
      minOff_(spec.MinOffMs),
      // At most HZ switch-ons a second: a whole on-off cycle takes at least 1000 / HZ ms.
      period_(spec.MaxSwitchHz > 0 ? (1000 + spec.MaxSwitchHz - 1) / spec.MaxSwitchHz : 0) {
  lamps_.fill(Lamp{false, Never, Never, Never});
}

uint8_t RelayProtection::Step(uint8_t wanted, int64_t nowMs) {
  uint8_t out = 0;
  for (int k = 0; k < 8; ++k) {
    Lamp& lamp = lamps_[k];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> k);
    const bool wantOn = (wanted & bit) != 0;
    if (wantOn != lamp.On) {
      const int64_t since = nowMs - lamp.ChangedAt;
      // Off is also timed from the last off and on from the last on, so a whole cycle lasts
      // period_: a cap of 3 Hz gives (1000 + 2) / 3 = 334 ms, rounded up.
      const bool allowed = lamp.On ? since >= minOn_ && nowMs - lamp.OffAt >= period_
                                   : since >= minOff_ && nowMs - lamp.OnAt >= period_;
      if (allowed) {
        lamp.On = wantOn;
        lamp.ChangedAt = nowMs;
        (wantOn ? lamp.OnAt : lamp.OffAt) = nowMs;
      }
    }
    if (lamp.On) out |= bit;
  }
  return out;
}

ProtectedOutput::ProtectedOutput(const RelayProtectionSpec& spec, std::unique_ptr<LampOutput> inner,
                                 Clock clock)
    : stage_(spec), inner_(std::move(inner)), clock_(std::move(clock)) {
  if (!clock_)
    clock_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
}

}  // namespace kivrel::host
