/*
 * Carries the silence gate between its settings struct and the page's JSON. Outgoing values are
 * written directly under their setting names. An incoming change is turned into "name=value" texts
 * and run through NamedSettings on a scratch store, and the result is read back from there. The
 * scratch store is what keeps the caller's gate whole when something is refused.
 */
#include "web_silence_gate.h"

#include <vector>

#include "component_id.h"
#include "settings_file.h"
#include "settings_names.h"

namespace kivrel::host {
namespace {

using nlohmann::json;

constexpr const char* GateName = "silence.gate";
constexpr const char* LevelName = "silence.level";
constexpr const char* AfterName = "silence.after";

bool IsGateSetting(const SettingInfo& s) {
  return s.Key == ProgramKey && (s.Value == SilenceGateValue || s.Value == SilenceLevelValue ||
                                 s.Value == SilenceAfterValue);
}

json Range(const char* name) {
  // `name` must be in the settings table, since the result is used without a check.
  const SettingInfo* s = FindSetting(name);
  return json{{"min", s->Min}, {"max", s->Max}, {"unit", s->Unit}};
}

// A JSON value as `kivrel settings set` would get it typed.
std::string AsTyped(const json& value) {
  // true becomes "on", the text "5" stays 5, and 1.5 becomes "1.5".
  if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();  // numbers as written (a fraction stays one and is refused), null, lists
}

}  // namespace

json SilenceGateJson(const SilenceGateSettings& gate) {
  return json{{GateName, gate.On}, {LevelName, gate.Level}, {AfterName, gate.AfterMs}};
}

json SilenceGateRanges() {
  return json{{LevelName, Range(LevelName)}, {AfterName, Range(AfterName)}};
}

bool ApplySilenceGateChange(const json& change, SilenceGateSettings* gate, std::string* error) {
  if (!change.is_object()) {
    *error =
        "settings are sent as an object of names and values, such as "
        "{\"silence.gate\":true,\"silence.after\":1500}";
    return false;
  }
  if (change.empty()) {
    *error = "no setting was named (silence.gate, silence.level, silence.after)";
    return false;
  }
  std::vector<std::string> assignments;
  // All names are checked before any value is tried.
  for (const auto& [name, value] : change.items()) {
    const SettingInfo* s = FindSetting(name);
    if (s == nullptr) {
      *error = "unknown setting '" + name +
               "' (here: silence.gate, silence.level, silence.after; the plug-in's settings "
               "through its window's controls)";
      return false;
    }
    if (!IsGateSetting(*s)) {
      *error = s->Name +
               " is the plug-in's own setting: it is changed through its window's control "
               "(POST /api/actions), where the window's rules apply";
      return false;
    }
    assignments.push_back(s->Name + "=" + AsTyped(value));
  }
  // Checked and applied as `kivrel settings set` does, on a store of the gate alone.
  auto scratch = SettingsFile::FromText("REGEDIT4\r\n\r\n", "the page's change", error);
  if (!scratch) return false;
  // The current gate goes in first, so settings the change does not name keep their values:
  // {"silence.after":1500} leaves the level as it was.
  if (!WriteSilenceGate(*gate, *scratch)) {
    *error = "the silence gate's settings could not be read";
    return false;
  }
  NamedSettings named(*scratch);
  // On failure the scratch store is dropped and *gate has not been touched.
  if (!named.Set(assignments, error)) return false;
  *gate = ReadSilenceGate(*scratch);
  return true;
}

}  // namespace kivrel::host
