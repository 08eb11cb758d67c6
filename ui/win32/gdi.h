#pragma once
// The drawing helpers of the peers: our 24-bit bitmaps onto a DC (one bitmap-info builder for
// every blit), text in a control's font, measured text, the 3-D frames, lines and boxes, and
// double-buffered painting for our custom-drawn windows.
#include <windows.h>

#include <string>

#include "gdi_objects.h"
#include "ui/bitmap.h"
#include "ui/types.h"

namespace ui::win32 {

// How the GDI reads our pixels: `width` pixels of 24-bit rows, `rows` of them, top-down.
BITMAPINFO BitmapInfo24(int width, int rows);

// Blits rows of our bitmap: `area` of `bitmap` (clipped to it) to (x, y) of the DC, as 32-bit
// pixels (what the display takes without converting), widened into a buffer kept between calls.
void BlitBitmap(HDC dc, int x, int y, const ui::Bitmap& bitmap, const Rect& area);
// The whole bitmap stretched over `to`, pixel for pixel without blending.
void StretchBitmap(HDC dc, const RECT& to, const ui::Bitmap& bitmap);

// Draws text with the given font and colour, on what is already there.
void DrawTextIn(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r, UINT format);
// The height of a line of text in the font.
int TextHeight(HFONT font);
// The width of the text on one line in the font.
int TextWidth(HDC dc, HFONT font, const std::wstring& text);
// The rectangle the text takes (DT_CALCRECT): one line, or wrapped at `r`'s width.
RECT MeasureText(HFONT font, const std::wstring& text, RECT r, UINT format);
// The same for one line, widened to whatever the drawn glyphs cover: with a substituted font
// the glyphs can reach a few pixels past the sum of their advances.
RECT MeasureInkedLine(HFONT font, const std::wstring& text, UINT format);

// Frames `width` pixels deep, inside `r`, which shrinks by what they take: light at the top and
// left, dark at the bottom and right for a raised look (the other way round for a lowered one).
void Frame3D(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, int width);
// A line from (x0, y0) to (x1, y1), leaving out its end point.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour);
// A rectangle filled with `fill`, outlined with `edge`.
void Box(HDC dc, const RECT& r, COLORREF fill, COLORREF edge);
// A fill with a colour that is not one of the backend's kept brushes.
void FillSolid(HDC dc, const RECT& r, COLORREF colour);

// Painting into a memory bitmap of the client size, copied to the window in one blit at the
// end, so a repaint never flickers.
class BufferedPaint {
 public:
  explicit BufferedPaint(HWND hwnd);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
  HDC Dc() const { return mem_.Get(); }
  RECT Client() const { return client_; }

 private:
  PaintDc paint_;  // first made, last gone: EndPaint after the buffer is put away
  RECT client_;
  MemoryDc mem_;
  OwnedBitmap bitmap_;
  Selected selected_;
};

}  // namespace ui::win32
