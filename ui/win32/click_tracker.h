#pragma once
// A click the way a button takes it, for the peers we draw ourselves: a left press captures the
// mouse, and the release is a click when it comes back over the same window.
#include <windows.h>
#include <windowsx.h>

namespace ui::win32 {

class ClickTracker {
 public:
  void Press(HWND hwnd) {
    pressed_ = true;
    SetCapture(hwnd);
  }
  // The left button went up at `lp` (client coordinates): true for a click.
  bool Release(HWND hwnd, LPARAM lp) {
    const bool was = pressed_;
    pressed_ = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    RECT r;
    GetClientRect(hwnd, &r);
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return was && PtInRect(&r, pt);
  }
  // The capture went elsewhere: no click follows.
  void Lost() { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace ui::win32
