// Spectrum intake and bin fill: the two channels of a bin are added before scaling, so a bin at
// 255 in both gives exactly FullScale and nothing ever exceeds it.
#include <algorithm>

#include "engine.h"
#include "engine_internal.h"

namespace kivrel {

namespace engine_detail {

void TakeInSpectrum(EngineState& s, bool capture) {
  const auto& left = s.SpectrumBytes[0];
  const auto& right = s.SpectrumBytes[1];
  for (int32_t i = 0; i < Bins; ++i)
    s.Amplitude[i] =
        AmplitudeOfByteSum[static_cast<int32_t>(left[i]) + static_cast<int32_t>(right[i])];
  // NextHistoryRow has put HistoryIndex in 1..20 on a capturing tick.
  if (capture) s.History[s.HistoryIndex - 1] = s.Amplitude;
}

void SumFills(const EngineState& s, FillSums& sums) {
  int32_t total = 0;
  sums[0] = 0;
  for (int32_t i = 0; i < Bins; ++i) {
    total += FillOf(s.Amplitude[i], s.ThresholdCurve[i]);
    sums[i + 1] = total;
  }
}

}  // namespace engine_detail

int32_t BinFill(const EngineState& s, int32_t bin) {
  if (bin < 0 || bin >= Bins) return 0;
  // Between ticks Amplitude is always an intake result; the clamp only keeps a caller who
  // filled it by hand from leaving 0..FullScale.
  return engine_detail::FillOf(std::clamp(s.Amplitude[bin], 0, FullScale), s.ThresholdCurve[bin]);
}

}  // namespace kivrel
