/*
 * Holds the tree of controls and keeps the model and its optional peers in step. Setters store a
 * new value and pass a property name through Changed to the peer, if there is one. Layout, fonts,
 * visibility and input checks follow the parent and child links, while bounds are relative to the
 * parent. Parents do not own their children: a destroyed control unlinks itself on both sides.
 */
#include "ui/control.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace ui {

Control::Control(Control* parent) : parent_(parent) {
  if (parent_) {
    // Read before AddChild, so the first child gets 0 and the third gets 2.
    tabOrder_ = int(parent_->children_.size());
    parent_->AddChild(this);
  }
}

Control::~Control() {
  // DetachPeers walks children_, so it has to run before the list is cleared. The children live on
  // as roots without a parent.
  DetachPeers();
  for (Control* child : children_) child->parent_ = nullptr;
  children_.clear();
  if (parent_) parent_->RemoveChild(this);
}

void Control::AddChild(Control* child) {
  children_.push_back(child);
  ChildrenChanged();
}

void Control::RemoveChild(Control* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  ChildrenChanged();
}

// Climbs to the root, which counts only if it is a Form; a tree not yet under a form gives null.
Form* Control::OwnerForm() const {
  const Control* c = this;
  while (c->parent_) c = c->parent_;
  if (c->Kind() != ControlKind::Form) return nullptr;
  return static_cast<Form*>(const_cast<Control*>(c));
}

Application* Control::GetApplication() const {
  Form* f = OwnerForm();
  return f ? &f->App() : nullptr;
}

void Control::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void Control::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void Control::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void Control::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

// Negative sizes become 0. bounds_ is stored before any notification, so the peer, BoundsChanged
// and Realign read the new values. Children are laid out again only on a change of size, as a mere
// move leaves their relative places alone. An aligned control also has its parent lay out again,
// which may override the bounds just asked for.
void Control::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  Rect r{left, top, left + width, top + height};
  if (r == bounds_) return;
  const bool resized = r.Width() != bounds_.Width() || r.Height() != bounds_.Height();
  bounds_ = r;
  Changed(Property::Bounds);
  BoundsChanged();
  if (resized) Realign();
  if (align_ != Align::None && parent_) parent_->Realign();
}

Point Control::FormOrigin() const {
  Point p;
  // The root's own position is left out. A button at 5, 6 in a panel at 10, 20 on a form gives 15,
  // 26.
  for (const Control* c = this; c->parent_; c = c->parent_) {
    p.X += c->Left();
    p.Y += c->Top();
  }
  return p;
}

void Control::SetAlign(ui::Align align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->Realign();
}

// Docks the visible children in five passes, each taking its strip from what is left of the client
// area. With 100 by 80, a top child 20 high gets 0, 0, 100, 20, a left child 30 wide gets 0, 20,
// 30, 80, and a client child gets the rest, 30, 20, 100, 80. Within a pass the order of children_
// decides who sits nearer the edge.
void Control::Realign() {
  Rect area{0, 0, ClientWidth(), ClientHeight()};
  auto place = [](Control* c, const Rect& r) {
    Rect n{r.Left, r.Top, r.Left + std::max(r.Width(), 0), r.Top + std::max(r.Height(), 0)};
    if (n == c->bounds_) return;
    const bool resized = n.Width() != c->Width() || n.Height() != c->Height();
    // Written directly, because SetBounds on an aligned child would call this parent's Realign
    // again in the middle of the passes.
    c->bounds_ = n;
    c->Changed(Property::Bounds);
    c->BoundsChanged();
    if (resized) c->Realign();
  };
  for (ui::Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (Control* c : children_) {
      if (c->align_ != pass || !c->visible_) continue;
      switch (pass) {
        case Align::Top:
          place(c, Rect{area.Left, area.Top, area.Right, area.Top + c->Height()});
          area.Top += c->Height();
          break;
        case Align::Bottom:
          place(c, Rect{area.Left, area.Bottom - c->Height(), area.Right, area.Bottom});
          area.Bottom -= c->Height();
          break;
        case Align::Left:
          place(c, Rect{area.Left, area.Top, area.Left + c->Width(), area.Bottom});
          area.Left += c->Width();
          break;
        case Align::Right:
          place(c, Rect{area.Right - c->Width(), area.Top, area.Right, area.Bottom});
          area.Right -= c->Width();
          break;
        case Align::Client: place(c, area); break;
        case Align::None: break;
      }
    }
  }
}

void Control::SetVisible(bool visible) {
  // A form has its own way in and out: Show and Hide also place it, drop the mouse capture and
  // raise events.
  if (Kind() == ControlKind::Form) {
    Form* f = static_cast<Form*>(this);
    visible ? f->Show() : f->Hide();
    return;
  }
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Property::Visible);
  if (align_ != Align::None && parent_) parent_->Realign();
}

bool Control::Showing() const {
  if (!visible_) return false;
  return parent_ ? parent_->Showing() : true;
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(Property::Enabled);
}

// One disabled ancestor is enough to refuse input, as is a form that is blocked by a modal one or
// destroyed.
bool Control::AcceptsInput() const {
  for (const Control* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  Form* f = OwnerForm();
  return !(f && (f->DisabledByModal() || f->Destroyed()));
}

void Control::SetCaption(std::string_view caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed(Property::Caption);
}

const ui::Font& Control::Font() const {
  if (parentFont_ && parent_) return parent_->Font();
  return font_;
}

void Control::SetFont(const ui::Font& font) {
  // Setting an equal font still goes through while the parent's font is in use, because it ends
  // the inheritance.
  if (!parentFont_ && font == font_) return;
  font_ = font;
  parentFont_ = false;
  FontChanged();
}

void Control::SetFontName(std::string_view name) {
  // Starts from the font in effect, perhaps inherited, so the other attributes stay as they look
  // now. The setters below do the same.
  ui::Font f = Font();
  f.Name = name;
  SetFont(f);
}

void Control::SetFontHeight(int pixels) {
  ui::Font f = Font();
  f.Height = pixels;
  SetFont(f);
}

void Control::SetFontBold(bool bold) {
  ui::Font f = Font();
  f.Bold = bold;
  SetFont(f);
}

void Control::SetFontColour(ui::Colour colour) {
  ui::Font f = Font();
  f.Colour = colour;
  SetFont(f);
}

void Control::SetParentFont(bool value) {
  if (value == parentFont_) return;
  // The inherited font must be copied while parentFont_ is still true; afterwards Font would
  // return the old font_.
  if (!value) font_ = Font();
  parentFont_ = value;
  FontChanged();
}

void Control::FontChanged() {
  Changed(Property::Font);
  // Children with a font of their own stop the walk, and their subtrees are not told.
  for (Control* c : children_)
    if (c->parentFont_) c->FontChanged();
}

void Control::SetColour(ui::Colour colour) {
  if (colour == colour_) return;
  colour_ = colour;
  Changed(Property::Colour);
  ColourChanged();
}

void Control::SetCursor(ui::Cursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed(Property::Cursor);
}

void Control::SetTabOrder(int order) {
  if (order == tabOrder_) return;
  tabOrder_ = order;
  Changed(Property::Style);
}

void Control::SetTabStop(bool value) {
  if (value == tabStop_) return;
  tabStop_ = value;
  Changed(Property::Style);
}

Control* Control::ControlAt(int x, int y) {
  if (!Rect{0, 0, Width(), Height()}.Contains(x, y)) return nullptr;
  // Later children lie on top, so they are asked first. x and y are relative to this control and
  // are shifted by the child's corner on the way down. Disabled controls are hit too.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Control* c = *it;
    if (!c->visible_) continue;
    if (c->Kind() == ControlKind::TabSheet) {
      auto* sheet = static_cast<const TabSheet*>(c);
      if (!sheet->Owner() || sheet->Owner()->ActivePage() != sheet) continue;
    }
    if (c->bounds_.Contains(x, y)) {
      Control* hit = c->ControlAt(x - c->Left(), y - c->Top());
      if (hit) return hit;
    }
  }
  return this;
}

// Parents get their peer before their children. Peers that exist are kept, so a second call only
// fills the gaps.
void Control::AttachPeers(Backend& backend) {
  if (!peer_) peer_ = backend.CreatePeer(*this);
  for (Control* c : children_) c->AttachPeers(backend);
}

void Control::DetachPeers() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->DetachPeers();
  peer_.reset();
}

void Control::Changed(Property what) {
  if (peer_) peer_->Sync(what);
}

void Control::InvalidateArea(const Rect& area) {
  if (peer_ && !area.IsEmpty()) peer_->Invalidate(area);
}

void Control::InvalidateAreas(std::span<const Rect> areas) {
  if (peer_ && !areas.empty()) peer_->InvalidateParts(areas);
}

// Callers pass lambdas that capture their locals by reference, so fn has to finish before this
// returns.
void Control::Dispatch(const std::function<void()>& fn) {
  if (Application* app = GetApplication()) {
    app->Dispatch(fn);
  } else {
    fn();
  }
}

}  // namespace ui
