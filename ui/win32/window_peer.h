#pragma once
// WindowPeer, the base of every form's and control's native window, and the one window
// procedure they all run through, of our classes or of the system's (subclassed). It reflects
// the notifications that controls send their parent (WM_COMMAND, WM_NOTIFY, scroll bars, owner
// drawing, colours) back to the peer of the control that sent them, gives the peer the message,
// and otherwise hands it on to the class's own procedure.
#include <windows.h>

#include <string>
#include <string_view>

#include "backend_state.h"
#include "platform/win32/utf16.h"
#include "ui/control.h"
#include "ui/peer.h"
#include "ui/types.h"
#include "ui/win32/backend.h"

namespace ui::win32 {

// The model's texts are UTF-8, the windows' UTF-16.
inline std::wstring Wide(std::string_view utf8) { return platform::win32::ToUtf16(utf8); }
inline std::string Narrow(std::wstring_view wide) { return platform::win32::ToUtf8(wide); }

class WindowPeer : public ui::Peer {
 public:
  WindowPeer(Win32Backend& backend, Control& control);
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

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
  // The procedure of our form and control classes, and of every subclassed system window.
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

}  // namespace ui::win32
