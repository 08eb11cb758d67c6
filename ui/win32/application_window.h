#pragma once
// The application window of a program, as the form library makes one: a visible window of no
// size, titled with the application's title, that owns the program's forms. The taskbar shows
// it, under that title, instead of each form under its caption (owned windows have no button).
// Minimising it hides the forms with it and restoring brings them back (the system does that
// for owned windows); activating it activates the form that was active last; closing it from
// the taskbar closes the main form, the first one it came to own.
//
// Only programs ask for one (Win32Backend::UseApplicationWindow): a DLL's forms belong to the
// host's process and keep buttons of their own.
#include <windows.h>

#include <string>

namespace ui::win32 {

class ApplicationWindow {
 public:
  ApplicationWindow() = default;
  ApplicationWindow(const ApplicationWindow&) = delete;
  ApplicationWindow& operator=(const ApplicationWindow&) = delete;
  ~ApplicationWindow();

  // The owner for a new form: the window, made on first use and titled `title`.
  HWND OwnerFor(const std::wstring& title);
  // A form window made with that owner; the first one is the main form.
  void Owned(HWND form);
  // A form window that goes away stops being the main one.
  void Forget(HWND form);

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  HWND hwnd_ = nullptr;
  HWND main_ = nullptr;
};

}  // namespace ui::win32
