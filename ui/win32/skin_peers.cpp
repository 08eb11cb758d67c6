// The companion's skinned controls, drawn in a look of our own: shades of the window's colour,
// a framed panel, a vertical slider with a groove, ticks and a thumb, and a check box.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>

#include "click_tracker.h"
#include "gdi.h"
#include "peer_makers.h"
#include "ui/skin.h"
#include "window_peer.h"

namespace ui::win32 {
namespace {

// Scales each channel towards black with truncating integer maths: 192 at 55 percent is 105. The
// clamp keeps a percentage above 100 from overflowing a channel.
COLORREF Shade(COLORREF c, int percent) {
  auto f = [&](int v) { return std::clamp(v * percent / 100, 0, 255); };
  return RGB(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c)));
}
// Closes the given share of each channel's distance to 255, so 192 at 25 percent becomes 192 + 15
// = 207.
COLORREF Tint(COLORREF c, int percent) {  // towards white
  auto f = [&](int v) { return std::clamp(v + (255 - v) * percent / 100, 0, 255); };
  return RGB(f(GetRValue(c)), f(GetGValue(c)), f(GetBValue(c)));
}

// The face of a skinned panel: a little lighter than what it lies on.
COLORREF PanelFace(COLORREF under) { return Tint(under, 25); }

// Paints what a skinned control lies on and answers its colour: a skinned panel's face, or its
// parent's own look.
class SkinPeerBase : public WindowPeer {
 public:
  using WindowPeer::WindowPeer;
  // The returned colour is the base from which the caller derives its shades, so it must match the
  // pixels just painted.
  COLORREF Background(HDC dc, const RECT& r) const {
    Control* parent = Model().Parent();
    if (parent && parent->Kind() == ControlKind::SkinPanel) {
      Control* under = parent->Parent();
      // Repeats the sum SkinPanelPeer uses for its face, starting from the colour under the panel,
      // so the control blends into it. Change both together.
      COLORREF face = PanelFace(ColourOf(under ? under->Colour() : parent->Colour()));
      FillSolid(dc, r, face);
      return face;
    }
    PaintParentBackground(dc, r);
    return ParentColour();
  }
};

class SkinPanelPeer final : public WindowPeer {
 public:
  // Windows sends messages while a window is being created, so panel_ is set before Create runs in
  // the body.
  SkinPanelPeer(Win32Backend& b, SkinPanel& p) : WindowPeer(b, p), panel_(p) {
    Create(nullptr, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    // WM_PAINT covers the whole client area from a buffer, so erasing first would only add
    // flicker.
    if (msg == WM_ERASEBKGND) {
      result = 1;
      return true;
    }
    if (msg == WM_PAINT) {
      BufferedPaint paint(hwnd_);
      HDC dc = paint.Dc();
      RECT r = paint.Client();
      const COLORREF base = ParentColour();
      // A dark outline with a light inner line, on a slightly lighter face.
      Box(dc, r, PanelFace(base), Shade(base, 55));
      RECT inner = r;
      InflateRect(&inner, -1, -1);
      {
        // Locals are destroyed in reverse order, so the selection ends before the pen does; GDI
        // must not delete a pen that is still selected.
        OwnedPen light = SolidPen(Tint(base, 70));
        Selected pen(dc, light.Get());
        // Runs up the left side and along the top. LineTo leaves out its end point, so the stroke
        // stops one pixel short of inner.right, inside the outline.
        MoveToEx(dc, inner.left, inner.bottom - 1, nullptr);
        LineTo(dc, inner.left, inner.top);
        LineTo(dc, inner.right, inner.top);
      }
      if (panel_.ShowCaption() && !panel_.Caption().empty())
        DrawTextIn(dc, CurrentFont(), ColourOf(panel_.Font().Colour), CaptionText(), r,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      result = 0;
      return true;
    }
    return WindowPeer::OnMessage(msg, wp, lp, result);
  }

 private:
  SkinPanel& panel_;
};

// Mouse, wheel and keys all end in UserSetValue on the model; the peer keeps no value of its own.
// The thumb is drawn from the model, and SyncMore asks for the repaint when the position changes.
class SkinSliderPeer final : public SkinPeerBase {
 public:
  SkinSliderPeer(Win32Backend& b, SkinSlider& s) : SkinPeerBase(b, s), slider_(s) {
    Create(nullptr, WS_TABSTOP, 0);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      // Without this, dialog navigation would use the arrow keys to move the focus instead of the
      // thumb.
      case WM_GETDLGCODE: result = DLGC_WANTARROWS; return true;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd_);
        dragging_ = true;
        // Capture keeps moves and the release coming when the pointer leaves the window. Track
        // then moves the value to the pressed point at once, wherever the thumb was.
        SetCapture(hwnd_);
        Track(lp);
        result = 0;
        return true;
      case WM_MOUSEMOVE:
        if (dragging_) Track(lp);
        result = 0;
        return true;
      case WM_LBUTTONUP:
        if (dragging_) Track(lp);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this method. The
        // final position is tracked first, while the flag still holds.
        dragging_ = false;
        if (GetCapture() == hwnd_) ReleaseCapture();
        result = 0;
        return true;
      // Another window may take the capture in mid-drag; without this, later moves with no button
      // down would still change the value. False lets the message travel on.
      case WM_CAPTURECHANGED: dragging_ = false; return false;
      case WM_MOUSEWHEEL:
        // Only the sign of the delta counts: a message of 120 or of 240 moves the value by one.
        slider_.UserSetValue(slider_.Value() + (GET_WHEEL_DELTA_WPARAM(wp) > 0 ? 1 : -1));
        result = 0;
        return true;
      case WM_KEYDOWN: {
        // A tenth of the range but at least one: 0 to 100 pages by 10, while 0 to 5 would give 0
        // and is raised to 1.
        const int page = std::max(1, (slider_.MaxValue() - slider_.MinValue()) / 10);
        int v = slider_.Value();
        switch (wp) {
          case VK_UP:
          case VK_RIGHT: v += 1; break;
          case VK_DOWN:
          case VK_LEFT: v -= 1; break;
          case VK_PRIOR: v += page; break;
          case VK_NEXT: v -= page; break;
          // Home goes to the maximum and End to the minimum, in line with Up and Page Up raising
          // the value. This holds for both orientations.
          case VK_HOME: v = slider_.MaxValue(); break;
          case VK_END: v = slider_.MinValue(); break;
          default: return WindowPeer::OnMessage(msg, wp, lp, result);
        }
        slider_.UserSetValue(v);
        result = 0;
        return true;
      }
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    if (what == Property::Position || what == Property::Range || what == Property::Style ||
        what == Property::Enabled)
      InvalidateRect(hwnd_, nullptr, FALSE);
  }

 private:
  static constexpr int kThumb = SkinSlider::kThumbLength;
  bool Vertical() const { return slider_.Orientation() == trVertical; }
  int Length() const { return Vertical() ? slider_.Height() : slider_.Width(); }
  // The macros keep the sign, which matters because captured moves left of or above the window
  // have negative coordinates.
  void Track(LPARAM lp) {
    slider_.UserSetValue(slider_.ValueAt(Vertical() ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp)));
  }
  void Paint() {
    BufferedPaint paint(hwnd_);
    HDC dc = paint.Dc();
    RECT r = paint.Client();
    const COLORREF base = Background(dc, r);
    const int w = r.right, h = r.bottom;
    const COLORREF dark = Shade(base, 45), light = Tint(base, 60);
    // Groove along the middle.
    RECT groove = Vertical() ? RECT{w / 2 - 2, kThumb / 2, w / 2 + 2, h - kThumb / 2}
                             : RECT{kThumb / 2, h / 2 - 2, w - kThumb / 2, h / 2 + 2};
    // The groove stops half a thumb short of each end and is four pixels thick.
    Box(dc, groove, Shade(base, 70), dark);
    if (slider_.ShowTicks()) {
      OwnedPen ticks = SolidPen(dark);
      Selected pen(dc, ticks.Get());
      for (int i = 0; i <= 10; ++i) {
        // Eleven marks split the thumb's travel into tenths, whatever the value range. With a
        // length of 120 and a thumb of 20 they would fall at 10, 20 and so on to 110. Multiplying
        // before dividing keeps rounding errors from adding up.
        const int at = kThumb / 2 + (Length() - kThumb) * i / 10;
        if (Vertical()) {
          MoveToEx(dc, 1, at, nullptr);
          LineTo(dc, 4, at);
          MoveToEx(dc, w - 4, at, nullptr);
          LineTo(dc, w - 1, at);
        } else {
          MoveToEx(dc, at, 1, nullptr);
          LineTo(dc, at, 4);
          MoveToEx(dc, at, h - 4, nullptr);
          LineTo(dc, at, h - 1);
        }
      }
    }
    const int c = slider_.ThumbCentre();
    // Adding the full kThumb to the near edge, not half to the centre, keeps the length exact when
    // it is odd.
    RECT thumb = Vertical() ? RECT{2, c - kThumb / 2, w - 2, c - kThumb / 2 + kThumb}
                            : RECT{c - kThumb / 2, 2, c - kThumb / 2 + kThumb, h - 2};
    const bool on = slider_.Enabled();
    Box(dc, thumb, on ? light : Tint(base, 30), on ? Shade(base, 35) : dark);
    if (GetFocus() == hwnd_) {
      RECT f = thumb;
      InflateRect(&f, -2, -2);
      // DrawFocusRect inverts pixels, so it comes last, over the freshly painted thumb.
      DrawFocusRect(dc, &f);
    }
  }
  SkinSlider& slider_;
  bool dragging_ = false;
};

// A click or the space bar only reports UserClick to the model; the mark is drawn from Checked(),
// and SyncMore asks for a repaint when that changes.
class SkinCheckBoxPeer final : public SkinPeerBase {
 public:
  SkinCheckBoxPeer(Win32Backend& b, SkinCheckBox& c) : SkinPeerBase(b, c), box_(c) {
    Create(nullptr, WS_TABSTOP, 0);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      case WM_LBUTTONDOWN:
        SetFocus(hwnd_);
        click_.Press(hwnd_);
        result = 0;
        return true;
      case WM_LBUTTONUP:
        // Releasing the capture sends WM_CAPTURECHANGED, which calls Lost() while Release is still
        // running. Release has already copied the pressed state, so the click survives.
        if (click_.Release(hwnd_, lp)) box_.UserClick();
        result = 0;
        return true;
      case WM_CAPTURECHANGED: click_.Lost(); return false;
      case WM_KEYDOWN:
        if (wp == VK_SPACE) {
          box_.UserClick();
          result = 0;
          return true;
        }
        return WindowPeer::OnMessage(msg, wp, lp, result);
      case WM_SETFOCUS:
      // The focus frame is drawn only in Paint, so gaining or losing focus needs a repaint. False
      // leaves the message to the class's own procedure.
      case WM_KILLFOCUS: InvalidateRect(hwnd_, nullptr, FALSE); return false;
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    if (what == Property::Checked || what == Property::Style || what == Property::Enabled)
      InvalidateRect(hwnd_, nullptr, FALSE);
  }

 private:
  void Paint() {
    BufferedPaint paint(hwnd_);
    HDC dc = paint.Dc();
    RECT r = paint.Client();
    const COLORREF base = Background(dc, r);
    // At most 13 pixels, less in a smaller window, and centred vertically: a height of 17 puts the
    // box from 2 to 15.
    const int size = std::min<int>(13, std::min(r.right, r.bottom));
    RECT box{2, (r.bottom - size) / 2, 2 + size, (r.bottom - size) / 2 + size};
    Box(dc, box, Tint(base, 75), Shade(base, box_.Enabled() ? 40 : 70));
    if (box_.Checked()) {
      OwnedPen mark = SolidPen(Shade(base, 25), 2);
      Selected pen(dc, mark.Get());
      // For a 13-pixel box with its top at 2, the mark runs from (5, 8) down to (7, 11) and up to
      // (12, 5).
      MoveToEx(dc, box.left + 3, box.top + size / 2, nullptr);
      LineTo(dc, box.left + size / 2 - 1, box.bottom - 4);
      LineTo(dc, box.right - 3, box.top + 3);
    }
    if (!box_.Caption().empty()) {
      RECT t{box.right + 4, 0, r.right, r.bottom};
      DrawTextIn(dc, CurrentFont(), ColourOf(box_.Font().Colour), CaptionText(), t,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    if (GetFocus() == hwnd_) {
      RECT f = box;
      // The frame goes round the box, not the caption; the box's left offset of 2 leaves room for
      // it.
      InflateRect(&f, 1, 1);
      DrawFocusRect(dc, &f);
    }
  }
  SkinCheckBox& box_;
  ClickTracker click_;
};

}  // namespace

// MakePeer casts the control without checking it, so the row in kMakers must pair this maker with
// the matching kind. The same goes for the two makers below.
std::unique_ptr<ui::Peer> MakeSkinPanelPeer(Win32Backend& b, Control& c) {
  return MakePeer<SkinPanelPeer, SkinPanel>(b, c);
}
std::unique_ptr<ui::Peer> MakeSkinSliderPeer(Win32Backend& b, Control& c) {
  return MakePeer<SkinSliderPeer, SkinSlider>(b, c);
}
std::unique_ptr<ui::Peer> MakeSkinCheckBoxPeer(Win32Backend& b, Control& c) {
  return MakePeer<SkinCheckBoxPeer, SkinCheckBox>(b, c);
}

}  // namespace ui::win32
