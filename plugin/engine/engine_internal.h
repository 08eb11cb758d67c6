#pragma once
// The steps of the engine tick, one unit each, for EngineTick and for tests that pin a single
// step. Every step takes the state as it stands, however it was filled (a hand-edited settings
// store included), and stays inside the arrays.
#include <array>
#include <cstdint>

#include "engine_state.h"

namespace kivrel::engine_detail {

// FillSums[i] is BinFill(0) + ... + BinFill(i - 1): the Level step takes the whole sum, each
// colour-music band the difference of two entries, so every bin is measured once per tick.
using FillSums = std::array<int32_t, Bins + 1>;

// Amplitude of a bin from the sum of its two channel bytes, ((left + right) x FullScale) div
// 510, worked out once for every possible sum (0..510) instead of once per bin and tick.
inline constexpr std::array<int32_t, 511> AmplitudeOfByteSum = [] {
  std::array<int32_t, 511> a{};
  for (int32_t sum = 0; sum <= 510; ++sum) a[sum] = (sum * FullScale) / 510;
  return a;
}();

// FillReciprocal[c] = (FullScale x 65536) div c rounded up, for curve entries c = 1..FullScale.
// For 0 <= x <= c, (x x FillReciprocal[c]) >> 16 is exactly (FullScale x x) div c: the rounding
// error stays below x / 65536 < 1 / c, less than the distance of (FullScale x x) / c from the
// next integer, and x = c gives exactly FullScale. The products stay below FullScale x 65536 +
// c, far inside 32 bits. This turns the one division per bin that the fill needs into a
// multiplication, and min(amplitude, c) covers the bins that reach their reference, without a
// branch on the music.
inline constexpr std::array<int32_t, FullScale + 1> FillReciprocal = [] {
  std::array<int32_t, FullScale + 1> r{};
  for (int32_t c = 1; c <= FullScale; ++c) r[c] = ((FullScale << 16) + c - 1) / c;
  return r;
}();

// The fill of a bin whose amplitude lies in 0..FullScale (the intake guarantees it), against
// any curve entry: FullScale when the curve is at or below the amplitude, else
// (FullScale x amplitude) div curve. A curve entry outside 1..FullScale (0, or a hand-edited
// store) takes the plain definition: the divisor is then above a non-negative amplitude.
inline int32_t FillOf(int32_t amplitude, int32_t curve) {
  if (curve >= 1 && curve <= FullScale)
    return ((amplitude < curve ? amplitude : curve) * FillReciprocal[curve]) >> 16;
  return curve <= amplitude ? FullScale : (FullScale * amplitude) / curve;
}

// ---- spectrum_intake.cpp
void TakeInSpectrum(EngineState& s, bool capture);
// Makes s.Fill from ThresholdCurve when the curve has changed since they were made.
void UpdateFillTables(EngineState& s);
// The fill sums of the amplitudes (each 0..FullScale, as the intake leaves them) against the
// curve; brings s.Fill up to date on the way.
void SumFills(EngineState& s, FillSums& sums);

// ---- auto_calibration.cpp
bool CapturesThisTick(const EngineState& s);
// The row a capture fills, always 1..20, from the row filled last.
int32_t NextHistoryRow(int32_t historyIndex);
// Puts `amplitude` into history row `row` (1..20, outside taken as the nearest) and keeps
// HistoryTotal the sum of the rows. Every write of a history row goes through here.
void StoreHistoryRow(EngineState& s, int32_t row, const BinArray& amplitude);
// Countdown and, when the period is over, the calibration with its restart.
void AdvanceCalibration(EngineState& s);
void Calibrate(EngineState& s);

// ---- level_effect.cpp
// The Level pattern for the fill count F, already complemented in shadow mode.
uint8_t LevelPattern(const EngineState& s, int32_t fillCount);

// ---- colour_music.cpp
// The bits of the lamps whose band is active.
uint8_t ColourMusicLamps(const EngineState& s, const FillSums& sums, int32_t bandSensMax);

// ---- lamp_output.cpp
void HoldLamps(EngineState& s);
// The byte for the data port: LampByte, complemented when inversion is on.
uint8_t PortByte(const EngineState& s);

}  // namespace kivrel::engine_detail
