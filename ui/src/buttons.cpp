/*
 * Implements the clickable controls and the picture control. Setters for a single value return
 * early when it is unchanged, and otherwise store it and report it through Changed. User input
 * enters by UserClick, which drops the click unless the control accepts input and then runs the
 * handler inside Dispatch. SetChecked and Click, called from code, skip both steps.
 */
#include "ui/controls.h"
#include "ui/form.h"

namespace ui {

// --- CheckBox: a change of state raises OnClick, from code as from the user.

CheckBox::CheckBox(Control* parent) : Control(parent) { SetTabStop(true); }

// The new state is stored before OnClick runs, so a handler reads the new value, and setting that
// same value again from within it ends at the first test.
void CheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed(Property::Checked);
  if (OnClick) OnClick(*this);
}

void CheckBox::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] { SetChecked(!checked_); });
}

// --- Label

Label::Label(Control* parent) : Control(parent) {}

void Label::SetAlignment(ui::Alignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  Changed(Property::Style);
}

void Label::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  Changed(Property::Style);
}

void Label::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Changed(Property::Style);
}

void Label::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Changed(Property::Style);
}

void Label::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] {
    if (OnClick) OnClick(*this);
  });
}

// --- SpeedButton

SpeedButton::SpeedButton(Control* parent) : Control(parent) {}

void SpeedButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Changed(Property::Style);
}

void SpeedButton::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] {
    if (OnClick) OnClick(*this);
  });
}

// --- Button

Button::Button(Control* parent) : Control(parent) { SetTabStop(true); }

void Button::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  Changed(Property::Default);
}

void Button::SetCancel(bool v) {
  if (v == cancel_) return;
  cancel_ = v;
  Changed(Property::Default);
}

void Button::SetModalResult(ui::ModalResult v) {
  if (v == modalResult_) return;
  modalResult_ = v;
  Changed(Property::ModalResult);
}

// The form's result is set before OnClick, so the handler can still replace it. With mrNone the
// form's result is left alone.
void Button::Click() {
  if (modalResult_ != mrNone)
    if (Form* f = OwnerForm()) f->SetModalResult(modalResult_);
  if (OnClick) OnClick(*this);
}

void Button::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] { Click(); });
}

// --- Image: keeps its own picture, made at the control's size on first use.

Image::Image(Control* parent) : Control(parent) {
  // Drawing on the canvas repaints the control. The handler survives SetPicture, because assigning
  // a bitmap leaves the canvas in place.
  picture_.Canvas().OnChanged = [this](const Rect& area) { InvalidateArea(area); };
}

// A new picture starts out white. Once it has pixels, later calls leave its size alone, whatever
// the control's size is by then.
void Image::EnsurePicture() {
  if (!picture_.IsEmpty()) return;
  picture_.SetSize(Width(), Height());
  Changed(Property::Picture);
}

ui::Canvas& Image::Canvas() {
  EnsurePicture();
  return picture_.Canvas();
}

void Image::SetPicture(const Bitmap& bitmap) {
  picture_ = bitmap;
  Changed(Property::Picture);
  // Assignment does not go through the canvas, so its change handler stays silent and the repaint
  // is asked for here.
  InvalidateArea(picture_.Bounds());
}

void Image::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  Changed(Property::Style);
}

void Image::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  Changed(Property::Style);
}

void Image::UserClick() {
  if (!AcceptsInput()) return;
  Dispatch([&] {
    if (OnClick) OnClick(*this);
  });
}

}  // namespace ui
