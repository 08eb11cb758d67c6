#pragma once
// The one plug-in instance behind the module's entry points: the engine state of this loaded
// library and the hand-over of spectra from a Render on another thread. Tests that drive the
// entry points reach the same instance through Plugin().
#include <atomic>
#include <memory>
#include <thread>

#include "engine_state.h"
#include "spectrum_mailbox.h"
#include "vis_module.h"

namespace kivrel {

struct PluginRun;
struct PluginServices;

struct PluginInstance {
  PluginInstance();
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  EngineState State;
  SpectrumMailbox Mailbox;
  // The thread that ran Init: the window's thread, where the engine tick runs. A Render on this
  // thread copies straight into SpectrumBytes; a Render on any other goes through the mailbox.
  std::atomic<std::thread::id> OwnerThread{};
  // The current run (Init to Quit), null while stopped.
  std::unique_ptr<PluginRun> Run;
  // What the entry points run on: set once by the library's platform side before the host
  // calls in (the DLL's entry file, the Linux runner, tests). Null: Init, Quit and Config do
  // nothing but return what the host expects.
  const PluginServices* Services = nullptr;
};

PluginInstance& Plugin();
inline EngineState& PluginState() { return Plugin().State; }

// The copy that Render performs: both 576-byte rows of the host's spectrum into SpectrumBytes.
// Touches nothing else.
void CopySpectrum(EngineState& state, const VisModule& module);

// Render's work, on whichever thread the host calls it.
void RenderFrame(PluginInstance& plugin, const VisModule& module);
// On the window's thread, before the engine consumes SpectrumBytes: takes in the newest frame
// that a Render on another thread left, if any.
void TakePendingSpectrum(PluginInstance& plugin);

// Module entry points (C calling convention, module passed by address).
extern "C" {
int32_t KIVREL_CDECL ModuleInit(VisModule* module);
int32_t KIVREL_CDECL ModuleRender(VisModule* module);
void KIVREL_CDECL ModuleQuit(VisModule* module);
void KIVREL_CDECL ModuleConfig(VisModule* module);
}

}  // namespace kivrel
