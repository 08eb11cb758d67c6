/*
 * Stores the look of simple containers and switches between the sheets of a page control. The
 * plain setters follow one path: limit the value where needed, return if nothing changed, store
 * it, then report it through Changed. A page control keeps plain pointers to its sheets in tab
 * order, one active sheet and one display rectangle that the sheets share. Sheets enter and leave
 * that list from their own constructor and destructor, so tab order is construction order.
 */
#include <algorithm>

#include "ui/controls.h"

namespace ui {

Panel::Panel(Control* parent) : Control(parent) {}

void Panel::SetBevelOuter(BevelCut v) {
  if (v == bevelOuter_) return;
  bevelOuter_ = v;
  Changed(Property::Style);
}

void Panel::SetBevelInner(BevelCut v) {
  if (v == bevelInner_) return;
  bevelInner_ = v;
  Changed(Property::Style);
}

void Panel::SetBevelWidth(int v) {
  // The limit comes before the comparison, so asking for 0 when the width is already 1 counts as
  // no change.
  v = std::max(v, 1);
  if (v == bevelWidth_) return;
  bevelWidth_ = v;
  Changed(Property::Style);
}

void Panel::SetBorderWidth(int v) {
  v = std::max(v, 0);
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Changed(Property::Style);
}

void Panel::SetBorderStyle(ui::BorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  Changed(Property::Style);
}

void Panel::SetShowCaption(bool v) {
  if (v == showCaption_) return;
  showCaption_ = v;
  Changed(Property::Style);
}

Bevel::Bevel(Control* parent) : Control(parent) {}

void Bevel::SetShape(BevelShape v) {
  if (v == shape_) return;
  shape_ = v;
  Changed(Property::Style);
}

void Bevel::SetStyle(BevelStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed(Property::Style);
}

GroupBox::GroupBox(Control* parent) : Control(parent) {}

PageControl::PageControl(Control* parent) : Control(parent) {}

TabSheet* PageControl::Page(int index) const {
  if (index < 0 || index >= int(pages_.size())) return nullptr;
  return pages_[std::size_t(index)];
}

// Null is allowed and leaves no page active; a sheet of another page control is refused. active_
// is replaced before the two sheets are told, so TabSheet::Showing already gives the new answer
// when their peers sync.
void PageControl::SetActivePage(TabSheet* page) {
  if (page && page->pageControl_ != this) return;
  if (page == active_) return;
  TabSheet* old = active_;
  active_ = page;
  Changed(Property::ItemIndex);
  if (old) old->Changed(Property::Visible);
  if (page) page->Changed(Property::Visible);
}

int PageControl::ActivePageIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), active_);
  return it == pages_.end() ? -1 : int(it - pages_.begin());
}

// An index out of range turns into null in Page and so clears the active page.
void PageControl::SetActivePageIndex(int index) { SetActivePage(Page(index)); }

void PageControl::SetMultiLine(bool v) {
  if (v == multiLine_) return;
  multiLine_ = v;
  Changed(Property::Style);
}

void PageControl::SetDisplayRect(const Rect& r) {
  // Set even when the rectangle is the same, because from here on BoundsChanged must stop deriving
  // its own.
  displayRectSet_ = true;
  if (r == displayRect_) return;
  displayRect_ = r;
  LayoutPages();
}

void PageControl::BoundsChanged() {
  // A control of 200 by 150 gives 4, 24, 196, 146, so pages of 192 by 122. The lower limits keep
  // the right and bottom edges from passing the left and top in a tiny control.
  if (!displayRectSet_) {
    // One row of tabs above, a thin frame around.
    displayRect_ = Rect{4, 24, std::max(4, Width() - 4), std::max(24, Height() - 4)};
  }
  LayoutPages();
}

void PageControl::LayoutPages() {
  for (TabSheet* p : pages_)
    p->SetBounds(displayRect_.Left, displayRect_.Top, displayRect_.Width(), displayRect_.Height());
}

void PageControl::AddPage(TabSheet* page) {
  pages_.push_back(page);
  page->SetBounds(displayRect_.Left, displayRect_.Top, displayRect_.Width(), displayRect_.Height());
  Changed(Property::Items);
  if (!active_) SetActivePage(page);
}

void PageControl::RemovePage(TabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  int index = int(it - pages_.begin());
  pages_.erase(it);
  if (active_ == page) {
    active_ = nullptr;
    // The page that moves into the freed place becomes active, or the last one if none does. With
    // A, B, C, removing active B at 1 picks C; removing active C at 2 picks B, as min(2, 1) is 1.
    if (!pages_.empty()) active_ = pages_[std::size_t(std::min(index, int(pages_.size()) - 1))];
    Changed(Property::ItemIndex);
  }
  Changed(Property::Items);
}

void PageControl::UserSelectPage(int index) {
  if (!AcceptsInput()) return;
  TabSheet* page = Page(index);
  if (!page || page == active_) return;
  Dispatch([&] {
    SetActivePage(page);
    if (OnChange) OnChange(*this);
  });
}

// pageControl_ must be set before AddPage runs, since SetActivePage refuses a sheet whose
// pageControl_ is not the caller.
TabSheet::TabSheet(PageControl* pageControl) : Control(pageControl), pageControl_(pageControl) {
  if (pageControl_) pageControl_->AddPage(this);
}

TabSheet::~TabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

int TabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : int(it - pages.begin());
}

bool TabSheet::Showing() const {
  if (!Visible() || !pageControl_ || pageControl_->ActivePage() != this) return false;
  return pageControl_->Showing();
}

}  // namespace ui
