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

// The fill of a bin whose amplitude lies in 0..FullScale (the intake guarantees it), against
// any curve entry: a curve at or below the amplitude is full, and the divisor is then above
// a non-negative amplitude, so it is at least 1.
inline int32_t FillOf(int32_t amplitude, int32_t curve) {
  return curve <= amplitude ? FullScale : (FullScale * amplitude) / curve;
}

// ---- spectrum_intake.cpp
void TakeInSpectrum(EngineState& s, bool capture);
void SumFills(const EngineState& s, FillSums& sums);

// ---- auto_calibration.cpp
bool CapturesThisTick(const EngineState& s);
// The row a capture fills, always 1..20, from the row filled last.
int32_t NextHistoryRow(int32_t historyIndex);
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
