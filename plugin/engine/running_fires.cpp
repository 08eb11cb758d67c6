#include "running_fires.h"

#include <algorithm>

namespace kivrel {

uint32_t RunTimerPeriod(int32_t speed, int32_t speedMax) {
  speedMax = std::max(speedMax, SpeedMin);
  speed = std::clamp(speed, SpeedMin, speedMax);
  return uint32_t(speedMax - speed + 1) * RunPeriodUnitMs;
}

int32_t ClampStep(int32_t step) { return std::clamp(step, 0, StepCount - 1); }

void RunTick(EngineState& s, int32_t program) {
  if (program < 0 || program >= ProgramCount) return;
  const int32_t from = ClampStep(s.RunFrom[program]);
  const int32_t to = ClampStep(s.RunTo[program]);
  // A step outside the table (only reachable from a wild stored interval) plays as the first.
  if (s.RunStep < 0 || s.RunStep >= StepCount) s.RunStep = from;

  uint8_t pattern = 0;
  for (int32_t c = 1; c <= LampCount; ++c)
    if (s.Steps[c - 1][s.RunStep] == 1) pattern |= uint8_t(1u << (8 - c));
  s.RunByte = pattern;

  s.RunStep += 1;
  if (s.RunStep > to || s.RunStep < from) s.RunStep = from;
}

}  // namespace kivrel
