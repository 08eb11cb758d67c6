/*
 * Turns a preset name into a settings store in memory and can copy that store into a new file. Two
 * presets are parsed from built-in text; the third is filled by the plug-in's own settings code.
 * LoadPreset's branches and the list in Presets must name the same presets, since the error
 * message and the listing come from the list alone.
 */
#include "presets.h"

#include "demo_preset.h"
#include "engine_state.h"
#include "registry_settings.h"

namespace kivrel::host {

const std::vector<PresetInfo>& Presets() {
  static const std::vector<PresetInfo> presets{
      {"starter", "eight bands from the bass to the top octave, one lamp each (new files)"},
      {"demo", "tuned to the bundled demo clip (kivrel demo)"},
      {"first-run", "the plug-in's own first-run values: no lamp until band sensitivities are set"},
  };
  return presets;
}

std::string PresetNames() {
  std::string names;
  for (const PresetInfo& p : Presets()) names += (names.empty() ? "" : ", ") + std::string(p.Name);
  return names;
}

std::unique_ptr<SettingsFile> LoadPreset(std::string_view name, std::string* error) {
  if (name == "starter") return SettingsFile::FromText(StarterPresetText(), "starter", error);
  if (name == "demo") return SettingsFile::FromText(DemoPresetText(), "demo", error);
  if (name == "first-run") {
    // Made by the plug-in's own first run, so it can never drift from it.
    auto store = SettingsFile::FromText("REGEDIT4\r\n\r\n", "first-run", error);
    if (!store) return nullptr;
    // Needed only for the call; the values that matter end up in the store.
    auto state = std::make_unique<EngineState>();
    CreateSettingsIfMissing(*state, *store);
    return store;
  }
  *error = "unknown preset '" + std::string(name) + "' (the presets are " + PresetNames() + ")";
  return nullptr;
}

bool CreateFromPreset(const std::filesystem::path& path, std::string_view name,
                      std::string* error) {
  // Loaded before the path is touched, so an unknown name fails without opening anything there.
  std::unique_ptr<SettingsFile> preset = LoadPreset(name, error);
  if (!preset) return false;
  std::unique_ptr<SettingsFile> file =
      SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, error);
  if (!file) return false;
  // A single key already stored at the path ends the call before anything is replaced or saved.
  if (!file->Keys().empty()) {
    *error = path.string() + ": already exists";
    return false;
  }
  file->ReplaceAll(*preset);
  return file->Save(error);
}

}  // namespace kivrel::host
