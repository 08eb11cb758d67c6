/*
 * Makes and keeps the GDI objects that the peers of one backend share. Fonts and brushes are
 * created on first request, stored under a key describing them and deleted together in the
 * destructor, so callers must not delete what they get. The system colours are copied once at
 * construction. Cursors come from the system, except for the split cursor, which is drawn here bit
 * by bit.
 */
#include "backend_state.h"

#include <algorithm>
#include <cwchar>

#include "platform/win32/utf16.h"
#include "ui/win32/backend.h"

namespace ui::win32 {

BackendState::BackendState() : Thread(GetCurrentThreadId()) {
  for (int i = 0; i < SystemColours::Count; ++i) SysColours.Entries[i] = Colour(GetSysColor(i));
}

BackendState::~BackendState() {
  if (split_) {
    // A cursor must not be destroyed while it is in use, so the arrow replaces it first.
    if (GetCursor() == split_) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    DestroyCursor(split_);
  }
  for (auto& [key, font] : Fonts) DeleteObject(font);
  for (auto& [key, brush] : Brushes) DeleteObject(brush);
}

HFONT BackendState::FontFor(const Font& font) {
  const std::wstring name = platform::win32::ToUtf16(font.Name);
  // The key holds each property that varies between fonts: Tahoma, height 13, bold gives
  // "Tahoma|13b".
  std::wstring key = name + L"|" + std::to_wstring(font.Height) + (font.Bold ? L"b" : L"") +
                     (font.Italic ? L"i" : L"") + (font.Underline ? L"u" : L"");
  auto it = Fonts.find(key);
  if (it != Fonts.end()) return it->second;
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading. The lower limit of 1
  // avoids 0, which would mean a default size.
  lf.lfHeight = -std::max(font.Height, 1);
  lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Italic;
  lf.lfUnderline = font.Underline;
  // Asking for the Cyrillic character set makes the font mapper pick a face that has the
  // Russian letters, whatever the system's code page.
  lf.lfCharSet = RUSSIAN_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so a long name is cut
  // and still ends in a null.
  wcsncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
  HFONT f = CreateFontIndirectW(&lf);
  // The stock font is cached like the others; deleting a stock object later does no harm.
  if (!f) f = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  Fonts.emplace(key, f);
  return f;
}

HBRUSH BackendState::BrushFor(COLORREF colour) {
  auto it = Brushes.find(colour);
  if (it != Brushes.end()) return it->second;
  HBRUSH b = CreateSolidBrush(colour);
  Brushes.emplace(colour, b);
  return b;
}

// A horizontal bar with arrows up and down: the split cursor the curve editor shows.
HCURSOR BackendState::SplitCursor() {
  if (split_) return split_;
  constexpr int n = 32;
  BYTE andMask[n * n / 8];
  BYTE xorMask[n * n / 8];
  // AND 1 with XOR 0 leaves the screen as it is, so the cursor starts out fully transparent.
  std::fill(std::begin(andMask), std::end(andMask), BYTE(0xFF));
  std::fill(std::begin(xorMask), std::end(xorMask), BYTE(0));
  auto black = [&](int x, int y) {  // a black pixel: AND 0, XOR 0
    // Each row takes 4 bytes, leftmost pixel in the highest bit: (15, 14) is byte 14 * 4 + 1 = 57,
    // mask 0x01.
    andMask[y * n / 8 + x / 8] &= BYTE(~(0x80 >> (x % 8)));
  };
  const int cx = 15, cy = 15;
  // Two bars on rows 14 and 16, from column 5 to 25, leave row 15 between them transparent.
  for (int x = cx - 10; x <= cx + 10; ++x) {
    black(x, cy - 1);
    black(x, cy + 1);
  }
  for (int y = cy - 9; y <= cy + 9; ++y)
    if (y < cy - 1 || y > cy + 1) black(cx, y);
  // The arrowheads widen from 1 pixel at the tips, rows 5 and 25, to 9 pixels at rows 9 and 21.
  for (int d = 0; d < 5; ++d)
    for (int x = cx - d; x <= cx + d; ++x) {
      black(x, cy - 10 + d);
      black(x, cy + 10 - d);
    }
  split_ = CreateCursor(ModuleInstance(), cx, cy, n, n, andMask, xorMask);
  // The fallback is a shared system cursor and is not kept in split_, so the destructor never
  // destroys it.
  return split_ ? split_ : LoadCursorW(nullptr, IDC_SIZENS);
}

HCURSOR BackendState::CursorFor(ui::Cursor cursor) {
  const wchar_t* id = IDC_ARROW;
  switch (cursor) {
    case crVSplit: return SplitCursor();
    // A null cursor handle hides the pointer.
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: id = IDC_WAIT; break;
    case crNo:
    case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursorW(nullptr, id);
}

}  // namespace ui::win32
