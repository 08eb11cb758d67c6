/*
 * Moves the silence gate's switch, level and delay between the registry, the command line and the
 * running gate, with SilenceGateSettings as the common form. Stored numbers above the maximum are
 * clamped when read, while option text outside the range is refused with a message.
 */
#include "silence_settings.h"

#include <algorithm>
#include <charconv>

#include "component_id.h"

namespace kivrel::host {

namespace {

// The whole text must be a number within min..max: "12x" fails because parsing stops before the
// end, and an overflowing number fails through ec. On failure *value keeps its old content.
bool ParseWhole(std::string_view text, int32_t min, int32_t max, int32_t* value) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
    return false;
  *value = v;
  return true;
}

}  // namespace

SilenceGateSettings ReadSilenceGate(platform::Registry& settings) {
  SilenceGateSettings g;
  auto key = settings.OpenKey(ProgramKey, false);
  if (!key) return g;
  // The comparison is unsigned, so a stored 0xFFFFFFFF becomes max; cast to int32_t first it would
  // be -1 and slip below the limit.
  auto clamp = [](uint32_t v, int32_t max) {
    return static_cast<int32_t>(std::min<uint32_t>(v, static_cast<uint32_t>(max)));
  };
  // A missing value leaves that field at its default.
  if (auto v = key->ReadDword(std::string(SilenceGateValue))) g.On = *v != 0;
  if (auto v = key->ReadDword(std::string(SilenceLevelValue))) g.Level = clamp(*v, SilenceLevelMax);
  if (auto v = key->ReadDword(std::string(SilenceAfterValue)))
    g.AfterMs = clamp(*v, SilenceAfterMax);
  return g;
}

bool WriteSilenceGate(const SilenceGateSettings& gate, platform::Registry& settings) {
  auto key = settings.OpenKey(ProgramKey, true);
  if (!key) return false;
  bool ok = key->WriteDword(std::string(SilenceGateValue), gate.On ? 1 : 0);
  // "&& ok" stands last so this write is tried even when an earlier one failed.
  ok = key->WriteDword(std::string(SilenceLevelValue), static_cast<uint32_t>(gate.Level)) && ok;
  ok = key->WriteDword(std::string(SilenceAfterValue), static_cast<uint32_t>(gate.AfterMs)) && ok;
  return ok;
}

SilenceGateSettings SilenceGateOf(const SilenceGate& gate) {
  return SilenceGateSettings{gate.Enabled, gate.Level, gate.AfterTicks};
}

void ApplySilenceGate(const SilenceGateSettings& settings, SilenceGate* gate) {
  // The quiet count restarts when the gate is off before or after the change; adjusting a gate
  // that stays on keeps the count.
  if (!settings.On || !gate->Enabled) gate->QuietTicks = 0;
  gate->Enabled = settings.On;
  gate->Level = settings.Level;
  // One tick counts as one millisecond here, so the number passes over unconverted.
  gate->AfterTicks = settings.AfterMs;
}

bool ApplySilenceGateOption(std::string_view text, SilenceGateSettings* settings,
                            std::string* error) {
  const std::string whole(text);
  auto bad = [&](const std::string& why) {
    *error = "--silence-gate wants off, or on with ,level=0..250 and ,after=0..60000 (ms), not '" +
             whole + "': " + why;
    return false;
  };
  // Work on a copy: a bad option late in the text leaves *settings untouched, and options not
  // named keep their current values.
  SilenceGateSettings g = *settings;
  const std::size_t comma = text.find(',');
  const std::string_view head = text.substr(0, comma);
  if (head == "off") {
    if (comma != std::string_view::npos) return bad("off takes no options");
    g.On = false;
  } else if (head == "on") {
    g.On = true;
    std::string_view rest = comma == std::string_view::npos ? "" : text.substr(comma + 1);
    // For "on,level=20,after=500" the first pass takes "level=20" and leaves "after=500", the
    // second leaves nothing. A repeated name takes the last value.
    while (!rest.empty()) {
      const std::size_t next = rest.find(',');
      const std::string_view item = rest.substr(0, next);
      rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
      const std::size_t eq = item.find('=');
      const std::string_view name = item.substr(0, eq);
      // An item without "=" gets an empty value, which ParseWhole rejects.
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
      if (name == "level") {
        if (!ParseWhole(value, 0, SilenceLevelMax, &g.Level))
          return bad("level is a whole number 0..250");
      } else if (name == "after") {
        if (!ParseWhole(value, 0, SilenceAfterMax, &g.AfterMs))
          return bad("after is a whole number of milliseconds 0..60000");
      } else {
        return bad("unknown option '" + std::string(name) + "'");
      }
    }
  } else {
    return bad("the first word is on or off");
  }
  *settings = g;
  return true;
}

}  // namespace kivrel::host
