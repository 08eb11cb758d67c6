// The window of a form: its frame and title bar buttons from the border style, an exact client
// size, our own pixels blitted straight onto it, mouse input with capture, the non-client hit
// test, closing through the model, and the modal showing's owner.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>

#include "gdi.h"
#include "peer_makers.h"
#include "ui/application.h"
#include "ui/form.h"
#include "window_classes.h"
#include "window_peer.h"

namespace ui::win32 {
namespace {

ShiftState ShiftFromKeys(WPARAM keys) {
  ShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

class FormPeer final : public WindowPeer {
 public:
  FormPeer(Win32Backend& backend, Form& form) : WindowPeer(backend, form), form_(form) {
    classes::Use use;
    ourClass_ = true;
    DWORD ex = 0;
    DWORD style = Styles(ex);
    RECT r = Outer(style, ex);
    if (State().UseApplicationWindow)
      baseOwner_ = State().AppWindow.OwnerFor(Wide(form.App().Title()));
    CreateWindowExW(ex, classes::Name(classes::Form), CaptionText().c_str(), style, form.Left(),
                    form.Top(), r.right - r.left, r.bottom - r.top, baseOwner_, nullptr,
                    ModuleInstance(), this);
    if (baseOwner_ != nullptr && hwnd_ != nullptr) State().AppWindow.Owned(hwnd_);
    ApplyIcon();
  }
  ~FormPeer() override {
    if (baseOwner_ != nullptr) State().AppWindow.Forget(hwnd_);
  }

  void Invalidate(const Rect& area) override { InvalidateParts(std::span<const Rect>(&area, 1)); }

  void InvalidateParts(std::span<const Rect> areas) override {
    if (!hwnd_ || !IsWindowVisible(hwnd_) || IsIconic(hwnd_)) return;
    // What a handler painted reaches the screen at once, a blit of our pixels for each area,
    // through the window's own DC (the form class has one), kept from the first blit on: a
    // handler that draws at every tick of a timer then costs the blits alone.
    if (ownDc_ == nullptr && (GetClassLongPtrW(hwnd_, GCL_STYLE) & CS_OWNDC) != 0)
      ownDc_ = GetDC(hwnd_);
    std::optional<WindowDc> borrowed;
    if (ownDc_ == nullptr) borrowed.emplace(hwnd_);
    const HDC dc = ownDc_ != nullptr ? ownDc_ : borrowed->Get();
    for (const Rect& area : areas) BlitBitmap(dc, area.Left, area.Top, form_.ClientBitmap(), area);
  }

  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_NCCALCSIZE: {
        // The form's inner border lies outside the client area, like the frame.
        result = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp);
        int bw = form_.BorderWidth();
        RECT* r =
            wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
        if (bw > 0) InflateRect(r, -bw, -bw);
        return true;
      }
      case WM_NCPAINT:
        result = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp);
        PaintInnerBorder();
        return true;
      case WM_NCACTIVATE:
        result = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp);
        PaintInnerBorder();
        return true;
      case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(wp);
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(dc, &r, State().BrushFor(ColourOf(form_.Colour())));
        RECT erased;
        if (GetClipBox(dc, &erased) != ERROR) Exposed(erased);
        result = 1;
        return true;
      }
      case WM_PAINT: {
        // The system's own repaint shows the form's colour; whoever draws restores the rest,
        // told by the model which part that is.
        PaintDc dc(hwnd_);
        FillRect(dc.Get(), &dc.Dirty(), State().BrushFor(ColourOf(form_.Colour())));
        Exposed(dc.Dirty());
        result = 0;
        return true;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        form_.UserMouseDown(ButtonOf(msg), ShiftFromKeys(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        result = 0;
        return true;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        form_.UserMouseUp(ButtonOf(msg), ShiftFromKeys(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        result = 0;
        return true;
      case WM_MOUSEMOVE:
        form_.UserMouseMove(ShiftFromKeys(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        result = 0;
        return true;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lp) != hwnd_ && form_.MouseCaptured()) form_.UserCaptureLost();
        return false;
      case WM_NCHITTEST: {
        LRESULT inherited = CallWindowProcW(baseProc_, hwnd_, msg, wp, lp);
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(hwnd_, &pt);
        result = LRESULT(static_cast<int>(form_.UserHitTest(pt.x, pt.y, HitTest(int(inherited)))));
        return true;
      }
      case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT) {
          SetCursor(State().CursorFor(form_.Cursor() == crDefault ? crArrow : form_.Cursor()));
          result = TRUE;
          return true;
        }
        return false;
      case WM_CLOSE:
        // The model decides: hide, destroy later, keep, or end the program.
        form_.UserClose();
        result = 0;
        return true;
      case WM_MOVE:
        if (!IsIconic(hwnd_)) {
          RECT r;
          GetWindowRect(hwnd_, &r);
          form_.UserMoved(r.left, r.top);
        }
        return false;
      case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
          HWND f = GetFocus();
          if (f && IsChild(hwnd_, f)) lastFocus_ = f;
          return false;
        }
        if (!HIWORD(wp)) {
          HWND target = lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)
                            ? lastFocus_
                            : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
          SetFocus(target && IsWindowEnabled(target) ? target : hwnd_);
          result = 0;
          return true;
        }
        return false;
      case WM_SYSCOLORCHANGE:
        // System colour words resolve through this table: it follows the user's scheme.
        for (int i = 0; i < SystemColours::Count; ++i)
          State().SysColours.Entries[i] = Colour(GetSysColor(i));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return false;
      case WM_GETDLGCODE: return false;
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

  void Sync(Property what) override {
    if (!hwnd_) return;
    switch (what) {
      case Property::Bounds: ApplyFormBounds(); break;
      case Property::Visible: ApplyVisible(); break;
      case Property::Enabled: {
        const bool on = form_.Enabled() && !form_.DisabledByModal();
        EnableWindow(hwnd_, on);
        if (on && IsWindowVisible(hwnd_)) {
          HWND active = GetActiveWindow();
          // Back from a modal showing: the window that owned it takes the focus again.
          if (!active || !IsWindowVisible(active) || !IsWindowEnabled(active))
            SetActiveWindow(hwnd_);
        }
        break;
      }
      case Property::Caption: SetWindowTextW(hwnd_, CaptionText().c_str()); break;
      case Property::Colour: InvalidateRect(hwnd_, nullptr, TRUE); break;
      case Property::Style: ApplyStyle(); break;
      case Property::ZOrder:
        if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
        SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(hwnd_);
        break;
      case Property::Capture:
        if (form_.MouseCaptured()) {
          if (GetCapture() != hwnd_) SetCapture(hwnd_);
        } else if (GetCapture() == hwnd_) {
          ReleaseCapture();
        }
        break;
      case Property::Cursor: {
        POINT pt;
        GetCursorPos(&pt);
        if (WindowFromPoint(pt) == hwnd_ || GetCapture() == hwnd_)
          SetCursor(State().CursorFor(form_.Cursor() == crDefault ? crArrow : form_.Cursor()));
        break;
      }
      default: break;
    }
  }

 private:
  static MouseButton ButtonOf(UINT msg) {
    switch (msg) {
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: return mbRight;
      case WM_MBUTTONDOWN:
      case WM_MBUTTONUP: return mbMiddle;
      default: return mbLeft;
    }
  }

  DWORD Styles(DWORD& ex) const {
    DWORD style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    ex = WS_EX_CONTROLPARENT;
    const BorderIcons icons = form_.BorderIcons();
    DWORD buttons = 0;
    if (icons & biSystemMenu) {
      buttons |= WS_SYSMENU;
      if (icons & biMinimize) buttons |= WS_MINIMIZEBOX;
      if (icons & biMaximize) buttons |= WS_MAXIMIZEBOX;
    }
    switch (form_.BorderStyle()) {
      case BorderStyle::None: style |= WS_POPUP; break;
      case BorderStyle::Single: style |= WS_CAPTION | buttons; break;
      case BorderStyle::Sizeable: style |= WS_CAPTION | WS_THICKFRAME | buttons; break;
      case BorderStyle::Dialog:
        style |= WS_POPUP | WS_CAPTION | (buttons & WS_SYSMENU);
        ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
      case BorderStyle::ToolWindow:
        style |= WS_CAPTION | (buttons & WS_SYSMENU);
        ex |= WS_EX_TOOLWINDOW;
        break;
      case BorderStyle::SizeToolWin:
        style |= WS_CAPTION | WS_THICKFRAME | (buttons & WS_SYSMENU);
        ex |= WS_EX_TOOLWINDOW;
        break;
    }
    return style;
  }

  // The window rectangle that gives the model's client size (plus the inner border).
  RECT Outer(DWORD style, DWORD ex) const {
    const int bw = form_.BorderWidth();
    RECT r{0, 0, form_.ClientWidth() + 2 * bw, form_.ClientHeight() + 2 * bw};
    AdjustWindowRectEx(&r, style & ~WS_VISIBLE, FALSE, ex);
    return r;
  }

  RECT CurrentOuter() const {
    return Outer(DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                 DWORD(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  }

  void ApplyFormBounds() {
    RECT r = CurrentOuter();
    SetWindowPos(hwnd_, nullptr, form_.Left(), form_.Top(), r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void ApplyStyle() {
    DWORD ex = 0;
    DWORD style = Styles(ex);
    DWORD keep =
        DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE)) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, LONG_PTR(style | keep));
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, LONG_PTR(ex));
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ApplyFormBounds();
    ApplyIcon();
  }

  void ApplyIcon() {
    if (form_.Icon() == 0) return;
    HICON icon = LoadIconW(ModuleInstance(), MAKEINTRESOURCEW(form_.Icon()));
    if (!icon) icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(form_.Icon()));
    if (icon) {
      SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
  }

  void Exposed(const RECT& r) {
    form_.UserExposed(Rect{int(r.left), int(r.top), int(r.right), int(r.bottom)});
  }

  void PaintInnerBorder() {
    const int bw = form_.BorderWidth();
    if (bw <= 0) return;
    RECT wr, cr;
    GetWindowRect(hwnd_, &wr);
    GetClientRect(hwnd_, &cr);
    POINT o{0, 0};
    ClientToScreen(hwnd_, &o);
    RECT inner{o.x - wr.left, o.y - wr.top, o.x - wr.left + cr.right, o.y - wr.top + cr.bottom};
    RECT outer = inner;
    InflateRect(&outer, bw, bw);
    WindowDc dc(hwnd_, WindowDc::Whole);
    // The clipping goes again afterwards: the DC may be the window's own, which keeps it.
    const int saved = SaveDC(dc.Get());
    ExcludeClipRect(dc.Get(), inner.left, inner.top, inner.right, inner.bottom);
    FillRect(dc.Get(), &outer, State().BrushFor(ColourOf(form_.Colour())));
    RestoreDC(dc.Get(), saved);
  }

  HWND OwnerWindow() const {
    HWND active = GetActiveWindow();
    Application& app = form_.App();
    for (Form* f : app.Forms())
      if (f != &form_ && WindowOf(*f) == active && active) return active;
    for (Form* f : app.Forms())
      if (f != &form_ && f->Visible() && WindowOf(*f)) return WindowOf(*f);
    return nullptr;
  }

  void ApplyVisible() {
    if (!form_.Visible()) {
      ShowWindow(hwnd_, SW_HIDE);
      if (ownedForModal_) {
        // Owned windows go with their owner: a hidden dialog must not.
        ownedForModal_ = false;
        SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(baseOwner_));
      }
      return;
    }
    if (form_.Modal()) {
      // Owned by the window it was opened over, so it stays above it.
      HWND owner = OwnerWindow();
      ownedForModal_ = owner != nullptr;
      if (owner == nullptr) owner = baseOwner_;
      SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    }
    if (!shownOnce_) {
      shownOnce_ = true;
      ApplyTabOrder(form_);
      Centre();
    }
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
  }

  // Tab moves through sibling windows in their z-order, so each container's children are
  // stacked by their tab order (creation order breaks ties, as it does for the defaults).
  static void ApplyTabOrder(Control& parent) {
    std::vector<Control*> kids(parent.Children().begin(), parent.Children().end());
    std::stable_sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
      return a->TabOrder() < b->TabOrder();
    });
    HWND after = HWND_TOP;
    for (Control* c : kids) {
      HWND h = WindowOf(*c);
      if (h == nullptr || GetParent(h) == nullptr) continue;
      SetWindowPos(h, after, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
      after = h;
    }
    for (Control* c : kids) ApplyTabOrder(*c);
  }

  // The model centres the client size; the window with its frame is centred instead.
  void Centre() {
    Rect area;
    switch (form_.Position()) {
      case FormPosition::ScreenCenter: area = Backend().ScreenRect(); break;
      case FormPosition::DesktopCenter: area = Backend().DesktopRect(); break;
      default: return;
    }
    RECT r = CurrentOuter();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int left = area.Left + (area.Width() - w) / 2, top = area.Top + (area.Height() - h) / 2;
    SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    form_.UserMoved(left, top);
  }

  Form& form_;
  HWND lastFocus_ = nullptr;
  HDC ownDc_ = nullptr;  // the window's own DC, once a blit has asked for it
  bool shownOnce_ = false;
  bool ownedForModal_ = false;
  // The application window of a program, or none.
  HWND baseOwner_ = nullptr;
};

}  // namespace

std::unique_ptr<ui::Peer> MakeFormPeer(Win32Backend& backend, Control& control) {
  return MakePeer<FormPeer, Form>(backend, control);
}

}  // namespace ui::win32
