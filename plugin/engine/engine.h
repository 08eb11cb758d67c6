#pragma once
// The lamp engine: one tick turns the latest spectrum into the lamp byte and writes it to the
// port; the auto-calibration mode switch keeps the user's curve while calibration runs. Plain
// functions over the one EngineState; nothing here touches a control: what the engine needs from
// one (the maximum of the band sensitivity slider) comes in as a value.
#include <cstdint>

#include "engine_state.h"
#include "platform/port_output.h"

namespace kivrel {

inline constexpr int32_t BandSensMaxDefault = 30;  // maximum of the band sensitivity slider

// The fill of one bin in the current tick, 0..FullScale: the amplitude measured against the
// reference curve. A bin outside 0..575 has no fill (0).
int32_t BinFill(const EngineState& s, int32_t bin);

// One engine tick (the Timer2 handler's body): capture, intake, countdown, calibration, Level,
// colour music, running-fire OR (whatever RunByte holds when EffectStreamy), hold, and the port
// write through WritePort when PortReady.
void EngineTick(EngineState& s, platform::PortOutput& port, int32_t bandSensMax);

// The processor's port write at s.PortAddress, through the interface. Does not look at
// PortReady: its callers do.
void WritePort(const EngineState& s, platform::PortOutput& port, uint8_t value);

// The auto-calibration mode switch (the body of RadioGroup4Click), with the selected item of the
// radio group.
void SwitchAutoMode(EngineState& s, int32_t selectedItem);

}  // namespace kivrel
