/*
 * Implements a text field and an up-down control that writes its position into an associated
 * field. The field's text is its caption, and a change of it raises OnChange, from code as from
 * the user. Up-down changes of position go through Move, which limits the value and refreshes the
 * field; a click first reads back what the field shows.
 */
#include <algorithm>
#include <charconv>

#include "ui/controls.h"

namespace ui {

Edit::Edit(Control* parent) : Control(parent) {
  SetTabStop(true);
  SetColour(clWindow);
}

void Edit::SetCaption(std::string_view text) {
  // Checked here as well as in the base class, so that OnChange stays quiet when the text is the
  // same.
  if (text == Caption()) return;
  Control::SetCaption(text);
  if (OnChange) OnChange(*this);
}

void Edit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  Changed(Property::Style);
}

void Edit::SetBorderStyle(ui::BorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  Changed(Property::Style);
}

void Edit::UserSetText(std::string_view text) {
  if (readOnly_ || !AcceptsInput()) return;
  Dispatch([&] { SetCaption(text); });
}

// --- UpDown: the associated edit shows the position.

UpDown::UpDown(Control* parent) : Control(parent) {}
UpDown::~UpDown() = default;

void UpDown::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  // A minimum above the maximum pushes the maximum up. With 0 to 10, SetMin(20) gives 20 to 20 and
  // the position becomes 20.
  if (max_ < min_) max_ = min_;
  Changed(Property::Range);
  SetPosition(position_);
}

void UpDown::SetMax(int v) {
  v = std::max(v, min_);
  if (v == max_) return;
  max_ = v;
  Changed(Property::Range);
  SetPosition(position_);
}

void UpDown::SetIncrement(int v) {
  v = std::max(v, 1);
  if (v == increment_) return;
  increment_ = v;
  Changed(Property::Range);
}

void UpDown::SetPosition(int v) { Move(v); }

void UpDown::Move(int v) {
  v = std::clamp(v, min_, max_);
  if (v != position_) {
    position_ = v;
    Changed(Property::Position);
  }
  // Written even if the position stayed the same, so text that does not match it is replaced.
  if (associate_) associate_->SetText(PositionText());
}

void UpDown::SetThousands(bool v) {
  if (v == thousands_) return;
  thousands_ = v;
  Changed(Property::Style);
  if (associate_) associate_->SetText(PositionText());
}

void UpDown::SetWrap(bool v) {
  if (v == wrap_) return;
  wrap_ = v;
  Changed(Property::Style);
}

void UpDown::SetOrientation(ui::Orientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  Changed(Property::Style);
}

void UpDown::SetAssociate(Edit* edit) {
  if (edit == associate_) return;
  associate_ = edit;
  Changed(Property::Style);
  if (associate_) associate_->SetText(PositionText());
}

std::string UpDown::PositionText() const {
  // The wider type lets the lowest int be negated without overflow.
  const long long v = position_;
  const std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out = v < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: -1234567 becomes -1,234,567.
    if (thousands_ && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

namespace {
// The number an edit shows, separators allowed; false for anything else.
bool ParseNumber(std::string_view text, long long& value) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  if (digits.empty()) return false;
  const char* end = digits.data() + digits.size();
  auto [p, ec] = std::from_chars(digits.data(), end, value);
  // The whole text must be used up, so "12a" fails, as does a number too large for the type.
  return ec == std::errc() && p == end;
}
}  // namespace

void UpDown::UserClick(UpDownButton button) {
  if (!AcceptsInput()) return;
  Dispatch([&] {
    long long pos = position_;
    long long typed;
    if (associate_ && ParseNumber(associate_->Text(), typed))
      pos = std::clamp<long long>(typed, min_, max_);
    // Computed in long long, so a step past the int range does not overflow. At 9 with a maximum
    // of 10 and an increment of 3, next is 12 and becomes 10, or the minimum when wrapping.
    long long next = button == btNext ? pos + increment_ : pos - increment_;
    if (next > max_) next = wrap_ ? min_ : max_;
    if (next < min_) next = wrap_ ? max_ : min_;
    if (int(pos) != position_) {  // what the edit showed counts as the old position
      position_ = int(pos);
      Changed(Property::Position);
    }
    Move(int(next));
    if (OnClick) OnClick(*this, button);
  });
}

}  // namespace ui
