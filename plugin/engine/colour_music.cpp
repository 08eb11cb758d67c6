// The colour-music effect: each lamp follows one of eight frequency bands and lights while the
// band's mean fill reaches (M - sens + 1) / M of full scale.
//
// Values only a hand-edited settings store can hold:
//  - A band is the part of BandFrom..BandTo that lies within bins 0..575; a band with nothing
//    left there (entirely outside, or first above last) is never active.
//  - A sensitivity is taken within 0..M: below 0 acts as 0 (never active), above M as M.
//  - A lamp-band entry outside 1..8 lights nothing, like 9.
//  - M (the slider's maximum) is taken within 1..1000, so the threshold never divides by zero
//    and its product (M + 1) x FullScale x 576 stays far below the 32-bit limit.
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine_internal.h"

namespace kivrel::engine_detail {

namespace {
constexpr int32_t SensMaxLimit = 1000;
}

uint8_t ColourMusicLamps(const EngineState& s, const FillSums& sums, int32_t bandSensMax) {
  const int32_t m = std::clamp(bandSensMax, 1, SensMaxLimit);
  std::array<bool, BandCount> active{};
  for (int32_t b = 0; b < BandCount; ++b) {
    const int32_t first = std::max(s.BandFrom[b], 0);
    const int32_t last = std::min(s.BandTo[b], Bins - 1);
    if (first > last) continue;
    const int32_t n = last - first + 1;
    const int32_t sum = sums[last + 1] - sums[first];
    const int32_t sens = std::clamp(s.BandSens[b], 0, m);
    const int32_t threshold = ((m - sens + 1) * FullScale * n) / m;
    active[b] = sum >= threshold;
  }
  uint8_t lamps = 0;
  for (int32_t c = 0; c < LampCount; ++c) {
    const int32_t band = s.LampBand[c];
    if (band >= 1 && band <= BandCount && active[band - 1])
      lamps |= static_cast<uint8_t>(1u << (LampCount - 1 - c));  // lamp c + 1 is bit 7 - c
  }
  return lamps;
}

}  // namespace kivrel::engine_detail
