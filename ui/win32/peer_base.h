#pragma once
// What the native peers share: the backend's state (loop, timers, fonts, brushes), the window
// class registry of the module, and WindowPeer, the base of every control's native window.
//
// Every window a peer makes, of our classes or of the system's, runs through one window
// procedure. It reflects the notifications that controls send their parent (WM_COMMAND,
// WM_NOTIFY, scroll bars, owner drawing, colours) back to the peer of the control that sent them,
// gives the peer the message, and otherwise hands it on to the class's own procedure.
#include <windows.h>
#include <windowsx.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/bitmap.h"
#include "ui/control.h"
#include "ui/event_loop.h"
#include "ui/types.h"
#include "ui/win32/backend.h"

namespace ui::win32 {

// Timers and posted tasks on a message-only window of the thread.
class Win32Loop final : public EventLoop, public TimerService {
 public:
  Win32Loop();
  ~Win32Loop() override;
  std::uint64_t Now() const override;
  void Post(Task task) override;
  void PostAfter(std::uint32_t delayMs, Task task) override;
  void RunFor(std::uint32_t ms) override;
  bool RunUntil(const std::function<bool()>& done) override;

  TimerId AddTimer(Task onTick) override;
  void StartTimer(TimerId id, std::uint32_t intervalMs) override;
  void StopTimer(TimerId id) override;
  void RemoveTimer(TimerId id) override;

  bool TimerRunning(TimerId id) const;
  HWND Window() const { return wnd_; }
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);

 private:
  struct Slot {
    Task OnTick;
    bool Running = false;
  };
  // False when WM_QUIT came (it is posted again for the outer loop).
  bool PumpOne(bool wait);

  HWND wnd_ = nullptr;
  mutable DWORD lastTick_ = 0;
  mutable std::uint64_t elapsed_ = 0;
  std::deque<Task> posted_;
  std::map<UINT_PTR, Task> delayed_;
  UINT_PTR nextDelayed_ = 0;
  std::vector<Slot> timers_;
};

struct BackendState {
  BackendState();
  ~BackendState();
  Win32Loop Loop;
  SystemColours SysColours{};
  DWORD Thread = 0;
  std::map<std::wstring, HFONT> Fonts;
  std::map<COLORREF, HBRUSH> Brushes;

  HFONT FontFor(const Font& font);
  HBRUSH BrushFor(COLORREF colour);
  COLORREF Resolve(Colour colour) const { return COLORREF(SysColours.Resolve(colour)); }
  HCURSOR CursorFor(ui::Cursor cursor);

 private:
  HCURSOR SplitCursor();
  HCURSOR split_ = nullptr;
};

// The module's window classes: registered on first use, unregistered when the last window of
// ours is gone (each made window is counted from WM_NCCREATE to WM_NCDESTROY).
namespace classes {
enum Kind { Form, Control, Loop };
const wchar_t* Name(Kind kind);
// Registers the classes if needed and keeps them registered while it lives: a window being
// made on one thread is not undone by another thread dropping its last window meanwhile.
class Use {
 public:
  Use();
  ~Use();
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
};
void WindowMade();
void WindowGone();
// Unregisters the classes when no window of ours is left.
void Collect();
}  // namespace classes

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
ShiftState ShiftFromKeys(WPARAM keys);

class WindowPeer : public ui::Peer {
 public:
  WindowPeer(Win32Backend& backend, Control& control);
  ~WindowPeer() override;

  HWND Handle() const { return hwnd_; }
  Control& Model() const { return *control_; }
  BackendState& State() const { return backend_->State(); }
  Win32Backend& Backend() const { return *backend_; }

  void Sync(Property what) override;
  void Invalidate(const Rect& area) override;

  // The window procedure's hooks. Return true when the message is answered.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  // Notifications this peer's own control sent its parent.
  virtual bool OnCommand(UINT /*code*/) { return false; }
  virtual bool OnNotify(NMHDR* /*hdr*/, LRESULT& /*result*/) { return false; }
  virtual bool OnScroll(UINT /*msg*/, WPARAM /*wp*/) { return false; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT* /*item*/) { return false; }
  virtual HBRUSH OnCtlColor(HDC dc);
  // A WM_COMMAND from a child window that has no peer of its own (a radio group's buttons).
  virtual bool OnChildCommand(HWND /*child*/, UINT /*id*/, UINT /*code*/) { return false; }

  static WindowPeer* FromWindow(HWND hwnd);
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  // Makes the window: a system class (subclassed) or, with null, our control class.
  void Create(const wchar_t* systemClass, DWORD style, DWORD exStyle);
  HWND ParentWindow() const;
  // Where the window goes in its parent's client area, and whether it shows.
  virtual Rect WindowBounds() const { return Model().BoundsRect(); }
  virtual bool WindowVisible() const { return Model().Visible(); }
  virtual void SyncMore(Property /*what*/) {}
  void ApplyBounds();
  void ApplyFont();
  // Destroys the window, after which its messages no longer reach this peer.
  void DestroyHandle();
  HFONT CurrentFont() const;
  // The colour behind this control: its parent's (a form, panel or sheet).
  COLORREF ParentColour() const;
  COLORREF ColourOf(Colour c) const { return State().Resolve(c); }
  // Fills with the parent's look: the form's own pixels when it lies on the form.
  void PaintParentBackground(HDC dc, const RECT& r) const;
  // Common keyboard handling: Enter and Esc for the form's buttons, Tab between controls.
  bool HandleDialogKey(WPARAM key);
  std::wstring CaptionText() const { return Wide(Model().Caption()); }

  HWND hwnd_ = nullptr;
  WNDPROC baseProc_ = nullptr;
  bool ourClass_ = false;

 private:
  Win32Backend* backend_;
  Control* control_;
};

// Double-buffered painting for our custom-drawn windows.
// A click the way a button takes it: a left press captures the mouse, and the release is a
// click when it comes back over the same window.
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

class BufferedPaint {
 public:
  explicit BufferedPaint(HWND hwnd);
  ~BufferedPaint();
  HDC Dc() const { return mem_; }
  RECT Client() const { return client_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  RECT client_{};
};

// Draws text with the control's font and colour.
void DrawTextIn(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r, UINT format);

// Blits rows of our 24-bit bitmap: `area` of `bitmap` (clipped to it) to (x, y) of the DC.
void BlitBitmap(HDC dc, int x, int y, const ui::Bitmap& bitmap, const Rect& area);

// A peer of type P for a control of model type C; null when its window could not be made.
template <class P, class C>
std::unique_ptr<ui::Peer> MakePeer(Win32Backend& b, Control& c) {
  auto p = std::make_unique<P>(b, static_cast<C&>(c));
  if (!p->Handle()) return nullptr;
  return p;
}

std::unique_ptr<ui::Peer> MakeFormPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeNativePeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeDrawnPeer(Win32Backend& backend, Control& control);
std::unique_ptr<ui::Peer> MakeSkinPeer(Win32Backend& backend, Control& control);

}  // namespace ui::win32
