// The silence gate's decision. The level is taken on the loudest bin of the spectrum the tick is
// about to take in, on the amplitude scale of the intake, so the gate and the graph agree on what
// quiet is.
#include "silence_gate.h"

#include <algorithm>

#include "engine_internal.h"
#include "engine_state.h"

namespace kivrel {

GateState AdvanceSilenceGate(EngineState& s) {
  SilenceGate& g = s.Gate;
  if (!g.Enabled) return GateState::Open;
  int32_t loudest = 0;
  for (int32_t i = 0; i < Bins; ++i)
    loudest = std::max(loudest, int32_t(s.SpectrumBytes[0][i]) + int32_t(s.SpectrumBytes[1][i]));
  if (engine_detail::AmplitudeOfByteSum[loudest] > g.Level) {
    g.QuietTicks = 0;
    return GateState::Open;
  }
  const int32_t after = std::max(g.AfterTicks, 0);
  if (g.QuietTicks < after) ++g.QuietTicks;
  return g.QuietTicks >= after ? GateState::Dark : GateState::Quiet;
}

void DarkenLamps(EngineState& s) {
  s.LampByte = 0;
  s.LampTimers.fill(0);
}

}  // namespace kivrel
