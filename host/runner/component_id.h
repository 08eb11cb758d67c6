#pragma once
// The component identifier (a version 4 UUID) that sACN receivers know this program by. Made
// once and kept in the program's own key of the settings file, beside the plug-in's key and
// apart from its values, so every run is the same source to a receiver.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kivrel::host {

using ComponentId = std::array<uint8_t, 16>;

// The program's key and the value under it.
inline constexpr std::string_view ProgramKey = "\\kivrel";
inline constexpr std::string_view ComponentIdValue = "CID";

// A fresh random version 4 (RFC 4122 variant) UUID.
ComponentId NewComponentId();
// The identifier kept in `settings`, or a new one stored there when there is none (or what is
// there is not 16 bytes). Null settings: a new one for this run only.
ComponentId ProgramComponentId(platform::Registry* settings);
// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
std::string FormatComponentId(const ComponentId& id);

}  // namespace kivrel::host
