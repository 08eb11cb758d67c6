// The engine tick: one straight pass from the latest spectrum to the port byte. The steps run
// in a fixed order, and the effects see the curve as this tick's calibration left it.
#include "engine.h"
#include "engine_internal.h"

namespace kivrel {

using namespace engine_detail;

void EngineTick(EngineState& s, platform::PortOutput& port, int32_t bandSensMax) {
  // Without the gate (the plug-in's case) every tick is Open.
  const GateState gate = AdvanceSilenceGate(s);
  const bool capture = gate == GateState::Open && CapturesThisTick(s);
  if (capture) s.HistoryIndex = NextHistoryRow(s.HistoryIndex);
  TakeInSpectrum(s, capture);
  if (gate == GateState::Open) AdvanceCalibration(s);

  s.LampByte = 0;
  if (gate == GateState::Dark) {
    DarkenLamps(s);
    if (s.PortReady) WritePort(s, port, PortByte(s));
    return;
  }
  if (s.EffectLevel || s.EffectCMU) {
    FillSums sums;  // on the stack: a tick allocates nothing
    SumFills(s, sums);
    if (s.EffectLevel) s.LampByte = LevelPattern(s, sums[Bins] / FullScale);
    if (s.EffectCMU) s.LampByte |= ColourMusicLamps(s, sums, bandSensMax);
  }
  if (s.EffectStreamy) s.LampByte |= s.RunByte;

  HoldLamps(s);
  if (s.PortReady) WritePort(s, port, PortByte(s));
}

}  // namespace kivrel
