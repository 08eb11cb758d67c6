#pragma once
// The one plug-in instance behind the module's entry points: the engine state of this loaded
// library. Tests that drive the entry points reach the same instance through PluginState().
#include "engine_state.h"
#include "vis_module.h"

namespace kivrel {

EngineState& PluginState();

// The copy that Render performs: both 576-byte rows of the host's spectrum into SpectrumBytes.
// Touches nothing else.
void CopySpectrum(EngineState& state, const VisModule& module);

// Module entry points (C calling convention, module passed by address).
extern "C" {
int32_t KIVREL_CDECL ModuleInit(VisModule* module);
int32_t KIVREL_CDECL ModuleRender(VisModule* module);
void KIVREL_CDECL ModuleQuit(VisModule* module);
void KIVREL_CDECL ModuleConfig(VisModule* module);
}

}  // namespace kivrel
