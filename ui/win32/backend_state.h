#pragma once
// What the peers of one backend share: the thread's loop, the system colours that colour words
// resolve through, and the fonts, brushes and cursors made for the controls, each made once and
// kept until the backend goes.
#include <windows.h>

#include <map>
#include <string>

#include "application_window.h"
#include "message_loop.h"
#include "ui/types.h"

namespace ui::win32 {

struct BackendState {
  BackendState();
  ~BackendState();
  BackendState(const BackendState&) = delete;
  BackendState& operator=(const BackendState&) = delete;

  Win32Loop Loop;
  SystemColours SysColours{};
  DWORD Thread = 0;
  std::map<std::wstring, HFONT> Fonts;
  std::map<COLORREF, HBRUSH> Brushes;
  // A program's forms are owned by its application window (see Win32Backend).
  bool UseApplicationWindow = false;
  ApplicationWindow AppWindow;

  HFONT FontFor(const Font& font);
  HBRUSH BrushFor(COLORREF colour);
  COLORREF Resolve(Colour colour) const { return COLORREF(SysColours.Resolve(colour)); }
  HCURSOR CursorFor(ui::Cursor cursor);

 private:
  HCURSOR SplitCursor();
  HCURSOR split_ = nullptr;
};

}  // namespace ui::win32
