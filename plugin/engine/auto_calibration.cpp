// Auto-calibration of the reference curve: the last 20 ticks of every period are captured, and
// the tick that ends the period turns them into a staircase of 23 segment levels, which either
// replaces the curve (mode 2) or moves the user's curve up or down as a whole (mode 1).
//
// Decisions for state that only a hand-edited settings store can produce:
//  - A period ends when the countdown reaches 0 or less, not only at exactly 0. For every
//    period the window offers (a positive multiple of 5) the two are the same tick; for any
//    other period (0, negative, 253) calibration still comes once per period instead of never,
//    and at most 20 ticks capture before it (those entering with 100..1 and stepping by 5).
//    A period of 0 or less therefore calibrates on every tick.
//  - A capture never writes outside rows 1..20: a row number that is somehow already 20 or more
//    keeps refilling row 20, a negative one restarts at row 1.
//  - The divisor Level is taken within its window range 1..20, so a stored 0 cannot divide by
//    zero and a huge one cannot overflow n x Level.
//  - In mode 1 curve entries outside 0..FullScale are first brought into that range, so the
//    means stay far from the 32-bit limits and the shift limits keep their meaning.
//  - The mode switch takes a selection below 0 (no item selected) as 0 "Нет" and above 2 as 2,
//    for the new and the previous mode alike, so the save/restore rules always pair up.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "bin_kernels.h"
#include "engine.h"
#include "engine_internal.h"

namespace kivrel {

namespace engine_detail {

namespace {

constexpr int32_t TickMs = 5;
constexpr int32_t CaptureWindowMs = 100;
constexpr int32_t LevelMin = 1;
constexpr int32_t LevelMax = 20;

int32_t AutoModeOf(int32_t item) { return std::clamp(item, 0, 2); }

// HistorySum becomes 23 flat steps, each 1..FullScale.
void BuildStaircase(EngineState& s) {
  const int32_t level = std::clamp(s.Level, LevelMin, LevelMax);
  for (int32_t seg = 0; seg < SegmentCount; ++seg) {
    const int32_t first = SegmentFirst[seg];
    const int32_t last = SegmentLast[seg];
    const int32_t n = last - first + 1;
    int32_t sum = 0;
    for (int32_t i = first; i <= last; ++i) sum += s.HistorySum[i];
    const int32_t v = std::clamp(sum / (n * level), 1, FullScale);
    for (int32_t i = first; i <= last; ++i) s.HistorySum[i] = v;
  }
}

// Mode 1: the user's shape stays, its height follows the music. A downward shift never leaves
// the bottom below 1, and no shift ever lifts the top above FullScale: the lower limit can turn
// a falling mean into a rise of 1 (a curve whose minimum is 0), and that rise is limited by the
// top like any other. So a curve that already spans 0..FullScale does not move on a falling
// mean, and every entry stays within 0..FullScale.
void ShiftCurve(EngineState& s) {
  int32_t newSum = 0;
  int32_t oldSum = 0;
  int32_t maxEntry = 0;
  int32_t minEntry = FullScale;
  for (int32_t i = 0; i < Bins; ++i) {
    const int32_t entry = std::clamp(s.ThresholdCurve[i], 0, FullScale);
    s.ThresholdCurve[i] = entry;
    newSum += s.HistorySum[i];
    oldSum += entry;
    maxEntry = std::max(maxEntry, entry);
    minEntry = std::min(minEntry, entry);
  }
  const int32_t newMean = newSum / Bins;
  const int32_t oldMean = oldSum / Bins;
  int32_t shift = newMean - oldMean;
  if (shift >= 0 && maxEntry + shift > FullScale) shift = FullScale - maxEntry;
  if (shift < 0 && minEntry + shift < 1) shift = 1 - minEntry;
  if (maxEntry + shift > FullScale) shift = FullScale - maxEntry;
  for (int32_t i = 0; i < Bins; ++i) s.ThresholdCurve[i] += shift;
}

}  // namespace

bool CapturesThisTick(const EngineState& s) {
  return s.UseAuto > 0 && s.AutoCountdown <= CaptureWindowMs;
}

int32_t NextHistoryRow(int32_t historyIndex) {
  if (historyIndex < 0) return 1;
  if (historyIndex >= HistoryRows) return HistoryRows;
  return historyIndex + 1;
}

void StoreHistoryRow(EngineState& s, int32_t row, const BinArray& amplitude) {
  BinArray& target = s.History[std::clamp(row, 1, HistoryRows) - 1];
  if (VectorKernelsUsable()) {
    ReplaceRowVector(s.HistoryTotal.data(), target.data(), amplitude.data());
    return;
  }
  for (int32_t i = 0; i < Bins; ++i) {
    s.HistoryTotal[i] += amplitude[i] - target[i];
    target[i] = amplitude[i];
  }
}

void AdvanceCalibration(EngineState& s) {
  if (s.UseAuto <= 0) return;
  // A countdown already at the bottom of the range ends the period instead of wrapping round.
  s.AutoCountdown = s.AutoCountdown >= std::numeric_limits<int32_t>::min() + TickMs
                        ? s.AutoCountdown - TickMs
                        : 0;
  if (s.AutoCountdown <= 0) Calibrate(s);
}

void Calibrate(EngineState& s) {
  // The rows' sum has been kept at every capture, so calibrating reads 576 values, not 11520.
  s.HistorySum = s.HistoryTotal;
  BuildStaircase(s);
  if (s.UseAuto == 1)
    ShiftCurve(s);
  else
    s.ThresholdCurve = s.HistorySum;
  s.HistoryIndex = 0;
  s.AutoCountdown = s.AutoPeriod;
}

}  // namespace engine_detail

void SwitchAutoMode(EngineState& s, int32_t selectedItem) {
  using engine_detail::AutoModeOf;
  s.UseAuto = AutoModeOf(selectedItem);
  const int32_t previous = AutoModeOf(s.PrevUseAuto);
  if (s.UseAuto > 0 && previous == 0) {
    s.AutoCountdown = s.AutoPeriod;
    s.HistoryIndex = 0;
    s.SavedCurve = s.ThresholdCurve;
  }
  if (s.UseAuto == 1 && previous == 2) s.ThresholdCurve = s.SavedCurve;
  if (s.UseAuto == 0 && previous > 0 && !s.SaveOnOff) s.ThresholdCurve = s.SavedCurve;
  s.PrevUseAuto = s.UseAuto;
}

}  // namespace kivrel
