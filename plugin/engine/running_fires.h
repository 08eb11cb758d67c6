#pragma once
// Running fires: five programs, each an interval of the one 50-step table, played in a loop one
// step per period of the main window's Timer1. The step played last stays in RunByte for the
// engine tick to OR in. The page's handlers (the step grid, the interval-end labels, the program
// box, the speed slider) are TForm1's and live in the windows' running_fires_page.cpp.
//
// Interval ends from hand-edited settings may lie outside 0..49. They are kept as stored (and
// saved back unchanged), but playing uses them clamped into 0..49, and a step outside 0..49 is
// never played: the table is indexed only with steps 0..49.
#include <cstdint>

#include "engine_state.h"

namespace kivrel {

inline constexpr int32_t SpeedMin = 1;
inline constexpr int32_t SpeedMax = 50;  // maximum of the speed slider
inline constexpr uint32_t RunPeriodUnitMs = 20;

// (max - speed + 1) x 20 ms; a speed outside 1..max counts as the nearer end.
uint32_t RunTimerPeriod(int32_t speed, int32_t speedMax = SpeedMax);

// A step index made safe for the table: clamped into 0..49.
int32_t ClampStep(int32_t step);

// One Timer1 period. program is the program box's item index (0..4; anything else: none
// selected, nothing changes). Plays RunStep, then moves to the next step of the interval,
// wrapping to its first step.
void RunTick(EngineState& s, int32_t program);

}  // namespace kivrel
