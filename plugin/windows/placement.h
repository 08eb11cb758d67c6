#pragma once
// Placing a control the way the form designer lists it: its bounds and, where it has one, its
// caption, as named fields (`PlaceControl(GroupBox1, {.left = 279, .top = 7, .width = 315, .height
// = 50, .caption = "..."})`). A caption left out leaves the control's own.
#include "ui/control.h"

namespace kivrel {

struct Placement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  const char* caption = nullptr;
};

inline void PlaceControl(ui::Control& control, const Placement& at) {
  control.SetBounds(at.left, at.top, at.width, at.height);
  if (at.caption != nullptr) control.SetCaption(at.caption);
}

}  // namespace kivrel
