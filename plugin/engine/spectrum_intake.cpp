// Spectrum intake and bin fill: the two channels of a bin are added before scaling, so a bin at
// 255 in both gives exactly FullScale and nothing ever exceeds it.
#include <algorithm>

#include "bin_kernels.h"
#include "engine.h"
#include "engine_internal.h"

namespace kivrel {

namespace engine_detail {

void TakeInSpectrum(EngineState& s, bool capture) {
  const auto& left = s.SpectrumBytes[0];
  const auto& right = s.SpectrumBytes[1];
  if (VectorKernelsUsable()) {
    IntakeVector(left.data(), right.data(), s.Amplitude.data());
  } else {
    for (int32_t i = 0; i < Bins; ++i)
      s.Amplitude[i] =
          AmplitudeOfByteSum[static_cast<int32_t>(left[i]) + static_cast<int32_t>(right[i])];
  }
  // NextHistoryRow has put HistoryIndex in 1..20 on a capturing tick.
  if (capture) StoreHistoryRow(s, s.HistoryIndex, s.Amplitude);
}

void UpdateFillTables(EngineState& s) {
  FillTables& t = s.Fill;
  if (t.Built && (VectorKernelsUsable() ? SameBinsVector(t.Curve.data(), s.ThresholdCurve.data())
                                        : t.Curve == s.ThresholdCurve))
    return;
  t.Built = true;
  t.Regular = true;
  t.Curve = s.ThresholdCurve;
  for (int32_t i = 0; i < Bins; ++i) {
    const int32_t c = s.ThresholdCurve[i];
    if (c > FullScale) t.Regular = false;  // such a bin takes the plain definition
    if (c >= 1 && c <= FullScale) {
      const int32_t r = FillReciprocal[c];
      t.Cap[i] = static_cast<uint16_t>(c);
      t.High[i] = static_cast<uint16_t>(r >> 16);
      t.Low[i] = static_cast<uint16_t>(r & 0xFFFF);
      t.Floor[i] = 0;
    } else {
      t.Cap[i] = t.High[i] = t.Low[i] = 0;
      t.Floor[i] = c <= 0 ? FullScale : 0;
    }
  }
}

void SumFills(EngineState& s, FillSums& sums) {
  if (VectorKernelsUsable()) {
    UpdateFillTables(s);
    if (s.Fill.Regular) {
      FillSumsVector(s.Amplitude.data(), s.Fill, sums.data());
      return;
    }
  }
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
