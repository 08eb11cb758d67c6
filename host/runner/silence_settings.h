#pragma once
// The silence gate's settings as the Linux program keeps them: values of its own key in the
// settings file ("\kivrel", beside the network outputs' identifier), never the plug-in's key, so
// a settings file taken to Windows imports unchanged. `--silence-gate` overrides them for a run.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "silence_gate.h"

namespace kivrel::host {

inline constexpr std::string_view SilenceGateValue = "SilenceGate";    // dword 0 / 1
inline constexpr std::string_view SilenceLevelValue = "SilenceLevel";  // dword 0..250
inline constexpr std::string_view SilenceAfterValue = "SilenceAfter";  // dword 0..60000 ms

struct SilenceGateSettings {
  bool On = false;
  int32_t Level = 5;       // the loudest bin's amplitude, on the graph's scale 0..250
  int32_t AfterMs = 1000;  // quiet this long before the lamps go dark
  bool operator==(const SilenceGateSettings&) const = default;
};

inline constexpr int32_t SilenceLevelMax = 250;
inline constexpr int32_t SilenceAfterMax = 60000;

// The stored settings; a missing value takes its default, one outside its range the nearest end.
SilenceGateSettings ReadSilenceGate(platform::Registry& settings);

// The settings as values of the program's key of `settings` (created when missing). False when
// a value could not be written.
bool WriteSilenceGate(const SilenceGateSettings& gate, platform::Registry& settings);

// The engine's gate as settings, and settings into the engine's gate (an engine tick is 1 ms on
// Linux, so `AfterMs` counts ticks). Quiet time already counted stays while the gate stays on,
// so a new time or level takes effect from where the quiet is now; switching on starts afresh.
SilenceGateSettings SilenceGateOf(const SilenceGate& gate);
void ApplySilenceGate(const SilenceGateSettings& settings, SilenceGate* gate);

// `--silence-gate off | on[,level=N][,after=MS]` applied to `settings`; false with a message.
bool ApplySilenceGateOption(std::string_view text, SilenceGateSettings* settings,
                            std::string* error);

}  // namespace kivrel::host
