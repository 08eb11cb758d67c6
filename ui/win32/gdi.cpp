/*
 * Draws 24-bit bitmaps, text, frames and shapes through GDI and measures text for layout. Pens,
 * brushes, fonts and scratch bitmaps enter a DC through scoped owners, so the DC gets its earlier
 * objects back, while text colour, background mode and stretch mode stay as last set. BlitBitmap
 * widens its pixels into one static buffer, which ties it to a single thread. BufferedPaint ties a
 * paint to its lifetime: the constructor opens the paint and a memory bitmap, callers draw there,
 * and the destructor copies the result to the window.
 */
#include "gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ui::win32 {

namespace {

// GDI reads BI_RGB rows as padded to a multiple of four bytes: a 24-bit row of 5 pixels holds 15
// bytes but takes 16. Pixels passed with this header must be laid out that way; 32-bit rows need
// no padding.
BITMAPINFO BitmapInfo(int width, int rows, WORD bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -rows;  // negative: the first row is the top one
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = bits;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

// `count` pixels of blue, green, red bytes as 32-bit words, four at a time from three words.
void WidenRow(const uint8_t* from, uint32_t* to, int count) {
  // The words are little-endian, so blue ends in the low byte and the top byte is 0. For bytes 01
  // 02 03 04 05 06 07 08, w[0] is 0x04030201 and w[1] is 0x08070605: the first pixel is 0x030201,
  // and the second joins 04 with 0605 into 0x060504.
  int i = 0;
  for (; i + 4 <= count; i += 4, from += 12) {
    uint32_t w[3];
    // Copied rather than read through a cast, as a start of Left * 3 bytes into a row need not be
    // aligned for 32-bit reads.
    std::memcpy(w, from, sizeof w);
    to[i] = w[0] & 0xFFFFFF;
    to[i + 1] = (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
    to[i + 2] = (w[1] >> 16) | ((w[2] & 0xFF) << 16);
    to[i + 3] = w[2] >> 8;
  }
  // The up to three pixels left over go byte by byte, so nothing past the last pixel is read.
  for (; i < count; ++i, from += 3)
    to[i] = uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16;
}

// The pixels of the last blit, kept for the next: the window layer draws on one thread, and a
// blit then allocates nothing once the largest area has been seen.
std::vector<uint32_t>& BlitPixels() {
  static std::vector<uint32_t> pixels;
  return pixels;
}

}  // namespace

BITMAPINFO BitmapInfo24(int width, int rows) { return BitmapInfo(width, rows, 24); }

void BlitBitmap(HDC dc, int x, int y, const ui::Bitmap& bitmap, const Rect& want) {
  Rect area = Intersect(want, bitmap.Bounds());
  if (area.IsEmpty()) return;
  // The target moves by what clipping cut off: if Left rises from -5 to 0, x grows by 5.
  x += area.Left - want.Left;
  y += area.Top - want.Top;
  // The display takes 32-bit pixels as they stand; 24-bit rows it would convert pixel by pixel,
  // so the area is widened here first, which costs a fraction of that.
  const int width = area.Width(), rows = area.Height();
  std::vector<uint32_t>& pixels = BlitPixels();
  const std::size_t need = std::size_t(width) * std::size_t(rows);
  // The buffer only grows. Words past `need` may be left from a larger blit; the header below
  // keeps GDI from reading them.
  if (pixels.size() < need) pixels.resize(need);
  for (int r = 0; r < rows; ++r)
    WidenRow(bitmap.Row(area.Top + r) + std::size_t(area.Left) * 3,
             pixels.data() + std::size_t(r) * std::size_t(width), width);
  const BITMAPINFO bmi = BitmapInfo(width, rows, 32);
  SetDIBitsToDevice(dc, x, y, DWORD(width), DWORD(rows), 0, 0, 0, UINT(rows), pixels.data(), &bmi,
                    DIB_RGB_COLORS);
}

void StretchBitmap(HDC dc, const RECT& to, const ui::Bitmap& bitmap) {
  const BITMAPINFO bmi = BitmapInfo24(bitmap.Width(), bitmap.Height());
  // COLORONCOLOR drops or repeats whole pixels when the size changes instead of combining them.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, bitmap.Width(),
                bitmap.Height(), bitmap.Data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
}

void DrawTextIn(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r,
                UINT format) {
  Selected selected(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  // DT_NOPREFIX draws an & as itself instead of underlining the letter after it.
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_NOPREFIX);
}

int TextHeight(HFONT font) {
  // Declared before `selected`, so the font leaves the DC before the DC is released.
  WindowDc screen(nullptr);
  Selected selected(screen.Get(), font);
  TEXTMETRICW tm{};
  GetTextMetricsW(screen.Get(), &tm);
  return tm.tmHeight;
}

int TextWidth(HDC dc, HFONT font, const std::wstring& text) {
  Selected selected(dc, font);
  SIZE size{};
  // Counts each character as it stands, & and line breaks included; `size` starts at zero, so a
  // failed call gives 0.
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size.cx;
}

RECT MeasureText(HFONT font, const std::wstring& text, RECT r, UINT format) {
  WindowDc screen(nullptr);
  Selected selected(screen.Get(), font);
  DrawTextW(screen.Get(), text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
  return r;
}

// Draws the line black on white into a scratch bitmap with spare columns on the right, then looks
// for the last inked column. With a measured right of 40 and bottom of 16, the bitmap is 56 wide;
// ink in column 42 makes the right edge 43.
RECT MeasureInkedLine(HFONT font, const std::wstring& text, UINT format) {
  RECT r = MeasureText(font, text, RECT{0, 0, 0, 0}, format);
  // Room past the advances for the ink to show in: a line height is far more than it needs.
  const int slack = std::max<int>(8, r.bottom);
  const int w = r.right + slack, h = std::max<int>(1, r.bottom);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  WindowDc screen(nullptr);
  void* bits = nullptr;
  OwnedBitmap dib(CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  // Without a bitmap to look at, the plain measurement is the answer.
  if (!dib || bits == nullptr) return r;
  MemoryDc mem(screen.Get());
  // `dib` is declared earlier and so deleted later: a bitmap cannot be deleted while a DC holds
  // it.
  Selected selected(mem.Get(), dib.Get());
  auto* pixels = static_cast<uint32_t*>(bits);
  std::fill(pixels, pixels + std::size_t(w) * std::size_t(h), 0x00FFFFFFu);
  RECT area{0, 0, w, h};
  // DT_CALCRECT must go, or DrawTextW would measure again and draw nothing.
  DrawTextIn(mem.Get(), font, RGB(0, 0, 0), text, area, (format & ~DT_CALCRECT) | DT_LEFT);
  // GDI may batch drawing calls; they must be finished before the pixels are read directly.
  GdiFlush();
  // Going from the right, the first inked column found is the furthest. Columns left of r.right
  // are not searched, so the result never gets narrower than the measurement.
  for (int x = w - 1; x >= r.right; --x) {
    for (int y = 0; y < h; ++y) {
      if ((pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0x00FFFFFFu) != 0x00FFFFFFu) {
        r.right = x + 1;
        return r;
      }
    }
  }
  return r;
}

// LineTo leaves out its end point. For a 10 by 10 rectangle at 0, the light pen stops short of
// (9,0) and the dark pen starts there; the dark one then runs along the bottom through (0,9), so
// both shared corners are dark.
void Frame3D(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight, int width) {
  if (width <= 0) return;
  OwnedPen tl = SolidPen(topLeft), br = SolidPen(bottomRight);
  // Stops once a side is down to one pixel, so `r` cannot turn inside out: a 3 by 3 rectangle
  // takes one ring and ends as 1 by 1.
  for (int i = 0; i < width && r.right - r.left > 1 && r.bottom - r.top > 1; ++i) {
    Selected pen(dc, tl.Get());
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    pen.Swap(br.Get());
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    InflateRect(&r, -1, -1);
  }
}

// `pen` is declared before `selected`, so the DC lets go of it before it is deleted; Box depends
// on the same order.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  OwnedPen pen = SolidPen(colour);
  Selected selected(dc, pen.Get());
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void Box(HDC dc, const RECT& r, COLORREF fill, COLORREF edge) {
  OwnedPen pen = SolidPen(edge);
  OwnedBrush brush = SolidBrush(fill);
  Selected selectedPen(dc, pen.Get());
  Selected selectedBrush(dc, brush.Get());
  // Rectangle leaves out the right and bottom coordinates: with a right of 10 the edge is drawn in
  // column 9.
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  OwnedBrush brush = SolidBrush(colour);
  FillRect(dc, &r, brush.Get());
}

namespace {
RECT ClientOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}
}  // namespace

// The members are made in declaration order, each from those before it. The bitmap is modelled on
// the paint DC, as a new memory DC holds a monochrome one and would yield the same. A side of 0 is
// raised to 1 so that a real bitmap is made. Its contents start undefined, so the painter must
// cover the whole client area.
BufferedPaint::BufferedPaint(HWND hwnd)
    : paint_(hwnd),
      client_(ClientOf(hwnd)),
      mem_(paint_.Get()),
      bitmap_(CreateCompatibleBitmap(paint_.Get(), std::max<LONG>(client_.right, 1),
                                     std::max<LONG>(client_.bottom, 1))),
      selected_(mem_.Get(), bitmap_.Get()) {}

// The body runs before any member goes, so the bitmap is still selected and the paint still open.
BufferedPaint::~BufferedPaint() {
  BitBlt(paint_.Get(), 0, 0, client_.right, client_.bottom, mem_.Get(), 0, 0, SRCCOPY);
}

}  // namespace ui::win32
