/*
 * Shows a UTF-8 text and caption in a Windows message box with an OK button, returning once the
 * user closes it.
 */
#include "platform/win32/message_box.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace platform::win32 {

namespace {

UINT IconFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return MB_ICONINFORMATION;
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::Error: return MB_ICONERROR;
    // None falls through to 0, which adds no icon flag.
    case MessageIcon::None: break;
  }
  return 0;
}

}  // namespace

void Win32MessageBox::Show(std::string_view text, std::string_view caption, MessageIcon icon) {
  // These named strings keep the characters alive during the call.
  const std::wstring wideText = ToUtf16(text);
  const std::wstring wideCaption = ToUtf16(caption);
  MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(),
              MB_OK | MB_TASKMODAL | IconFlags(icon));
}

}  // namespace platform::win32
