/*
 * Holds a position within a range. Code and user input both reach Move, which clamps and raises
 * OnChange only for a real change; user input goes there through Dispatch.
 */
#include <algorithm>

#include "ui/controls.h"

namespace ui {

TrackBar::TrackBar(Control* parent) : Control(parent) { SetTabStop(true); }

void TrackBar::SetMin(int v) { SetRange(v, std::max(v, max_)); }
void TrackBar::SetMax(int v) { SetRange(min_, v); }

void TrackBar::SetRange(int min, int max) {
  // The minimum wins: with a minimum of 10, SetMax(5) gives the range 10..10.
  max = std::max(max, min);
  if (min != min_ || max != max_) {
    min_ = min;
    max_ = max;
    Changed(Property::Range);
  }
  // Pulls the position into the new range, raising OnChange if it moves, after the range change
  // has been reported.
  Move(position_);
}

void TrackBar::SetPosition(int v) { Move(v); }

void TrackBar::Move(int v) {
  v = std::clamp(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  Changed(Property::Position);
  if (OnChange) OnChange(*this);
}

void TrackBar::SetOrientation(ui::Orientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  Changed(Property::Style);
}

void TrackBar::SetFrequency(int v) {
  if (v == frequency_) return;
  frequency_ = v;
  Changed(Property::Style);
}

void TrackBar::SetLineSize(int v) {
  if (v == lineSize_) return;
  lineSize_ = v;
  Changed(Property::Range);
}

void TrackBar::SetPageSize(int v) {
  if (v == pageSize_) return;
  pageSize_ = v;
  Changed(Property::Range);
}

void TrackBar::UserSetPosition(int v) {
  if (!AcceptsInput()) return;
  Dispatch([&] { Move(v); });
}

}  // namespace ui
