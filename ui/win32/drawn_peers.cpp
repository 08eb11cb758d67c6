// Peers drawn by our own code: panel, bevel, tab sheet, label, speed button, picture and string
// grid. They are windows of our control class, painted double-buffered.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>

#include "click_tracker.h"
#include "gdi.h"
#include "peer_makers.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "window_peer.h"

namespace ui::win32 {
namespace {

// --- Panel -----------------------------------------------------------------------------------

class PanelPeer final : public WindowPeer {
 public:
  // WS_CLIPCHILDREN keeps the panel's painting off its child controls, and WS_EX_CONTROLPARENT
  // lets Tab navigation reach them. A single border is the window's own frame, so it lies outside
  // the client area painted below.
  PanelPeer(Win32Backend& b, Panel& p) : WindowPeer(b, p), panel_(p) {
    Create(nullptr, WS_CLIPCHILDREN | (p.BorderStyle() == bsSingle ? WS_BORDER : 0),
           WS_EX_CONTROLPARENT);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    // Claims the erase without drawing, because WM_PAINT fills the whole client area. A separate
    // erase would show as flicker.
    if (msg == WM_ERASEBKGND) {
      result = 1;
      return true;
    }
    if (msg == WM_PAINT) {
      BufferedPaint paint(hwnd_);
      HDC dc = paint.Dc();
      RECT r = paint.Client();
      // The layers go from outside in: background, outer bevel, border, inner bevel and then the
      // caption.
      FillRect(dc, &r, State().BrushFor(ColourOf(panel_.Colour())));
      const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
      if (panel_.BevelOuter() == bvRaised || panel_.BevelOuter() == bvLowered) {
        const bool raised = panel_.BevelOuter() == bvRaised;
        // A lowered bevel is a raised one with its light and shadow colours exchanged.
        Frame3D(dc, r, raised ? hi : sh, raised ? sh : hi, panel_.BevelWidth());
      }
      // Negative amounts shrink the rectangle: with a border of 3, (0, 0, 100, 50) becomes (3, 3,
      // 97, 47).
      InflateRect(&r, -panel_.BorderWidth(), -panel_.BorderWidth());
      if (panel_.BevelInner() == bvRaised || panel_.BevelInner() == bvLowered) {
        const bool raised = panel_.BevelInner() == bvRaised;
        Frame3D(dc, r, raised ? hi : sh, raised ? sh : hi, panel_.BevelWidth());
      }
      if (panel_.ShowCaption() && !panel_.Caption().empty())
        DrawTextIn(dc, CurrentFont(), ColourOf(panel_.Font().Colour), CaptionText(), r,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      result = 0;
      return true;
    }
    return WindowPeer::OnMessage(msg, wp, lp, result);
  }

 protected:
  // Only the border needs work here. Its bit is cleared first and set again if wanted, so the
  // change works in both directions and the other style bits survive.
  void SyncMore(Property what) override {
    if (what != Property::Style) return;
    LONG_PTR s = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~LONG_PTR(WS_BORDER);
    if (panel_.BorderStyle() == bsSingle) s |= WS_BORDER;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, s);
    // The system keeps using the old frame until SWP_FRAMECHANGED makes it recalculate. The other
    // flags leave position, size, stacking and activation alone.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  Panel& panel_;
};

// --- Bevel: only its lines belong to the window, the rest shows and passes what lies below.

class BevelPeer final : public WindowPeer {
 public:
  // The window has to exist before Shape can give it a region.
  BevelPeer(Win32Backend& b, Bevel& bevel) : WindowPeer(b, bevel), bevel_(bevel) {
    Create(nullptr, 0, 0);
    Shape();
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      // Mouse input goes on to the window below, so a bevel never blocks the controls it
      // surrounds.
      case WM_NCHITTEST: result = HTTRANSPARENT; return true;
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT: {
        BufferedPaint paint(hwnd_);
        HDC dc = paint.Dc();
        RECT r = paint.Client();
        PaintParentBackground(dc, r);
        const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
        const bool lowered = bevel_.Style() == bsLowered;
        // `first` is the colour of the upper or left line of a pair. Shadow before highlight looks
        // sunken, the reverse looks raised.
        const COLORREF first = lowered ? sh : hi, second = lowered ? hi : sh;
        const int w = r.right, h = r.bottom;
        switch (bevel_.Shape()) {
          case bsBox: {
            RECT box = r;
            Frame3D(dc, box, first, second, 1);
            break;
          }
          // Two one-pixel rectangles shifted by one pixel make an etched frame. At 100 by 50 the
          // first is (0, 0, 99, 49) and the second (1, 1, 100, 50), drawn last and so on top where
          // they cross.
          case bsFrame: {
            RECT outer = r;
            outer.right -= 1;
            outer.bottom -= 1;
            Frame3D(dc, outer, first, first, 1);
            RECT inner{1, 1, w, h};
            Frame3D(dc, inner, second, second, 1);
            break;
          }
          case bsTopLine:
            Line(dc, 0, 0, w, 0, first);
            Line(dc, 0, 1, w, 1, second);
            break;
          case bsBottomLine:
            // The pair takes the last two rows: with a height of 50, rows 48 and 49. Shape keeps
            // exactly these rows in the region, so the two must change together.
            Line(dc, 0, h - 2, w, h - 2, first);
            Line(dc, 0, h - 1, w, h - 1, second);
            break;
          case bsLeftLine:
            Line(dc, 0, 0, 0, h, first);
            Line(dc, 1, 0, 1, h, second);
            break;
          case bsRightLine:
            Line(dc, w - 2, 0, w - 2, h, first);
            Line(dc, w - 1, 0, w - 1, h, second);
            break;
          default: break;
        }
        result = 0;
        return true;
      }
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    // The region is in window coordinates and does not follow a resize, so new bounds need a new
    // region as much as a new style does.
    if (what == Property::Style || what == Property::Bounds) {
      Shape();
      InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }

 private:
  // The window is clipped to the lines it draws, so controls under it stay visible.
  void Shape() {
    const int w = bevel_.Width(), h = bevel_.Height();
    OwnedRegion rgn;
    switch (bevel_.Shape()) {
      case bsBox: rgn = OwnedRegion(CreateRectRgn(0, 0, w, h)); break;
      case bsFrame: {
        rgn = OwnedRegion(CreateRectRgn(0, 0, w, h));
        // Leaves a ring two pixels wide: at 100 by 50 the hole is (2, 2, 98, 48). The lower limit
        // of 2 stops the hole from turning inside out in a tiny bevel: at width 3 it is empty and
        // nothing is cut away.
        OwnedRegion hole(CreateRectRgn(2, 2, std::max(2, w - 2), std::max(2, h - 2)));
        CombineRgn(rgn.Get(), rgn.Get(), hole.Get(), RGN_DIFF);
        break;
      }
      case bsTopLine: rgn = OwnedRegion(CreateRectRgn(0, 0, w, 2)); break;
      case bsBottomLine: rgn = OwnedRegion(CreateRectRgn(0, h - 2, w, h)); break;
      case bsLeftLine: rgn = OwnedRegion(CreateRectRgn(0, 0, 2, h)); break;
      case bsRightLine: rgn = OwnedRegion(CreateRectRgn(w - 2, 0, w, h)); break;
      // An empty region leaves nothing of the window to see.
      default: rgn = OwnedRegion(CreateRectRgn(0, 0, 0, 0)); break;
    }
    // The window owns the region once it took it.
    if (SetWindowRgn(hwnd_, rgn.Get(), TRUE)) rgn.Release();
  }
  Bevel& bevel_;
};

// --- Tab sheet -------------------------------------------------------------------------------

class TabSheetPeer final : public WindowPeer {
 public:
  TabSheetPeer(Win32Backend& b, TabSheet& sheet) : WindowPeer(b, sheet), sheet_(sheet) {
    Create(nullptr, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    // The sheet has nothing but its background to show, so it is filled during the erase, whose
    // `wp` carries the device context.
    if (msg == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, State().BrushFor(ColourOf(sheet_.Colour())));
      result = 1;
      return true;
    }
    return WindowPeer::OnMessage(msg, wp, lp, result);
  }

 protected:
  // A sheet shows only while it is its owner's active page, whatever its own Visible says. Without
  // an owner it stays hidden.
  bool WindowVisible() const override {
    return sheet_.Visible() && sheet_.Owner() && sheet_.Owner()->ActivePage() == &sheet_;
  }
  void SyncMore(Property what) override {
    // The tab shows the sheet's caption.
    if (what == Property::Caption && sheet_.Owner() && sheet_.Owner()->Peer())
      sheet_.Owner()->Peer()->Sync(Property::Items);
  }

 private:
  TabSheet& sheet_;
};

// --- Label -----------------------------------------------------------------------------------

class LabelPeer final : public WindowPeer {
 public:
  LabelPeer(Win32Backend& b, Label& label) : WindowPeer(b, label), label_(label) {
    Create(nullptr, 0, 0);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_NCHITTEST:
        // A label without a click or a cursor of its own is part of what lies below it (the
        // form's surface, which may be dragged by it).
        result = label_.OnClick || label_.Cursor() != crDefault ? HTCLIENT : HTTRANSPARENT;
        return true;
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT: {
        BufferedPaint paint(hwnd_);
        HDC dc = paint.Dc();
        RECT r = paint.Client();
        if (label_.Transparent()) {
          // A child window covers its parent, so transparency means painting the parent's
          // background here first.
          PaintParentBackground(dc, r);
        } else {
          FillRect(dc, &r, State().BrushFor(ColourOf(label_.Colour())));
        }
        COLORREF text = ColourOf(label_.Enabled() ? label_.Font().Colour : clGrayText);
        DrawTextIn(dc, CurrentFont(), text, CaptionText(), r, Format());
        result = 0;
        return true;
      }
      case WM_LBUTTONDOWN:
        click_.Press(hwnd_);
        result = 0;
        return true;
      case WM_LBUTTONUP:
        // Release has already given up the capture and cleared the press when the handler runs, so
        // a dialog opened by the click starts with a free mouse.
        if (click_.Release(hwnd_, lp)) label_.UserClick();
        result = 0;
        return true;
      // Giving up the capture in Release sends this message as well. Release has by then copied
      // the pressed state, so an ordinary click is not lost.
      case WM_CAPTURECHANGED: click_.Lost(); return false;
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  // An auto-sized label takes its text's size; right-aligned ones keep their right edge and
  // centred ones their middle.
  Rect WindowBounds() const override {
    Rect b = label_.BoundsRect();
    if (!label_.AutoSize()) return b;
    std::wstring text = CaptionText();
    // A space stands in for an empty caption, so the label keeps the height of one line.
    if (text.empty()) text = L" ";
    // One line is as wide as its drawn glyphs reach, so the label never clips its own text.
    const HFONT font = State().FontFor(label_.Font());
    // Wrapped text is measured for its height within the label's present width, which is raised to
    // at least 1. Unwrapped text is measured for its width too.
    const RECT r = label_.WordWrap()
                       ? MeasureText(font, text, RECT{0, 0, std::max(b.Width(), 1), 0},
                                     DT_EXPANDTABS | DT_NOPREFIX | DT_WORDBREAK)
                       : MeasureInkedLine(font, text, DT_EXPANDTABS | DT_NOPREFIX);
    const int w = label_.WordWrap() ? b.Width() : r.right;
    int left = b.Left;
    if (!label_.WordWrap()) {
      // With bounds from 10 to 110 and text 60 wide, the right-aligned window runs from 50 to 110.
      // The centred one starts at 10 + (100 - 60) / 2 = 30 and ends at 90.
      if (label_.Alignment() == taRightJustify) left = b.Right - w;
      if (label_.Alignment() == taCenter) left = b.Left + (b.Width() - w) / 2;
    }
    return Rect{left, b.Top, left + w, b.Top + r.bottom};
  }
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Caption:
      case Property::Font:
      case Property::Style:
        // Caption, font and style can each change the measured size, so the window is placed again
        // before it is redrawn.
        ApplyBounds();
        InvalidateRect(hwnd_, nullptr, FALSE);
        break;
      case Property::Enabled:
      // These change only how the text looks, not its size, so a redraw is enough.
      case Property::Colour: InvalidateRect(hwnd_, nullptr, FALSE); break;
      default: break;
    }
  }

 private:
  UINT Format() const {
    UINT f = DT_EXPANDTABS;
    // An auto-sized line already stands where its alignment puts it, as wide as its ink.
    if (label_.AutoSize() && !label_.WordWrap()) return f | DT_LEFT;
    if (label_.WordWrap()) f |= DT_WORDBREAK;
    switch (label_.Alignment()) {
      case taRightJustify: f |= DT_RIGHT; break;
      case taCenter: f |= DT_CENTER; break;
      default: f |= DT_LEFT; break;
    }
    return f;
  }
  Label& label_;
  ClickTracker click_;
};

// --- Speed button ----------------------------------------------------------------------------

class SpeedButtonPeer final : public WindowPeer {
 public:
  SpeedButtonPeer(Win32Backend& b, SpeedButton& button) : WindowPeer(b, button), button_(button) {
    Create(nullptr, 0, 0);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT: {
        BufferedPaint paint(hwnd_);
        HDC dc = paint.Dc();
        RECT r = paint.Client();
        FillRect(dc, &r, State().BrushFor(ColourOf(button_.Colour())));
        // Down is true only while the pointer is over the button, so dragging off it shows it
        // released although the press still lasts.
        const bool down = click_.Down();
        const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
        RECT frame = r;
        if (down) {
          Frame3D(dc, frame, sh, hi, 1);
        } else if (!button_.Flat() || hot_) {
          Frame3D(dc, frame, hi, sh, 1);
        }
        RECT text = r;
        // The caption moves by one pixel right and down to follow the sunken frame.
        if (down) OffsetRect(&text, 1, 1);
        DrawTextIn(dc, CurrentFont(),
                   ColourOf(button_.Enabled() ? button_.Font().Colour : clGrayText), CaptionText(),
                   text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        result = 0;
        return true;
      }
      case WM_MOUSEMOVE: {
        // Leave tracking is a one-time request that ends with WM_MOUSELEAVE. hot_ therefore guards
        // it: the first move after each leave asks again, and further moves do not repeat the
        // request or the redraw.
        if (!hot_) {
          hot_ = true;
          TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd_, 0};
          TrackMouseEvent(&t);
          InvalidateRect(hwnd_, nullptr, FALSE);
        }
        // True only when a pressed pointer crosses the edge, which spares a redraw for each small
        // movement.
        if (click_.Move(hwnd_, lp)) InvalidateRect(hwnd_, nullptr, FALSE);
        return false;
      }
      case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return false;
      case WM_LBUTTONDOWN:
        click_.Press(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        result = 0;
        return true;
      case WM_LBUTTONUP: {
        const bool click = click_.Release(hwnd_, lp);
        // The redraw is requested before the handler is called, so the button can appear released
        // while the handler keeps a dialog open. Nothing touches the window after UserClick.
        InvalidateRect(hwnd_, nullptr, FALSE);
        if (click) button_.UserClick();
        result = 0;
        return true;
      }
      case WM_CAPTURECHANGED:
        // If another window takes the capture in mid-press, no release will arrive here, so the
        // press is dropped and the sunken look removed.
        click_.Lost();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return false;
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    if (what == Property::Style || what == Property::Enabled) InvalidateRect(hwnd_, nullptr, FALSE);
  }

 private:
  SpeedButton& button_;
  ClickTracker click_;
  // True from the first mouse move over the button until the leave message.
  bool hot_ = false;
};

// --- Picture ---------------------------------------------------------------------------------

class ImagePeer final : public WindowPeer {
 public:
  ImagePeer(Win32Backend& b, Image& image) : WindowPeer(b, image), image_(image) {
    Create(nullptr, 0, 0);
  }

  // Draws straight to the window, without waiting for WM_PAINT. `area` is in the picture's own
  // pixels, not the window's.
  void Invalidate(const Rect& area) override {
    // A hidden window needs nothing now; WM_PAINT draws the whole picture when it is shown.
    if (!hwnd_ || !IsWindowVisible(hwnd_)) return;
    // The picture's changed pixels go to the window at once.
    WindowDc dc(hwnd_);
    // Scaling spreads a changed area over other window pixels, so a stretched picture is redrawn
    // whole.
    if (image_.Stretch()) {
      PaintPicture(dc.Get());
    } else {
      Point o = Origin();
      // The area moves by the picture's origin: a picture 40 wide centred in 100 starts at 30, so
      // its column 5 lands on 35.
      BlitBitmap(dc.Get(), o.X + area.Left, o.Y + area.Top, image_.Picture(), area);
    }
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      // Without a click handler the picture lets the mouse through to what lies below. Unlike for
      // a label, a cursor of its own makes no difference.
      case WM_NCHITTEST: result = image_.OnClick ? HTCLIENT : HTTRANSPARENT; return true;
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT: {
        BufferedPaint paint(hwnd_);
        HDC dc = paint.Dc();
        // The parent's background shows wherever the picture does not reach, and everywhere when
        // it is empty.
        PaintParentBackground(dc, paint.Client());
        PaintPicture(dc);
        result = 0;
        return true;
      }
      case WM_LBUTTONDOWN:
        click_.Press(hwnd_);
        result = 0;
        return true;
      case WM_LBUTTONUP:
        // UserClick comes last because the handler may do anything to this control.
        if (click_.Release(hwnd_, lp)) image_.UserClick();
        result = 0;
        return true;
      case WM_CAPTURECHANGED: click_.Lost(); return false;
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    if (what == Property::Picture || what == Property::Style || what == Property::Bounds)
      InvalidateRect(hwnd_, nullptr, FALSE);
  }

 private:
  // Where the picture's top left corner lies in the control. A picture larger than the control
  // gives a negative origin: 140 wide in 100 starts at -20 and loses 20 pixels on each side.
  // Invalidate and PaintPicture share this, so partial and full drawing line up.
  Point Origin() const {
    if (!image_.Center()) return Point{};
    return Point{(image_.Width() - image_.Picture().Width()) / 2,
                 (image_.Height() - image_.Picture().Height()) / 2};
  }
  void PaintPicture(HDC dc) const {
    const Bitmap& pic = image_.Picture();
    if (pic.IsEmpty()) return;
    if (!image_.Stretch()) {
      Point o = Origin();
      BlitBitmap(dc, o.X, o.Y, pic, pic.Bounds());
      return;
    }
    // Stretching fills the whole control without keeping the proportions, and centring no longer
    // matters.
    StretchBitmap(dc, RECT{0, 0, image_.Width(), image_.Height()}, pic);
  }
  Image& image_;
  ClickTracker click_;
};

// --- String grid -----------------------------------------------------------------------------

class GridPeer final : public WindowPeer {
 public:
  GridPeer(Win32Backend& b, StringGrid& grid) : WindowPeer(b, grid), grid_(grid) {
    Create(nullptr, WS_TABSTOP, grid.BorderStyle() == bsSingle ? WS_EX_CLIENTEDGE : 0);
    // Needs the window made by the line above, since scroll bars belong to it.
    UpdateScrollBars();
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND: result = 1; return true;
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      // Without this, dialog-style keyboard handling would take the arrow keys to move between
      // controls.
      case WM_GETDLGCODE: result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
      case WM_SETFOCUS:
      // The focus rectangle is drawn only while the grid has the focus, so either change needs a
      // redraw.
      case WM_KILLFOCUS: InvalidateRect(hwnd_, nullptr, FALSE); return false;
      case WM_LBUTTONDOWN: {
        // Windows does not focus a child window just because it is clicked, and the arrow keys
        // would otherwise go elsewhere.
        SetFocus(hwnd_);
        int col = 0, row = 0;
        // A press beyond the last cell still takes the focus but clicks nothing.
        if (grid_.CellAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), col, row))
          grid_.UserClickCell(col, row);
        result = 0;
        return true;
      }
      case WM_KEYDOWN: {
        Key key;
        if (KeyOf(wp, key)) {
          // GetKeyState returns a negative value while the key is held. Only Shift and Ctrl are
          // passed on.
          ShiftState shift = (GetKeyState(VK_SHIFT) < 0 ? ssShift : 0) |
                             (GetKeyState(VK_CONTROL) < 0 ? ssCtrl : 0);
          grid_.UserKey(key, shift);
          result = 0;
          return true;
        }
        return WindowPeer::OnMessage(msg, wp, lp, result);
      }
      case WM_VSCROLL:
      case WM_HSCROLL:
        // A zero `lp` means the window's own scroll bars; otherwise a scroll bar control sent the
        // message.
        if (lp == 0) {
          Scroll(msg == WM_VSCROLL, LOWORD(wp));
          result = 0;
          return true;
        }
        return false;
      case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wp);
        // Each message moves one row however large the delta is. A positive delta is a turn away
        // from the user and scrolls up: from top row 5 to 4.
        grid_.UserScroll(grid_.TopRow() + (delta > 0 ? -1 : 1));
        result = 0;
        return true;
      }
      default: return WindowPeer::OnMessage(msg, wp, lp, result);
    }
  }

 protected:
  void SyncMore(Property what) override {
    switch (what) {
      case Property::Cells:
      case Property::CurrentCell:
      case Property::Scroll:
      case Property::Range:
      case Property::Style:
      case Property::Bounds:
        // Each of these can change how many cells fit or where the view stands, so the bars are
        // brought up to date together with the picture.
        UpdateScrollBars();
        InvalidateRect(hwnd_, nullptr, FALSE);
        break;
      case Property::Enabled:
      case Property::Colour: InvalidateRect(hwnd_, nullptr, FALSE); break;
      default: break;
    }
  }

 private:
  // Leaves `key` unset when it returns false, so the result must be tested before the key is used.
  static bool KeyOf(WPARAM vk, Key& key) {
    switch (vk) {
      case VK_LEFT: key = Key::Left; return true;
      case VK_RIGHT: key = Key::Right; return true;
      case VK_UP: key = Key::Up; return true;
      case VK_DOWN: key = Key::Down; return true;
      case VK_HOME: key = Key::Home; return true;
      case VK_END: key = Key::End; return true;
      case VK_PRIOR: key = Key::PageUp; return true;
      case VK_NEXT: key = Key::PageDown; return true;
      default: return false;
    }
  }

  // Scroll bars show only where the cells do not fit.
  void UpdateScrollBars() {
    // Fixed rows never scroll and are left out of the count. With 10 rows, 1 of them fixed, a bar
    // appears when fewer than 9 are visible.
    const bool wantV = (grid_.ScrollBars() == ssVertical || grid_.ScrollBars() == ssBoth) &&
                       grid_.VisibleRowCount() < grid_.RowCount() - grid_.FixedRows();
    const bool wantH = (grid_.ScrollBars() == ssHorizontal || grid_.ScrollBars() == ssBoth) &&
                       grid_.VisibleColCount() < grid_.ColCount() - grid_.FixedCols();
    ShowScrollBar(hwnd_, SB_VERT, wantV);
    ShowScrollBar(hwnd_, SB_HORZ, wantH);
    if (wantV) {
      // The system lets the thumb go no further than max - page + 1. With 10 rows, 1 fixed and 4
      // visible, the range is 1..9 and the last position 9 - 4 + 1 = 6, which shows rows 6 to 9.
      SCROLLINFO si{sizeof si,
                    SIF_ALL,
                    grid_.FixedRows(),
                    grid_.RowCount() - 1,
                    UINT(grid_.VisibleRowCount()),
                    grid_.TopRow(),
                    0};
      SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    }
    if (wantH) {
      SCROLLINFO si{sizeof si,
                    SIF_ALL,
                    grid_.FixedCols(),
                    grid_.ColCount() - 1,
                    UINT(grid_.VisibleColCount()),
                    grid_.LeftCol(),
                    0};
      SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    }
  }

  void Scroll(bool vertical, WORD code) {
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    // The bar holds what UpdateScrollBars last set, so position, page and range are read back from
    // it.
    GetScrollInfo(hwnd_, bar, &si);
    int pos = si.nPos;
    // At least 1, so that a page step always moves.
    const int page = std::max<int>(1, int(si.nPage));
    switch (code) {
      case SB_LINEUP: pos -= 1; break;
      case SB_LINEDOWN: pos += 1; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_THUMBTRACK:
      // nTrackPos holds the full 32-bit position during a drag, while the message itself carries
      // only 16 bits.
      case SB_THUMBPOSITION: pos = si.nTrackPos; break;
      case SB_TOP: pos = si.nMin; break;
      case SB_BOTTOM: pos = si.nMax; break;
      // Other codes, such as the end of scrolling, change no position.
      default: return;
    }
    // Only the grid is told; the thumb is set by UpdateScrollBars when the grid reports a Scroll
    // change.
    if (vertical) {
      grid_.UserScroll(pos);
    } else {
      grid_.SetLeftCol(pos);
    }
  }

  void Paint() {
    BufferedPaint paint(hwnd_);
    HDC dc = paint.Dc();
    RECT client = paint.Client();
    // Covers the whole area first, because ordinary cells draw only their text.
    FillRect(dc, &client, State().BrushFor(ColourOf(grid_.Colour())));
    const int line = grid_.GridLineWidth();
    // The scheme's shadow colour: visible between white cells and between button-face ones.
    HBRUSH lineBrush = State().BrushFor(ColourOf(clBtnShadow));
    HBRUSH fixedBrush = State().BrushFor(ColourOf(clBtnFace));
    const bool focused = GetFocus() == hwnd_;
    HFONT font = CurrentFont();
    const COLORREF text = ColourOf(grid_.Enabled() ? grid_.Font().Colour : clGrayText);
    for (int row = 0; row < grid_.RowCount(); ++row) {
      for (int col = 0; col < grid_.ColCount(); ++col) {
        Rect c = grid_.CellRect(col, row);
        // An empty rectangle means that the cell has no place in the view, so it gets no text and
        // no lines.
        if (c.IsEmpty()) continue;
        RECT r{c.Left, c.Top, c.Right, c.Bottom};
        const bool fixed = col < grid_.FixedCols() || row < grid_.FixedRows();
        const bool current = col == grid_.Col() && row == grid_.Row();
        COLORREF ink = text;
        // Fixed comes before current, so a heading never gets the highlight or its text colour.
        if (fixed) {
          FillRect(dc, &r, fixedBrush);
        } else if (current) {
          FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
          ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        RECT t{r.left + 2, r.top, r.right - 1, r.bottom};
        DrawTextIn(dc, font, ink, Wide(grid_.Cell(col, row)), t,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // Drawn after the fill and the text, which would otherwise cover it.
        if (current && focused) DrawFocusRect(dc, &r);
        const GridOptions o = grid_.Options();
        if (line > 0 && (o & (fixed ? goFixedVertLine : goVertLine))) {
          // Lines lie just outside the cell and include the crossing. For a cell (0, 0, 50, 20)
          // and width 1, the vertical line is (50, 0, 51, 21) and the horizontal one (0, 20, 51,
          // 21), so either alone leaves no gap at the corner.
          RECT v{r.right, r.top, r.right + line, r.bottom + line};
          FillRect(dc, &v, lineBrush);
        }
        if (line > 0 && (o & (fixed ? goFixedHorzLine : goHorzLine))) {
          RECT h{r.left, r.bottom, r.right + line, r.bottom + line};
          FillRect(dc, &h, lineBrush);
        }
      }
    }
  }

  StringGrid& grid_;
};

}  // namespace

// This maker and those below each name one peer class with its control class, so the control
// passed in must really be of that class. Win32Backend::CreatePeer looks makers up by kind and
// reports a null result as a refused window.
std::unique_ptr<ui::Peer> MakePanelPeer(Win32Backend& b, Control& c) {
  return MakePeer<PanelPeer, Panel>(b, c);
}
std::unique_ptr<ui::Peer> MakeBevelPeer(Win32Backend& b, Control& c) {
  return MakePeer<BevelPeer, Bevel>(b, c);
}
std::unique_ptr<ui::Peer> MakeTabSheetPeer(Win32Backend& b, Control& c) {
  return MakePeer<TabSheetPeer, TabSheet>(b, c);
}
std::unique_ptr<ui::Peer> MakeLabelPeer(Win32Backend& b, Control& c) {
  return MakePeer<LabelPeer, Label>(b, c);
}
std::unique_ptr<ui::Peer> MakeSpeedButtonPeer(Win32Backend& b, Control& c) {
  return MakePeer<SpeedButtonPeer, SpeedButton>(b, c);
}
std::unique_ptr<ui::Peer> MakeImagePeer(Win32Backend& b, Control& c) {
  return MakePeer<ImagePeer, Image>(b, c);
}
std::unique_ptr<ui::Peer> MakeGridPeer(Win32Backend& b, Control& c) {
  return MakePeer<GridPeer, StringGrid>(b, c);
}

}  // namespace ui::win32
