/*
 * Models a top-level window: its client canvas, its life from creation to destruction, modal
 * running and the input that a window system reports. DoCreate attaches the peers, Show and Hide
 * switch visibility, and DoDestroy ends use of the form for good. The User methods check whether
 * input is accepted where it matters, update state such as the mouse capture, and call handlers
 * through the application. Modal running, Close and the modal result work together through
 * modalResult_ and closeAsked_.
 */
#include "ui/form.h"

#include <stdexcept>

#include "ui/application.h"
#include "ui/controls.h"

namespace ui {

Form::Form(Application& app) : Control(nullptr), app_(&app) {
  visible_ = false;
  client_.Canvas().SetSystemColours(&app.GetBackend().Colours());
  client_.Canvas().OnChanged = [this](const Rect& area) { InvalidateArea(area); };
  client_.Canvas().OnChangedParts = [this](std::span<const Rect> areas) { InvalidateAreas(areas); };
  app_->Register(this);
  // Comes after the canvas is set up, because it reaches BoundsChanged, which gives the canvas its
  // first size.
  SetBounds(0, 0, 320, 240);
}

Form::~Form() {
  // The base destructor detaches peers too, but by then client_ and the other members of Form are
  // gone.
  DetachPeers();
  app_->Unregister(this);
}

void Form::SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }

void Form::BoundsChanged() { ResizeClient(); }

void Form::ColourChanged() {
  // A new window colour repaints the background.
  ui::Canvas& c = client_.Canvas();
  ui::Brush keep = c.Brush;
  c.Brush = ui::Brush{Colour(), BrushStyle::Solid};
  c.FillRect(client_.Bounds());
  // The caller's brush is put back, so later drawing does not pick up the window colour.
  c.Brush = keep;
}

void Form::ResizeClient() {
  const int oldW = client_.Width(), oldH = client_.Height();
  if (oldW == Width() && oldH == Height()) return;
  client_.SetSize(Width(), Height());
  // What the resize uncovered shows the window colour, as the window system paints it.
  ui::Canvas& c = client_.Canvas();
  ui::Brush keep = c.Brush;
  c.Brush = ui::Brush{Colour(), BrushStyle::Solid};
  auto fill = c.OnChanged;
  c.OnChanged = nullptr;
  // Growing from 100 by 80 to 150 by 120 fills 100, 0, 150, 120 on the right and 0, 80, 100, 120
  // below. OnChanged is off meanwhile, so these fills do not call InvalidateArea through it.
  c.FillRect(Rect{oldW, 0, Width(), Height()});
  c.FillRect(Rect{0, oldH, std::min(oldW, Width()), Height()});
  c.OnChanged = fill;
  c.Brush = keep;
}

void Form::SetBorderStyle(ui::BorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  Changed(Property::Style);
}

void Form::SetBorderIcons(ui::BorderIcons v) {
  if (v == borderIcons_) return;
  borderIcons_ = v;
  Changed(Property::Style);
}

void Form::SetBorderWidth(int v) {
  v = std::max(v, 0);
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Changed(Property::Style);
}

void Form::SetPosition(FormPosition v) {
  if (v == position_) return;
  position_ = v;
  Changed(Property::Style);
}

void Form::SetIcon(int resourceId) {
  if (resourceId == icon_) return;
  icon_ = resourceId;
  Changed(Property::Style);
}

void Form::SetSkinned(bool v) {
  if (v == skinned_) return;
  skinned_ = v;
  Changed(Property::Style);
}

// Works once per form; UserMoved sets placed_ too, so a form the user has moved is not centred
// later.
void Form::Place() {
  if (placed_) return;
  placed_ = true;
  Rect area;
  switch (position_) {
    case FormPosition::ScreenCenter: area = app_->GetBackend().ScreenRect(); break;
    case FormPosition::DesktopCenter: area = app_->GetBackend().DesktopRect(); break;
    case FormPosition::MainFormCenter:
    case FormPosition::OwnerFormCenter: {
      Form* main = app_->MainForm();
      // The main form cannot be centred on itself, so it uses the screen, as does a form shown
      // when there is no main form.
      area = main && main != this ? main->BoundsRect() : app_->GetBackend().ScreenRect();
      break;
    }
    default: return;
  }
  // On a screen of 1000 by 800 at 0, 0, a form of 320 by 240 lands at 340, 280.
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2,
            Width(), Height());
}

void Form::Show() {
  if (visible_ || destroyed_) return;
  // Placed before the peer hears of the visibility, so the window appears at its final position.
  Place();
  visible_ = true;
  Changed(Property::Visible);
  if (OnShow) app_->Dispatch([this] { OnShow(*this); });
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (captured_) {
    captured_ = false;
    Changed(Property::Capture);
  }
  Changed(Property::Visible);
  if (OnHide) app_->Dispatch([this] { OnHide(*this); });
}

void Form::BringToFront() {
  if (visible_ && !destroyed_) Changed(Property::ZOrder);
}

// OnClose may change action, and caNone keeps the form open. A modal form is not hidden here: it
// gets a result, mrCancel if it had none, and ShowModal does the rest. Closing the main form ends
// the application, whether the action is to hide or to free.
void Form::Close() {
  CloseAction action = caHide;
  if (OnClose) app_->Dispatch([&] { OnClose(*this, action); });
  if (action == caNone) return;
  if (modal_) {
    // Tells ShowModal that OnClose has already been asked, so it is not raised twice.
    closeAsked_ = true;
    if (modalResult_ == mrNone) SetModalResult(mrCancel);
    return;
  }
  if (app_->MainForm() == this) {
    app_->Terminate();
    return;
  }
  switch (action) {
    case CloseAction::Hide: Hide(); break;
    case CloseAction::Free:
      Hide();
      app_->ReleaseForm(*this);
      break;
    default: break;
  }
}

void Form::SetModalResult(ui::ModalResult v) {
  if (v == modalResult_) return;
  modalResult_ = v;
  Changed(Property::ModalResult);
}

// Blocks by driving the event loop until there is a result or the form is hidden, destroyed or the
// application ends. A visible, already modal or destroyed form is refused with an exception.
ui::ModalResult Form::ShowModal() {
  if (visible_ || modal_) throw std::logic_error("Cannot make a visible window modal");
  if (destroyed_) throw std::logic_error("Cannot show a destroyed window");
  modal_ = true;
  closeAsked_ = false;
  modalResult_ = mrNone;
  app_->BeginModal(*this);
  // Undoes the modal state on each way out, exceptions included. The return value is read before
  // this runs, so an OnHide handler cannot change it.
  struct End {
    Form* f;
    ~End() {
      f->modal_ = false;
      f->closeAsked_ = false;
      f->Hide();
      f->app_->EndModal(*f);
    }
  } end{this};
  Show();
  for (;;) {
    bool done = app_->Loop().RunUntil(
        [this] { return modalResult_ != mrNone || !visible_ || destroyed_ || app_->Terminated(); });
    // Without a result there is nothing to ask OnClose about: the wait ran out, or the form or
    // application went away, and mrNone is returned.
    if (!done || modalResult_ == mrNone) break;
    if (!closeAsked_) {
      // A result from a button closes the form as Close does: OnClose may keep it open.
      CloseAction action = caHide;
      if (OnClose) app_->Dispatch([&] { OnClose(*this, action); });
      if (action == caNone) {
        // The refused result must be cleared, or RunUntil would return at once on the next round.
        SetModalResult(mrNone);
        continue;
      }
    }
    break;
  }
  return modalResult_;
}

// Counts, because modal forms can nest: with two of them the count is 2, and closing one leaves 1,
// still disabled. The peer hears only of the step between zero and more.
void Form::SetDisabledByModal(bool disabled) {
  const bool before = modalDisabled_ > 0;
  modalDisabled_ += disabled ? 1 : -1;
  if (modalDisabled_ < 0) modalDisabled_ = 0;
  if (before != (modalDisabled_ > 0)) {
    // The capture has to go now, since UserMouseUp returns early on a disabled form and would not
    // release it.
    if (captured_) {
      captured_ = false;
      Changed(Property::Capture);
    }
    Changed(Property::Enabled);
  }
}

void Form::UserMouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (!AcceptsInput()) return;
  if (ControlAt(x, y) != this) return;  // a child control's press, or outside the window
  if (button == mbLeft && !captured_) {
    // With the capture, later moves and the release reach this form even outside it or over a
    // child.
    captured_ = true;
    Changed(Property::Capture);
  }
  if (OnMouseDown) app_->Dispatch([&] { OnMouseDown(*this, button, shift, x, y); });
}

void Form::UserMouseMove(ShiftState shift, int x, int y) {
  if (!AcceptsInput()) return;
  if (!captured_ && ControlAt(x, y) != this) return;
  if (OnMouseMove) app_->Dispatch([&] { OnMouseMove(*this, shift, x, y); });
}

void Form::UserMouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (!AcceptsInput()) return;
  // Worked out before the capture is released, or a release outside the form would lose its
  // OnMouseUp.
  const bool mine = captured_ || ControlAt(x, y) == this;
  if (button == mbLeft && captured_) {
    captured_ = false;
    Changed(Property::Capture);
  }
  if (mine && OnMouseUp) app_->Dispatch([&] { OnMouseUp(*this, button, shift, x, y); });
}

void Form::UserCaptureLost() {
  if (!captured_) return;
  captured_ = false;
  Changed(Property::Capture);
}

// Searches depth first in child order and returns the first match that accepts input. A hidden
// control hides its whole subtree from the search.
Button* Form::FindButton(bool wantDefault, Control* from) const {
  for (Control* c : from->Children()) {
    if (!c->Visible()) continue;
    // On a hidden form no sheet is showing, so sheets are filtered only while the form is visible.
    if (c->Kind() == ControlKind::TabSheet && !c->Showing() && Visible()) continue;
    if (c->Kind() == ControlKind::Button) {
      auto* b = static_cast<Button*>(c);
      if ((wantDefault ? b->Default() : b->Cancel()) && b->AcceptsInput()) return b;
    }
    if (Button* b = FindButton(wantDefault, c)) return b;
  }
  return nullptr;
}

bool Form::UserPressEnter(Control* focused) {
  if (!AcceptsInput()) return false;
  Button* target = nullptr;
  // A focused button of this form takes Enter ahead of the default button.
  if (focused && focused->Kind() == ControlKind::Button && focused->OwnerForm() == this &&
      focused->AcceptsInput())
    target = static_cast<Button*>(focused);
  if (!target) target = FindButton(true, const_cast<Form*>(this));
  if (!target) return false;
  app_->Dispatch([&] { target->Click(); });
  return true;
}

bool Form::UserPressEscape() {
  if (!AcceptsInput()) return false;
  Button* target = FindButton(false, this);
  if (!target) return false;
  app_->Dispatch([&] { target->Click(); });
  return true;
}

void Form::UserClose() {
  if (!AcceptsInput()) return;
  app_->Dispatch([this] { Close(); });
}

// Collects exposed areas as one bounding rectangle, cut to the client area, until TakeExposed
// hands it over and starts afresh.
void Form::UserExposed(const Rect& area) {
  exposed_ = Union(exposed_, Intersect(area, client_.Bounds()));
}

Rect Form::TakeExposed() {
  const Rect area = exposed_;
  exposed_ = Rect{};
  return area;
}

void Form::UserMoved(int left, int top) {
  // Set even if the position is the same, so Place leaves the window alone from now on.
  placed_ = true;
  Rect r = BoundsRect();
  if (r.Left == left && r.Top == top) return;
  // The window is already there: the model follows without syncing back.
  MoveSilently(left, top);
}

HitTest Form::UserHitTest(int x, int y, HitTest inherited) {
  HitTest result = inherited;
  if (OnHitTest) app_->Dispatch([&] { OnHitTest(*this, x, y, result); });
  return result;
}

void Form::DoCreate() {
  if (created_) return;
  created_ = true;
  // Peers exist before OnCreate runs, so changes made by the handler reach them.
  AttachPeers(app_->GetBackend());
  if (OnCreate) app_->Dispatch([this] { OnCreate(*this); });
}

void Form::DoDestroy() {
  if (destroyed_) return;
  // Set first, so that during OnDestroy the form refuses input and Show does nothing. The peers
  // stay until the handler is done.
  destroyed_ = true;
  visible_ = false;
  captured_ = false;
  if (OnDestroy) app_->Dispatch([this] { OnDestroy(*this); });
  DetachPeers();
}

}  // namespace ui
