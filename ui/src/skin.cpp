/*
 * Implements the skinned controls. A slider's setters and user input both end in SetValue, which
 * clamps to the range and reports real changes only. ThumbCentre and ValueAt convert between
 * values and track pixels for either orientation. A check box takes the same path through
 * SetChecked, while the panel and label add only construction.
 */
#include "ui/skin.h"

#include <algorithm>

namespace ui {

SkinPanel::SkinPanel(Control* parent) : Panel(parent) {}

// --- SkinSlider: every change of Value raises OnChange, from code as from the user.

SkinSlider::SkinSlider(Control* parent) : Control(parent) {}

void SkinSlider::SetMinValue(int v) {
  if (v != min_) {
    min_ = v;
    // A minimum above the maximum drags the maximum up, so the clamp in SetValue keeps valid
    // bounds.
    if (max_ < min_) max_ = min_;
    Changed(Property::Range);
  }
  SetValue(value_);
}

void SkinSlider::SetMaxValue(int v) {
  v = std::max(v, min_);
  if (v != max_) {
    max_ = v;
    Changed(Property::Range);
  }
  SetValue(value_);
}

void SkinSlider::SetValue(int v) {
  v = std::clamp(v, min_, max_);
  if (v == value_) return;
  value_ = v;
  Changed(Property::Position);
  if (OnChange) OnChange(*this);
}

void SkinSlider::SetOrientation(ui::Orientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  Changed(Property::Style);
}

void SkinSlider::SetShowTicks(bool v) {
  if (v == showTicks_) return;
  showTicks_ = v;
  Changed(Property::Style);
}

void SkinSlider::SetSmoothThumb(bool v) {
  if (v == smooth_) return;
  smooth_ = v;
  Changed(Property::Style);
}

void SkinSlider::UserSetValue(int v) {
  if (!AcceptsInput()) return;
  Dispatch([&] { SetValue(v); });
}

namespace {
int TrackLength(const SkinSlider& s) {
  return s.Orientation() == trVertical ? s.Height() : s.Width();
}
}  // namespace

int SkinSlider::ThumbCentre() const {
  const long long span = (long long)max_ - min_;
  const int travel = std::max(0, TrackLength(*this) - kThumbLength);
  // Widened to long long so a large range cannot overflow. Value 10 in 0..50 with travel 100 gives
  // offset 20; a vertical track uses 80, its minimum being at the bottom.
  const int offset = span > 0 ? int(((long long)value_ - min_) * travel / span) : 0;
  return kThumbLength / 2 + (orientation_ == trVertical ? travel - offset : offset);
}

int SkinSlider::ValueAt(int pixel) const {
  const int travel = std::max(1, TrackLength(*this) - kThumbLength);
  int offset = std::clamp(pixel - kThumbLength / 2, 0, travel);
  if (orientation_ == trVertical) offset = travel - offset;
  const long long span = (long long)max_ - min_;
  // Adding half the travel rounds to the nearest value: offset 33 of 100 over 0..10 gives (330 +
  // 50) / 100 = 3.
  return int(min_ + (offset * span + travel / 2) / travel);
}

// --- SkinCheckBox: every setting of Checked raises OnClick, changed or not.

SkinCheckBox::SkinCheckBox(Control* parent) : Control(parent) {}

void SkinCheckBox::SetChecked(bool v) {
  if (v != checked_) {
    checked_ = v;
    Changed(Property::Checked);
  }
  if (OnClick) OnClick(*this);
}

void SkinCheckBox::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Changed(Property::Style);
}

void SkinCheckBox::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] { SetChecked(!checked_); });
}

SkinLabel::SkinLabel(Control* parent) : Label(parent) { SetTransparent(true); }

}  // namespace ui
