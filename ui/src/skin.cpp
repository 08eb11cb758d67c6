#include "ui/skin.h"

#include <algorithm>

namespace ui {

SkinPanel::SkinPanel(Control* parent) : Panel(parent) {}

// --- SkinSlider: every change of Value raises OnChange, from code as from the user.

SkinSlider::SkinSlider(Control* parent) : Control(parent) {}

void SkinSlider::SetMinValue(int v) {
  if (v != min_) {
    min_ = v;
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
