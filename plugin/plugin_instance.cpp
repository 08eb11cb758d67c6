#include "plugin_instance.h"

#include <cstring>

namespace kivrel {

PluginInstance& Plugin() {
  static PluginInstance instance;
  return instance;
}

void CopySpectrum(EngineState& state, const VisModule& module) {
  static_assert(sizeof(state.SpectrumBytes) == sizeof(module.spectrumData));
  std::memcpy(state.SpectrumBytes.data(), module.spectrumData, sizeof(module.spectrumData));
}

void RenderFrame(PluginInstance& plugin, const VisModule& module) {
  const std::thread::id owner = plugin.OwnerThread.load(std::memory_order_relaxed);
  if (owner == std::thread::id{} || owner == std::this_thread::get_id()) {
    // Nothing newer may be waiting behind this frame.
    plugin.Mailbox.Discard();
    CopySpectrum(plugin.State, module);
  } else {
    plugin.Mailbox.Publish(module.spectrumData);
  }
}

void TakePendingSpectrum(PluginInstance& plugin) {
  plugin.Mailbox.TakeLatest(plugin.State.SpectrumBytes);
}

extern "C" {

int32_t KIVREL_CDECL ModuleRender(VisModule* module) {
  if (module != nullptr) RenderFrame(Plugin(), *module);
  return 0;
}

// Init, Quit and Config are completed with the plug-in's window; until then they report what
// the player's interface requires and do nothing else.
int32_t KIVREL_CDECL ModuleInit(VisModule*) { return 0; }
void KIVREL_CDECL ModuleQuit(VisModule*) {}
void KIVREL_CDECL ModuleConfig(VisModule*) {}
}

}  // namespace kivrel
