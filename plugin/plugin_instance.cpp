#include "plugin_instance.h"

#include <cstring>

namespace kivrel {

EngineState& PluginState() {
  static EngineState state;
  return state;
}

void CopySpectrum(EngineState& state, const VisModule& module) {
  static_assert(sizeof(state.SpectrumBytes) == sizeof(module.spectrumData));
  std::memcpy(state.SpectrumBytes.data(), module.spectrumData, sizeof(module.spectrumData));
}

extern "C" {

int32_t KIVREL_CDECL ModuleRender(VisModule* module) {
  if (module != nullptr) CopySpectrum(PluginState(), *module);
  return 0;
}

// Init, Quit and Config are completed with the plug-in's window; until then they report what
// the player's interface requires and do nothing else.
int32_t KIVREL_CDECL ModuleInit(VisModule*) { return 0; }
void KIVREL_CDECL ModuleQuit(VisModule*) {}
void KIVREL_CDECL ModuleConfig(VisModule*) {}
}

}  // namespace kivrel
