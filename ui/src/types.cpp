#include "ui/types.h"

#include <algorithm>

namespace ui {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty()) return Rect{};
  return r;
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return Rect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom)};
}

const SystemColours& ClassicSystemColours() {
  // The classic (pre-theme) scheme, by system colour index.
  static const SystemColours table{{
      Rgb(212, 208, 200),  // 0 scroll bar
      Rgb(58, 110, 165),   // 1 background
      Rgb(10, 36, 106),    // 2 active caption
      Rgb(128, 128, 128),  // 3 inactive caption
      Rgb(212, 208, 200),  // 4 menu
      Rgb(255, 255, 255),  // 5 window
      Rgb(0, 0, 0),        // 6 window frame
      Rgb(0, 0, 0),        // 7 menu text
      Rgb(0, 0, 0),        // 8 window text
      Rgb(255, 255, 255),  // 9 caption text
      Rgb(212, 208, 200),  // 10 active border
      Rgb(212, 208, 200),  // 11 inactive border
      Rgb(128, 128, 128),  // 12 app workspace
      Rgb(10, 36, 106),    // 13 highlight
      Rgb(255, 255, 255),  // 14 highlight text
      Rgb(212, 208, 200),  // 15 button face
      Rgb(128, 128, 128),  // 16 button shadow
      Rgb(128, 128, 128),  // 17 grey text
      Rgb(0, 0, 0),        // 18 button text
      Rgb(212, 208, 200),  // 19 inactive caption text
      Rgb(255, 255, 255),  // 20 button highlight
      Rgb(64, 64, 64),     // 21 3D dark shadow
      Rgb(212, 208, 200),  // 22 3D light
      Rgb(0, 0, 0),        // 23 info text
      Rgb(255, 255, 225),  // 24 info background
      Rgb(181, 181, 181),  // 25
      Rgb(0, 0, 128),      // 26 hot light
      Rgb(166, 202, 240),  // 27 gradient active caption
      Rgb(192, 192, 192),  // 28 gradient inactive caption
      Rgb(49, 106, 197),   // 29 menu highlight
      Rgb(236, 233, 216),  // 30 menu bar
  }};
  return table;
}

}  // namespace ui
