#pragma once
// The plug-in as the Linux runner hosts it: the module taken through the header like a media
// player does (module 0, sRate 44100, nCh 2), Init on the headless window layer with Linux
// services, Render per frame, Quit at the end. The lamp byte goes to a PortOutput (the outputs
// of the command line); the settings to a Registry (the settings file).
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine_state.h"
#include "platform/message_box.h"
#include "platform/port_access.h"
#include "platform/port_output.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "plugin_lifecycle.h"
#include "session.h"
#include "silence_settings.h"
#include "vis_module.h"

namespace kivrel::host {

// Messages the plug-in would show in a box go to standard error.
class StderrMessageBox : public platform::MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view caption, platform::MessageIcon icon) override;
};

// There is no browser to hand links to from a terminal: the link is printed instead.
class PrintingShell : public platform::Shell {
 public:
  void Open(std::string_view target) override;
};

// On Linux the runner opens its outputs before Init, and fails right there when it cannot, so by
// Init port writes are possible: the decision is answered as on a system where any program may
// write ports (no device to open).
class OpenedOutputsPortAccess : public platform::PortAccessSystem {
 public:
  uint32_t QueryVersion() override { return platform::VersionWord9xBit; }
  platform::Handle OpenDevice(const platform::DeviceOpenRequest&) override {
    return platform::InvalidHandle;
  }
  void CloseDevice(platform::Handle) override {}
};

// Passes writes on while open; drops them when closed (a simulation has no Quit byte).
class GatedPort : public platform::PortOutput {
 public:
  explicit GatedPort(platform::PortOutput& target) : target_(target) {}
  void WriteByte(uint16_t address, uint8_t value) override {
    if (open_) target_.WriteByte(address, value);
  }
  void SetOpen(bool open) { open_ = open; }

 private:
  platform::PortOutput& target_;
  bool open_ = true;
};

// Takes every write and keeps none: for runs that only look at the engine's state.
class DiscardingPort : public platform::PortOutput {
 public:
  void WriteByte(uint16_t, uint8_t) override {}
};

class LinuxPluginHost : public PluginSession {
 public:
  LinuxPluginHost(platform::Registry& registry, platform::PortOutput& port);
  // Quits a run still going (settings saved, 0xFF on the port).
  ~LinuxPluginHost() override;

  // The window system's backend for the next Init (the settings page's); none: headless.
  void SetBackendMaker(std::function<std::unique_ptr<ui::Backend>()> maker) {
    services_.MakeBackend = std::move(maker);
  }
  // The module's Init at t = 0 of a fresh virtual clock, the silence gate off.
  void Init();
  void Quit();
  bool Running() const;

  void Render(const StreamFrame& frame) override;
  void RunUntil(uint64_t ms) override;
  uint64_t Now() const override;

  // Port writes pass (true) or are dropped (false) from now on.
  void SetPortOpen(bool open) { gate_.SetOpen(open); }
  const EngineState& State() const;
  // The silence gate from now on (an engine tick is 1 ms here, so `AfterMs` counts ticks).
  void SetSilenceGate(const SilenceGateSettings& gate);

 private:
  StderrMessageBox messages_;
  PrintingShell shell_;
  OpenedOutputsPortAccess access_;
  GatedPort gate_;
  PluginServices services_;
  VisModule* module_ = nullptr;
};

// A host's session that keeps the lamp byte (before inversion) after each millisecond it runs.
class LampByteRecorder : public PluginSession {
 public:
  explicit LampByteRecorder(LinuxPluginHost& host) : host_(host) {}
  void Render(const StreamFrame& frame) override { host_.Render(frame); }
  uint64_t Now() const override { return host_.Now(); }
  void RunUntil(uint64_t ms) override {
    host_.RunUntil(ms);
    Bytes.push_back(host_.State().LampByte);
  }
  std::vector<uint8_t> Bytes;

 private:
  LinuxPluginHost& host_;
};

}  // namespace kivrel::host
