#pragma once
// The silence gate on the settings page. The plug-in's window has no control for it (it is the
// Linux program's own setting), so the page has a panel of its own, and the gate travels by the
// names of `kivrel settings`: {"silence.gate":true,"silence.level":5,"silence.after":1000}.
// A change is checked with the same ranges and words as `kivrel settings set`; when any part of
// it is wrong, nothing of it is taken.
#include <string>

#include <nlohmann/json.hpp>

#include "silence_settings.h"

namespace kivrel::host {

nlohmann::json SilenceGateJson(const SilenceGateSettings& gate);
// What the page's controls offer: {"silence.level":{"min":0,"max":250,"unit":""},
// "silence.after":{"min":0,"max":60000,"unit":"ms"}}.
nlohmann::json SilenceGateRanges();

// `change`, an object of setting names and values (true/false or "on"/"off", whole numbers as
// numbers or text), applied to `*gate`. False with a message, and `*gate` as it was, when the
// change is not such an object, names anything but the gate's settings or holds a value out of
// range.
bool ApplySilenceGateChange(const nlohmann::json& change, SilenceGateSettings* gate,
                            std::string* error);

}  // namespace kivrel::host
