#pragma once
// The settings load at Init: first-run creation, reading every stored value, and putting each
// into the engine state and the main window's controls in the load's order, so that the
// controls' handlers run where a value changes a control.
#include "engine_state.h"
#include "platform/registry.h"

namespace kivrel {

class TForm1;

// True when the key could be opened (something was loaded).
bool LoadSettings(TForm1& form, EngineState& state, platform::Registry& registry);

}  // namespace kivrel
