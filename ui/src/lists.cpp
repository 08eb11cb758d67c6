/*
 * Keeps the items, selection and marks of three list controls and decides which changes raise
 * events. Replacing the items drops the selection, -1 meaning none. User actions check the input
 * state and the index first, then change the model and call the handler inside one Dispatch.
 */
#include <algorithm>

#include "ui/controls.h"

namespace ui {

std::string ItemList::Item(int index) const {
  // ComboBox relies on the empty result: selecting -1 clears its caption.
  if (index < 0 || index >= int(items_.size())) return {};
  return items_[std::size_t(index)];
}

// --- CheckListBox: code sets marks silently; only the user's toggles raise OnClickCheck.

CheckListBox::CheckListBox(Control* parent) : Control(parent) { SetTabStop(true); }

void CheckListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // checked_ runs parallel to items_, so both must change together; new items start unmarked.
  checked_.assign(items_.size(), false);
  itemIndex_ = -1;
  Changed(Property::Items);
}

void CheckListBox::AddItem(std::string_view text) {
  items_.emplace_back(text);
  checked_.push_back(false);
  Changed(Property::Items);
}

void CheckListBox::Clear() { SetItems({}); }

bool CheckListBox::Checked(int index) const {
  if (index < 0 || index >= Count()) return false;
  return checked_[std::size_t(index)];
}

void CheckListBox::SetChecked(int index, bool checked) {
  if (index < 0 || index >= Count() || checked_[std::size_t(index)] == checked) return;
  checked_[std::size_t(index)] = checked;
  Changed(Property::Checked);
}

void CheckListBox::SetItemIndex(int index) {
  // An index out of range clears the selection here and in ComboBox, whereas RadioGroup moves it
  // to the nearest valid one.
  if (index < 0 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed(Property::ItemIndex);
}

void CheckListBox::SetColumns(int v) {
  v = std::max(v, 0);
  if (v == columns_) return;
  columns_ = v;
  Changed(Property::Style);
}

void CheckListBox::SetBorderStyle(ui::BorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  Changed(Property::Style);
}

// The result says whether the toggle was accepted. The item is selected before its mark flips, so
// OnClickCheck finds it through the item index.
bool CheckListBox::UserToggle(int index) {
  if (!AcceptsInput() || index < 0 || index >= Count()) return false;
  Dispatch([&] {
    SetItemIndex(index);
    checked_[std::size_t(index)] = !checked_[std::size_t(index)];
    Changed(Property::Checked);
    if (OnClickCheck) OnClickCheck(*this);
  });
  return true;
}

bool CheckListBox::UserClickItem(int index) {
  if (!AcceptsInput() || index < 0 || index >= Count()) return false;
  Dispatch([&] {
    SetItemIndex(index);
    if (OnClick) OnClick(*this);
  });
  return true;
}

// --- RadioGroup: a change of selection raises OnClick, from code as from the user.

RadioGroup::RadioGroup(Control* parent) : Control(parent) { SetTabStop(true); }

void RadioGroup::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // Reset directly, so replacing the items does not raise OnClick, as going through SetItemIndex
  // could.
  itemIndex_ = -1;
  Changed(Property::Items);
}

void RadioGroup::AddItem(std::string_view text) {
  items_.emplace_back(text);
  Changed(Property::Items);
}

void RadioGroup::SetItemIndex(int index) {
  // With three items, 9 becomes 2 and -5 becomes -1. An empty list gives the range -1 to -1, so
  // the result is -1.
  index = std::clamp(index, -1, Count() - 1);
  if (index == itemIndex_) return;
  itemIndex_ = index;
  Changed(Property::ItemIndex);
  if (OnClick) OnClick(*this);
}

void RadioGroup::SetColumns(int v) {
  v = std::max(v, 1);
  if (v == columns_) return;
  columns_ = v;
  Changed(Property::Style);
}

void RadioGroup::UserSelect(int index) {
  if (!AcceptsInput() || index < 0 || index >= Count()) return;
  // Selecting the current button again raises nothing, as SetItemIndex returns early.
  Dispatch([&] { SetItemIndex(index); });
}

// --- ComboBox: silent from code; every pick of the user raises OnChange.

ComboBox::ComboBox(Control* parent) : Control(parent) { SetTabStop(true); }

void ComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  itemIndex_ = -1;
  Changed(Property::Items);
  // The caption holds the text of the old selection and has to go with it.
  SetCaption("");
}

void ComboBox::AddItem(std::string_view text) {
  items_.emplace_back(text);
  Changed(Property::Items);
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  if (index != itemIndex_) {
    itemIndex_ = index;
    Changed(Property::ItemIndex);
  }
  // Done even when the index is the same, so a caption set separately is replaced by the item's
  // text.
  SetCaption(Item(index));
}

void ComboBox::SetStyle(ui::ComboStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed(Property::Style);
}

void ComboBox::SetDropDownCount(int v) {
  v = std::max(v, 1);
  if (v == dropDownCount_) return;
  dropDownCount_ = v;
  Changed(Property::Style);
}

void ComboBox::UserSelect(int index) {
  if (!AcceptsInput() || index < 0 || index >= Count()) return;
  Dispatch([&] {
    // Index and caption are both up to date before OnChange runs.
    SetItemIndex(index);
    if (OnChange) OnChange(*this);
  });
}

}  // namespace ui
