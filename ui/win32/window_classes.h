#pragma once
// The module's window classes: one for forms, one for our custom-drawn controls, one for the
// loop's message-only window and one for a program's application window. They are registered with
// the module that holds this code (the DLL when linked into one) under names unique to it, on first
// use, and unregistered when the last window of ours is gone (each made window is counted from
// WM_NCCREATE to WM_NCDESTROY), so a DLL can make and drop its windows any number of times and
// unload.
#include <windows.h>

namespace ui::win32::classes {

enum Kind { Form, Control, Loop, App };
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

// The window procedures call these from WM_NCCREATE and WM_NCDESTROY.
void WindowMade();
void WindowGone();
// Unregisters the classes when no window of ours is left.
void Collect();

}  // namespace ui::win32::classes
