#pragma once
// The silence gate: an optional stage of the engine tick (off unless a host switches it on; the
// plug-in never does, so its lamps and stored settings are as they always were). While the input
// stays at or below a level, calibration holds: no capture, no countdown, so quiet and silence
// cannot pull the reference curve down until noise lights every lamp. Once it has stayed there
// for a given number of ticks the lamps go dark, held lamps included, until the music returns;
// the first louder tick opens the gate again, and calibration goes on where it stopped.
#include <cstdint>

namespace kivrel {

struct EngineState;

struct SilenceGate {
  // Settings.
  bool Enabled = false;
  int32_t Level = 5;          // loudest bin's amplitude (0..FullScale) that still counts as quiet
  int32_t AfterTicks = 1000;  // quiet ticks before the lamps go dark
  // Run-time.
  int32_t QuietTicks = 0;  // quiet ticks in a row so far (stops counting at AfterTicks)
};

enum class GateState {
  Open,   // music: the tick runs as without a gate
  Quiet,  // below the level: calibration holds, the lamps still follow the effects
  Dark,   // below the level long enough: calibration holds and every lamp is dark
};

// Advances the gate on this tick's spectrum (before the intake) and says what the tick may do.
// Open whenever the gate is not enabled.
GateState AdvanceSilenceGate(EngineState& s);

// A dark tick's lamps: nothing lit, no hold left running.
void DarkenLamps(EngineState& s);

}  // namespace kivrel
