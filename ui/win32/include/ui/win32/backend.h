#pragma once
// The native Windows backend of the window layer: every form and control gets a real window,
// timers and posted tasks run on the thread's message loop, and user input enters the model
// through its User* methods.
//
// One backend belongs to the thread that made it; its windows, timers and tasks all live there.
// Window classes are registered with the module that holds this code (the DLL when linked into
// one) under names unique to that module, on first use, and unregistered as soon as the last of
// its windows is gone, so a DLL can make and drop its windows any number of times and unload.
//
//   ui::win32::Win32Backend backend;                 // on the thread that owns the windows
//   ui::Application app(messageBoxes, &backend);
//   auto& form = app.CreateForm<TForm1>();
//   app.SetMainForm(&form);
//   app.Run();                                       // a program: until the main form closes
//
// A DLL makes the backend and the application on the thread that calls it (the host's Init),
// creates and shows its forms and returns; the host's own message loop then runs the timers,
// posted tasks and input. At the end (Quit, same thread) it drops the application, then the
// backend: the windows go, and with the last one the window classes.
//
// ShowModal disables the application's other forms and runs a nested loop on this thread's
// queue (GetMessage / DispatchMessage, so every timer and window of the thread keeps going)
// until the form has a modal result, is hidden, or the thread's WM_QUIT arrives.
//
// The backend must outlive the application that uses it, and is used from its thread only.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/control.h"
#include "ui/peer.h"

namespace ui::win32 {

struct BackendState;

class Win32Backend final : public ui::Backend {
 public:
  Win32Backend();
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;
  ~Win32Backend() override;

  // The loop runs the thread's messages: RunFor pumps for that long, RunUntil until the
  // condition holds or the thread's WM_QUIT arrives (which is put back for the outer loop).
  EventLoop& Loop() override;
  TimerService& Timers() override;
  std::unique_ptr<Peer> CreatePeer(Control& control) override;
  Rect ScreenRect() const override;
  Rect DesktopRect() const override;
  const SystemColours& Colours() const override;

  // For a program: its forms are owned by one application window titled with the
  // application's title, so the taskbar names the program by that title. Call before the
  // first form is made.
  void UseApplicationWindow();

  DWORD ThreadId() const;
  BackendState& State() { return *state_; }

 private:
  std::unique_ptr<BackendState> state_;
};

// The window of a control or form made by this backend; null when it has none.
HWND WindowOf(const Control& control);
// The module that owns the window classes (the DLL when linked into one).
HINSTANCE ModuleInstance();
// Class names, unique to the module: forms, custom-drawn controls, the loop's message window.
std::wstring FormClassName();
std::wstring ControlClassName();
std::wstring LoopClassName();
// Whether this module's window classes are registered right now.
bool WindowClassesRegistered();

// A control left without a window is a fault of ours, never a state to carry on in quietly:
// its kind has no peer, the system would not make its window, or its parent has none. Each one
// is reported: on the debugger's output, and in a debug build also the way a failed assertion
// is (a message with the control's name and kind, then the stop). Tests take the reports
// instead; null puts the default back. Returns the report it replaces.
enum class Windowless { NoPeerForKind, WindowRefused, NoParentWindow };
using WindowlessReport = void (*)(const Control& control, Windowless why);
WindowlessReport SetWindowlessReport(WindowlessReport report);

}  // namespace ui::win32
