#pragma once
// The forms of an application as JSON, for a page that draws them: per control its kind, name,
// bounds (relative to its parent, as the model keeps them), caption, font colour, visible and
// enabled state, and what its kind holds (range and position, items and selection, check marks,
// grid cells and current cell, pages and the active one). Children follow their parent in
// creation order. Only the forms that are showing are described; a modal one says so.
#include <nlohmann/json.hpp>

#include "ui/application.h"
#include "ui/control.h"

namespace ui::web {

std::string KindName(ControlKind kind);
// #rrggbb of a colour word (system colours resolved by the table).
std::string CssColour(Colour colour, const SystemColours& table);

nlohmann::json DescribeControl(const Control& control, const SystemColours& table);
// {"forms": [...]}; each form as DescribeControl plus "modal" and "disabled" (by a modal form).
nlohmann::json DescribeForms(const Application& app);

}  // namespace ui::web
