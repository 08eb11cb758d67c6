/*
 * Carries one run of the plug-in through its module's own Init, Render and Quit, and moves the
 * virtual clock on between frames. The constructor only fills a table of services; Init lends that
 * table to the shared plug-in object and Quit withdraws it. Render and time steps outside a run do
 * nothing, because Running is asked first.
 */
#include "plugin_host.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "plugin_instance.h"
#include "ui/application.h"

namespace kivrel::host {

void StderrMessageBox::Show(std::string_view text, std::string_view caption,
                            platform::MessageIcon) {
  // A string_view need not end in a zero byte, so the lengths go along as precisions.
  std::fprintf(stderr, "\n%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
}

void PrintingShell::Open(std::string_view target) {
  std::fprintf(stderr, "\n%.*s\n", static_cast<int>(target.size()), target.data());
}

LinuxPluginHost::LinuxPluginHost(platform::Registry& registry, platform::PortOutput& port)
    : gate_(port) {
  services_.Messages = &messages_;
  services_.Registry = &registry;
  services_.PortAccess = &access_;
  services_.Port = &gate_;
  services_.Shell = &shell_;
  // No MakeBackend: the run is headless, on the window layer's virtual clock.
}

LinuxPluginHost::~LinuxPluginHost() { Quit(); }

void LinuxPluginHost::Init() {
  if (Running()) return;
  PluginInstance& plugin = Plugin();
  plugin.Services = &services_;
  VisHeader* header = PluginHeader();
  module_ = header->getModule(0);
  module_->hwndParent = nullptr;
  module_->hDllInstance = nullptr;
  module_->sRate = 44100;
  module_->nCh = 2;
  std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
  std::memset(module_->waveformData, 0, sizeof module_->waveformData);
  // The gate is the host's, not the plug-in's: a run has it only once SetSilenceGate says so,
  // never left over from an earlier run in the same process.
  plugin.State.Gate = SilenceGate{};
  module_->Init(module_);
}

void LinuxPluginHost::Quit() {
  if (!Running()) return;
  module_->Quit(module_);
  // Withdrawn only after the module's Quit, whose last port write still needs them; the table is a
  // member here and must not be pointed to once this host is gone.
  Plugin().Services = nullptr;
}

// module_ stays set after a Quit, so the plug-in's Run is what tells whether a run is on.
bool LinuxPluginHost::Running() const { return module_ != nullptr && Plugin().Run != nullptr; }

void LinuxPluginHost::Render(const StreamFrame& frame) {
  if (!Running()) return;
  static_assert(sizeof module_->spectrumData == std::tuple_size_v<StreamFrame>);
  std::memcpy(module_->spectrumData, frame.data(), frame.size());
  module_->Render(module_);
}

void LinuxPluginHost::RunUntil(uint64_t ms) {
  if (!Running()) return;
  ui::Application& app = *Plugin().Run->App;
  const uint64_t now = app.Now();
  // The target is absolute but RunFor takes a span: at 1000, a target of 1020 runs 20 ms. A target
  // already reached is skipped, or the unsigned difference would wrap.
  if (ms > now) app.RunFor(static_cast<uint32_t>(ms - now));
}

uint64_t LinuxPluginHost::Now() const { return Running() ? Plugin().Run->App->Now() : 0; }

const EngineState& LinuxPluginHost::State() const { return Plugin().State; }

void LinuxPluginHost::SetSilenceGate(const SilenceGateSettings& gate) {
  // Quiet ticks counted so far do not count towards the new settings.
  Plugin().State.Gate.QuietTicks = 0;
  ApplySilenceGate(gate, &Plugin().State.Gate);
}

}  // namespace kivrel::host
