// The Level effect: the more of the spectrum reaches its reference, the longer the lamp bar.
// Sens and DownLimit are taken within their window ranges 0..100, the only values the sliders
// give; that keeps every boundary D + j x s far from the 32-bit limits for any stored value.
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine_internal.h"

namespace kivrel::engine_detail {

namespace {

constexpr int32_t SettingMax = 100;

// Entry k for fill count F with lower limit D, step width s and last entry N: entry 1 takes
// D..D+s, entry j (2..N-1) takes D+(j-1)s+1..D+js, entry N everything above, and F below D
// takes none.
int32_t EntryFor(int32_t fill, int32_t down, int32_t step, int32_t last) {
  if (down <= fill && fill <= down + step) return 1;
  for (int32_t j = 2; j <= last - 1; ++j)
    if (down + (j - 1) * step + 1 <= fill && fill <= down + j * step) return j;
  if (fill >= down + (last - 1) * step + 1) return last;
  return 0;
}

}  // namespace

uint8_t LevelPattern(const EngineState& s, int32_t fillCount) {
  const int32_t sens = std::clamp(s.Sens, 0, SettingMax);
  const int32_t down = std::clamp(s.DownLimit, 0, SettingMax);
  uint8_t pattern = 0;
  if (s.CentreMode) {
    const auto& table = s.RightSide ? PatternCentre : PatternEdge;
    pattern = table[EntryFor(fillCount, down, 2 * sens, static_cast<int32_t>(table.size()) - 1)];
  } else {
    const auto& table = s.RightSide ? PatternRise : PatternFall;
    pattern = table[EntryFor(fillCount, down, sens, static_cast<int32_t>(table.size()) - 1)];
  }
  return s.BrightMode ? pattern : static_cast<uint8_t>(0xFF - pattern);
}

}  // namespace kivrel::engine_detail
