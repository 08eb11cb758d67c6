/*
 * Ties a native window to its control: the window carries a property pointing at its peer, which
 * the shared window procedure looks up for each message. Create makes the window and, for a system
 * class, puts that procedure in front of the original, which is kept as the base. Notifications go
 * first to the peer of the child concerned, then to OnMessage, then to the base procedure. Model
 * changes travel the other way through Sync, which does nothing without a window. DestroyHandle
 * detaches the peer first, so the destruction's own messages do not call its hooks.
 */
#include "window_peer.h"

#include "gdi.h"
#include "ui/form.h"
#include "window_classes.h"

namespace ui::win32 {

HWND WindowOf(const Control& control) {
  auto* p = dynamic_cast<WindowPeer*>(control.Peer());
  return p ? p->Handle() : nullptr;
}

namespace {
// The name contains the module's own class name, so two modules holding this code do not read each
// other's peer pointers off a window.
const wchar_t* PeerProp() {
  static const std::wstring name = classes::Name(classes::Control) + std::wstring(L".Peer");
  return name.c_str();
}
const wchar_t* BaseProcProp() {
  static const std::wstring name = classes::Name(classes::Control) + std::wstring(L".Base");
  return name.c_str();
}
}  // namespace

WindowPeer::WindowPeer(Win32Backend& backend, Control& control)
    : backend_(&backend), control_(&control) {}

WindowPeer::~WindowPeer() { DestroyHandle(); }

void WindowPeer::DestroyHandle() {
  if (!hwnd_) return;
  HWND h = hwnd_;
  // Cleared first, so a nested call returns at once and Sync and Invalidate do nothing during the
  // teardown.
  hwnd_ = nullptr;
  // From here on the window's messages reach only the class's own procedure.
  RemovePropW(h, PeerProp());
  if (!ourClass_ && baseProc_) {
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProc_));
    RemovePropW(h, BaseProcProp());
  }
  if (GetCapture() == h) ReleaseCapture();
  DestroyWindow(h);
  // WM_NCDESTROY has been handled by the time DestroyWindow returns, so the count is already
  // lowered and the last window can take the classes with it.
  classes::Collect();
}

WindowPeer* WindowPeer::FromWindow(HWND hwnd) {
  return hwnd ? static_cast<WindowPeer*>(GetPropW(hwnd, PeerProp())) : nullptr;
}

HWND WindowPeer::ParentWindow() const {
  Control* parent = Model().Parent();
  return parent ? WindowOf(*parent) : nullptr;
}

void WindowPeer::Create(const wchar_t* systemClass, DWORD style, DWORD exStyle) {
  // Held until the function returns, so a Collect on another thread cannot unregister the control
  // class before the new window is counted.
  classes::Use use;
  ourClass_ = systemClass == nullptr;
  Rect b = WindowBounds();
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (WindowVisible()) style |= WS_VISIBLE;
  if (!Model().Enabled()) style |= WS_DISABLED;
  // For our class, hwnd_ is already set during this call, in WM_NCCREATE, from the pointer passed
  // last. A system class runs its own procedure here, so its peer is attached below and does not
  // see the creation messages.
  hwnd_ = CreateWindowExW(exStyle, ourClass_ ? classes::Name(classes::Control) : systemClass,
                          CaptionText().c_str(), style, b.Left, b.Top, b.Width(), b.Height(),
                          ParentWindow(), nullptr, ModuleInstance(), this);
  if (!hwnd_) return;
  SetPropW(hwnd_, PeerProp(), this);
  if (!ourClass_) {
    baseProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowPeer::Proc)));
    SetPropW(hwnd_, BaseProcProp(), reinterpret_cast<HANDLE>(baseProc_));
  } else {
    baseProc_ = DefWindowProcW;
  }
  ApplyFont();
}

LRESULT CALLBACK WindowPeer::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowPeer* self = FromWindow(hwnd);
  if (msg == WM_NCCREATE) {
    // Our own classes only: system classes are subclassed after they exist.
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* p = static_cast<WindowPeer*>(cs->lpCreateParams);
    if (!self && p) {
      p->hwnd_ = hwnd;
      SetPropW(hwnd, PeerProp(), p);
      self = p;
      self->baseProc_ = DefWindowProcW;
    }
    classes::WindowMade();
  }
  // Read before WM_NCDESTROY removes the property. With neither a peer nor a stored procedure, as
  // after DestroyHandle has detached a window of our class, DefWindowProcW serves.
  WNDPROC base = self ? self->baseProc_ : reinterpret_cast<WNDPROC>(GetPropW(hwnd, BaseProcProp()));
  if (!base) base = DefWindowProcW;
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, PeerProp());
    RemovePropW(hwnd, BaseProcProp());
    // DefWindowProcW as the base marks a window of our own class. A subclassed one was not
    // counted, because its WM_NCCREATE came before the subclassing.
    if (base == DefWindowProcW) classes::WindowGone();
    // Destroying a parent destroys its child windows too. With the handle cleared here, a later
    // DestroyHandle on such a child's peer returns at once.
    if (self) self->hwnd_ = nullptr;
    return CallWindowProcW(base, hwnd, msg, wp, lp);
  }
  if (self) {
    // Notifications that controls send their parent go back to the control's own peer.
    switch (msg) {
      case WM_COMMAND:
        // lp is zero for menu and accelerator commands, which have no sender window. Otherwise a
        // wp of 0x03000064 means code 0x300 from id 100.
        if (lp) {
          HWND child = reinterpret_cast<HWND>(lp);
          if (WindowPeer* c = FromWindow(child)) {
            if (c->OnCommand(HIWORD(wp))) return 0;
          } else if (self->OnChildCommand(child, LOWORD(wp), HIWORD(wp))) {
            return 0;
          }
        }
        break;
      case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (WindowPeer* c = hdr ? FromWindow(hdr->hwndFrom) : nullptr) {
          LRESULT r = 0;
          if (c->OnNotify(hdr, r)) return r;
        }
        break;
      }
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (lp) {
          if (WindowPeer* c = FromWindow(reinterpret_cast<HWND>(lp)))
            if (c->OnScroll(msg, wp)) return 0;
        }
        break;
      case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (WindowPeer* c = di ? FromWindow(di->hwndItem) : nullptr)
          if (c->OnDrawItem(di)) return TRUE;
        break;
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX: {
        HWND child = reinterpret_cast<HWND>(lp);
        WindowPeer* c = FromWindow(child);
        // A radio group's own buttons take the group's colours.
        if (!c && GetParent(child) == hwnd) c = self;
        if (c) {
          if (HBRUSH b = c->OnCtlColor(reinterpret_cast<HDC>(wp)))
            return reinterpret_cast<LRESULT>(b);
        }
        break;
      }
      default: break;
    }
    LRESULT result = 0;
    if (self->OnMessage(msg, wp, lp, result)) return result;
  }
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

bool WindowPeer::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_SETCURSOR:
      // Child windows pass WM_SETCURSOR up to their parent, so wp is compared with this window to
      // keep its cursor from showing over them.
      if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT &&
          Model().Cursor() != crDefault) {
        SetCursor(State().CursorFor(Model().Cursor()));
        result = TRUE;
        return true;
      }
      return false;
    case WM_KEYDOWN:
      if (HandleDialogKey(wp)) {
        result = 0;
        return true;
      }
      return false;
    case WM_CHAR:
      // The Enter and Esc that a button answered make no beep afterwards.
      if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB) {
        result = 0;
        return true;
      }
      return false;
    case WM_GETDLGCODE:
      result = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp) | DLGC_WANTALLKEYS;
      return true;
    case WM_GETFONT:
      // DefWindowProcW keeps no font, so our class answers from the model, while system controls
      // remember what WM_SETFONT gave them.
      if (!ourClass_) return false;
      result = reinterpret_cast<LRESULT>(CurrentFont());
      return true;
    default: return false;
  }
}

bool WindowPeer::HandleDialogKey(WPARAM key) {
  Form* form = Model().OwnerForm();
  if (!form) return false;
  if (key == VK_RETURN) return form->UserPressEnter(&Model());
  if (key == VK_ESCAPE) return form->UserPressEscape();
  if (key == VK_TAB) {
    HWND top = WindowOf(*form);
    if (!top) return false;
    // GetKeyState is negative while Shift is down, which turns the search backwards. If this is
    // the only tab stop, the focus stays but the key still counts as handled.
    HWND next = GetNextDlgTabItem(top, hwnd_, GetKeyState(VK_SHIFT) < 0);
    if (next && next != hwnd_) SetFocus(next);
    return next != nullptr;
  }
  return false;
}

void WindowPeer::Sync(Property what) {
  if (!hwnd_) return;
  switch (what) {
    case Property::Bounds: ApplyBounds(); break;
    case Property::Visible: ShowWindow(hwnd_, WindowVisible() ? SW_SHOWNA : SW_HIDE); break;
    case Property::Enabled: EnableWindow(hwnd_, Model().Enabled()); break;
    case Property::Caption:
      SetWindowTextW(hwnd_, CaptionText().c_str());
      if (ourClass_) InvalidateRect(hwnd_, nullptr, TRUE);
      break;
    case Property::Font: ApplyFont(); break;
    case Property::Colour: InvalidateRect(hwnd_, nullptr, TRUE); break;
    case Property::Cursor: {
      // WM_SETCURSOR comes with mouse movement, so for a pointer resting on this window the new
      // cursor is set at once here.
      POINT pt;
      GetCursorPos(&pt);
      if (WindowFromPoint(pt) == hwnd_ && Model().Cursor() != crDefault)
        SetCursor(State().CursorFor(Model().Cursor()));
      break;
    }
    default: break;
  }
  SyncMore(what);
}

void WindowPeer::Invalidate(const Rect& area) {
  if (!hwnd_) return;
  RECT r{area.Left, area.Top, area.Right, area.Bottom};
  InvalidateRect(hwnd_, &r, FALSE);
}

void WindowPeer::ApplyBounds() {
  Rect b = WindowBounds();
  SetWindowPos(hwnd_, nullptr, b.Left, b.Top, b.Width(), b.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT WindowPeer::CurrentFont() const { return State().FontFor(Model().Font()); }

void WindowPeer::ApplyFont() {
  if (!hwnd_) return;
  // The window borrows the font handle without owning it, so the font must stay alive while the
  // window uses it.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), TRUE);
  if (ourClass_) InvalidateRect(hwnd_, nullptr, TRUE);
}

HBRUSH WindowPeer::OnCtlColor(HDC dc) {
  COLORREF back = ColourOf(Model().Colour());
  SetTextColor(dc, ColourOf(Model().Font().Colour));
  SetBkColor(dc, back);
  return State().BrushFor(back);
}

COLORREF WindowPeer::ParentColour() const {
  Control* p = Model().Parent();
  return ColourOf(p ? p->Colour() : Model().Colour());
}

void WindowPeer::PaintParentBackground(HDC dc, const RECT& r) const {
  Control* p = Model().Parent();
  if (p && p->Kind() == ControlKind::Form) {
    // Over the form, its own pixels show through.
    const Bitmap& pixels = static_cast<Form*>(p)->ClientBitmap();
    FillRect(dc, &r, State().BrushFor(ParentColour()));
    // r is in the control's coordinates, the bitmap in the form's: for a control at 20, 30, an r
    // of 0, 0, 50, 10 gives the area 20, 30, 70, 40.
    Point o{Model().Left(), Model().Top()};
    Rect area{o.X + r.left, o.Y + r.top, o.X + r.right, o.Y + r.bottom};
    BlitBitmap(dc, r.left, r.top, pixels, area);
    return;
  }
  FillRect(dc, &r, State().BrushFor(ParentColour()));
}

}  // namespace ui::win32
