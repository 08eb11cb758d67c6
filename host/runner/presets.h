#pragma once
// The settings presets that come with the program: "starter" (what a new settings file holds:
// eight bands from the bass to the top octave, one lamp each, tuned to light on ordinary
// music), "demo" (tuned to the bundled demo clip) and "first-run" (the plug-in's own first-run
// values, which light no colour-music lamp until each band's sensitivity is set).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings_file.h"

namespace kivrel::host {

inline constexpr std::string_view StarterPreset = "starter";

struct PresetInfo {
  std::string_view Name;
  std::string_view Description;
};
const std::vector<PresetInfo>& Presets();
// "starter, demo, first-run", for messages.
std::string PresetNames();

std::string_view StarterPresetText();  // host/presets/starter.reg, built in

// The preset as a store in memory, never saved anywhere; null with a message naming the presets
// for an unknown name.
std::unique_ptr<SettingsFile> LoadPreset(std::string_view name, std::string* error);

// A new settings file at `path` holding the preset (folders created). False with a message when
// it cannot be written; an existing file is never overwritten here.
bool CreateFromPreset(const std::filesystem::path& path, std::string_view name, std::string* error);

}  // namespace kivrel::host
