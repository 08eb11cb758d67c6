#pragma once
// The companion's skinned controls. They look our own way (the peer draws them) and keep the
// skin pack's event rules:
//  - SkinSlider: Value is clamped into [MinValue, MaxValue]; OnChange fires on every change, from
//    code or the user, and not when the value set is the value it has.
//  - SkinCheckBox: a left click toggles Checked; OnClick fires on every setting of Checked, from
//    code or the user, even when the state does not change.
// The skinned window itself is a ui::Form with Skinned() set.
#include "ui/controls.h"

namespace ui {

class SkinPanel : public Panel {
 public:
  explicit SkinPanel(Control* parent);
  ControlKind Kind() const override { return ControlKind::SkinPanel; }
};

class SkinSlider : public Control {
 public:
  explicit SkinSlider(Control* parent);
  ControlKind Kind() const override { return ControlKind::SkinSlider; }

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  int Value() const { return value_; }
  // A range change clamps the value (OnChange fires if that moves it); MaxValue below MinValue
  // is raised to MinValue.
  void SetMinValue(int v);
  void SetMaxValue(int v);
  void SetValue(int v);
  // Vertical sliders have their maximum at the top.
  ui::Orientation Orientation() const { return orientation_; }
  void SetOrientation(ui::Orientation v);
  bool ShowTicks() const { return showTicks_; }
  void SetShowTicks(bool v);
  bool SmoothThumb() const { return smooth_; }
  void SetSmoothThumb(bool v);

  void UserSetValue(int v);

  // The geometry the pointer and the picture share. The thumb is kThumbLength pixels along the
  // track; its centre travels over the slider's length less the thumb, the minimum at the left
  // or the bottom. Pixels count from the control's left (horizontal) or top (vertical) edge.
  static constexpr int kThumbLength = 9;
  // Where the thumb's centre is for the value the slider holds.
  int ThumbCentre() const;
  // The value a press or drag at `pixel` picks: the nearest one to the thumb centred there,
  // MinValue or MaxValue beyond the ends.
  int ValueAt(int pixel) const;

  NotifyEvent OnChange;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  ui::Orientation orientation_ = trVertical;
  bool showTicks_ = true;
  bool smooth_ = true;
};

class SkinCheckBox : public Control {
 public:
  explicit SkinCheckBox(Control* parent);
  ControlKind Kind() const override { return ControlKind::SkinCheckBox; }
  bool Checked() const { return checked_; }
  // OnClick fires every time, changed or not.
  void SetChecked(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  // A left click: toggles (one OnClick).
  void UserClick();

  NotifyEvent OnClick;

 private:
  bool checked_ = false;
  bool flat_ = true;
};

// A label that draws with its own font and colour, never the skin's; transparent by default.
class SkinLabel : public Label {
 public:
  explicit SkinLabel(Control* parent);
  ControlKind Kind() const override { return ControlKind::SkinLabel; }
};

}  // namespace ui
