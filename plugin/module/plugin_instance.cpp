#include "plugin_instance.h"

#include <cstring>

#include "plugin_lifecycle.h"

namespace kivrel {

PluginInstance::PluginInstance() = default;
// A run still active when the library is unloaded (the host never called Quit) is left alone:
// unloading runs no plug-in code, and its windows belong to a thread that may be gone.
PluginInstance::~PluginInstance() { static_cast<void>(Run.release()); }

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

int32_t KIVREL_CDECL ModuleInit(VisModule*) {
  PluginInstance& plugin = Plugin();
  if (plugin.Services != nullptr) PluginInit(plugin, *plugin.Services);
  return 0;
}

void KIVREL_CDECL ModuleQuit(VisModule*) {
  PluginInstance& plugin = Plugin();
  if (plugin.Services != nullptr) PluginQuit(plugin, *plugin.Services);
}

void KIVREL_CDECL ModuleConfig(VisModule*) {
  PluginInstance& plugin = Plugin();
  if (plugin.Services != nullptr) PluginConfig(plugin, *plugin.Services);
}
}

}  // namespace kivrel
