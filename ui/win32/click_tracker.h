#pragma once
// A click the way a button takes it, for every clickable peer we draw ourselves (labels, speed
// buttons, pictures, skinned check boxes): a left press captures the mouse, and the left release
// is a click when it comes back over the same window. A release without a press of ours (the
// press began elsewhere) and a press whose capture went elsewhere are no click.
#include <windows.h>
#include <windowsx.h>

namespace ui::win32 {

class ClickTracker {
 public:
  void Press(HWND hwnd) {
    pressed_ = inside_ = true;
    SetCapture(hwnd);
  }
  // The pointer moved to `lp` (client coordinates): true when, pressed, it went out of the
  // window or back in, so a pressed look can follow it.
  bool Move(HWND hwnd, LPARAM lp) {
    if (!pressed_) return false;
    const bool in = Inside(hwnd, lp);
    if (in == inside_) return false;
    inside_ = in;
    return true;
  }
  // The left button went up at `lp` (client coordinates): true for a click.
  bool Release(HWND hwnd, LPARAM lp) {
    const bool was = pressed_;
    pressed_ = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    return was && Inside(hwnd, lp);
  }
  // The capture went elsewhere: no click follows.
  void Lost() { pressed_ = false; }
  // Pressed with the pointer over the window: how a button looks held down.
  bool Down() const { return pressed_ && inside_; }

 private:
  static bool Inside(HWND hwnd, LPARAM lp) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return PtInRect(&r, pt) != 0;
  }
  bool pressed_ = false;
  bool inside_ = false;
};

}  // namespace ui::win32
