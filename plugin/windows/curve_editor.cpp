/*
 * A press leaves its y in MouseY; a left-button move inside the area shifts the segment by the
 * distance from that y and then stores its own, so a drag is a chain of small steps applied to
 * ThresholdCurve in place.
 */
#include "curve_editor.h"

#include <algorithm>

namespace kivrel {

bool InCurveArea(int32_t x, int32_t y) {
  return x >= CurveAreaLeft && x <= CurveAreaRight && y >= CurveAreaTop && y <= CurveAreaBottom;
}

int32_t SegmentOfBin(int32_t bin) {
  for (int32_t s = 0; s < SegmentCount; ++s)
    if (bin >= SegmentFirst[s] && bin <= SegmentLast[s]) return s + 1;
  return 0;
}

void CurveMouseDown(EngineState& s, int32_t y) { s.MouseY = y; }

std::optional<ui::Cursor> CurveMouseMove(EngineState& s, ui::ShiftState shift, int32_t x,
                                         int32_t y) {
  if (s.UseAuto != 0) return std::nullopt;
  if (!InCurveArea(x, y)) return ui::crDefault;
  if (shift & ui::ssLeft) {
    const int32_t segment = SegmentOfBin(x - GraphLeft);
    // 64-bit: a hand-edited curve entry near the int32 limits must clamp, not wrap.
    const int64_t delta = int64_t(s.MouseY) - y;
    if (segment > 0) {
      for (int32_t k = SegmentFirst[segment - 1]; k <= SegmentLast[segment - 1]; ++k) {
        // Client y grows downwards, so moving from 60 to 50 gives +10 and raises the values.
        const int64_t t = s.ThresholdCurve[k] + delta;
        s.ThresholdCurve[k] = int32_t(std::clamp<int64_t>(t, 0, FullScale));
      }
    }
  }
  s.MouseY = y;
  return ui::crVSplit;
}

}  // namespace kivrel
