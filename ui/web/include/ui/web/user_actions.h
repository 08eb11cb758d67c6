#pragma once
// What a page's user does, applied to the forms through the controls' User* methods, so every
// event rule of the window layer holds as with a native window. An action is a JSON object:
//
//   {"form": "Form1", "control": "TrackBar1", "action": "position", "value": 300}
//
// "control" left out (or the form's own name) means the form. Actions by kind:
//   TrackBar, SkinSlider   position {value}              (refused outside the range)
//   CheckBox, SkinCheckBox click | check {value: bool}   (check clicks only when it differs)
//   RadioGroup, ComboBox   select {index}
//   CheckListBox           toggle {index} | check {index, value: bool} | select {index}
//   StringGrid             click {col, row} | key {key: "left" "right" "up" "down" "home" "end"
//                          "pageUp" "pageDown"}
//   UpDown                 click {button: "up" | "down"}
//   Edit                   text {value: string}
//   Label, SpeedButton, Button, Image, SkinLabel   click
//   PageControl            page {index}
//   Form                   mouseDown / mouseUp {x, y, button: "left" "right" "middle", shift}
//                          mouseMove {x, y, shift} | close | enter | escape
//   shift: a list of "shift" "alt" "ctrl" "left" "right" "middle" "double".
// Checking comes first and refuses, with a message naming the control, a form or control that
// does not exist or does not show, one that takes no input now (disabled, or waiting for a
// modal dialog), an action its kind does not have, and values out of range or of the wrong type.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/application.h"

namespace ui::web {

struct ActionsResult {
  bool Ok = false;
  std::string Error;  // "action 2: TrackBar1: position 600 is outside 0..500"
};

// Checks the actions (one object or a list) against the forms as they are now. When one is
// wrong nothing is applied. Otherwise `accepted` runs, then the actions are applied in order.
// (`accepted` comes first because an action may open a modal dialog, which runs a loop of its own
// until the dialog closes.)
ActionsResult ApplyActions(Application& app, const nlohmann::json& actions,
                           const std::function<void()>& accepted = {});

}  // namespace ui::web
