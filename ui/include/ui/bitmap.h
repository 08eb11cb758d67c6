#pragma once
// Our own 24-bit pixel buffers and the canvas that draws into them.
//
// Pixels are stored top-down as blue, green, red bytes, rows padded to four bytes: the layout of
// a top-down 24-bit device-independent bitmap, so a native peer can blit rows as they stand.
// New pixels are white. Every drawing operation is clipped to the bitmap.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "ui/types.h"

namespace ui {

class Bitmap;

enum class PenStyle { Solid, Clear };
enum class BrushStyle { Solid, Clear };

struct Pen {
  ui::Colour Colour = clBlack;
  PenStyle Style = PenStyle::Solid;
};

struct Brush {
  ui::Colour Colour = clWhite;
  BrushStyle Style = BrushStyle::Solid;
};

// Draws into one bitmap. Colours are colour words; system colour words are resolved through the
// canvas's system colour table. Rectangles cover Left..Right-1 x Top..Bottom-1; lines leave out
// their end point.
class Canvas {
 public:
  explicit Canvas(Bitmap& target);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  ui::Pen Pen;
  ui::Brush Brush;

  Bitmap& Target() { return *target_; }

  void MoveTo(int x, int y);
  // A line from the pen position to (x, y), end point left out; the pen position moves there.
  // Sloped lines follow Bresenham's rule.
  void LineTo(int x, int y);
  Point PenPos() const { return penPos_; }
  void SetPenPos(Point p) { penPos_ = p; }
  // Lines through the points in order, as MoveTo(first) followed by LineTo for the others.
  void Polyline(std::span<const Point> points);

  ui::Colour Pixel(int x, int y) const;  // clNone outside the bitmap
  void SetPixel(int x, int y, ui::Colour colour);

  // Filled with the brush (nothing for an empty rectangle).
  void FillRect(const Rect& r);
  // Outline in the pen, inside in the brush; swapped corners are put in order.
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const Rect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // A one-pixel outline in the brush colour.
  void FrameRect(const Rect& r);
  // The ellipse inscribed in the box: outline in the pen, inside in the brush; symmetric, and
  // touching each edge of the box at its middle.
  void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const Rect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Copies `source` with its top-left pixel at (x, y).
  void Draw(int x, int y, const Bitmap& source);
  // Copies the part `from` of `source` (clipped to it) with the part's top-left pixel at (x, y).
  void Draw(int x, int y, const Bitmap& source, const Rect& from);
  // Copies several parts of `source`, each to where it lies when the source's top-left pixel is
  // at (x, y), and reports them as one change (OnChangedParts, when set). At most 64 parts.
  void DrawParts(int x, int y, const Bitmap& source, std::span<const Rect> parts);

  // The table that resolves system colour words (the classic scheme unless set).
  void SetSystemColours(const SystemColours* table);
  const SystemColours& Colours() const { return *colours_; }

  // Called with the area each drawing operation changed (already clipped; never empty).
  // A form uses it to tell its peer which part of the window to repaint.
  std::function<void(const Rect&)> OnChanged;
  // Called instead, when set, with all the areas one DrawParts changed.
  std::function<void(std::span<const Rect>)> OnChangedParts;

 private:
  void Changed(const Rect& r);
  // Draw's copy; returns the area it changed (empty when nothing).
  Rect CopyPart(int x, int y, const Bitmap& source, const Rect& from);
  void HLine(int x0, int x1, int y, std::uint32_t rgb);
  void VLine(int x, int y0, int y1, std::uint32_t rgb);
  void Line(int x0, int y0, int x1, int y1, std::uint32_t rgb);

  Bitmap* target_;
  Point penPos_;
  const SystemColours* colours_;
};

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  ~Bitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  // Keeps the pixels that stay inside; new pixels are white. Negative sizes count as 0.
  void SetSize(int width, int height);
  Rect Bounds() const { return Rect{0, 0, width_, height_}; }

  ui::Colour Pixel(int x, int y) const;  // RGB colour word; clNone outside
  void SetPixel(int x, int y, ui::Colour rgb);

  // Row y (0 = top): Width() pixels of blue, green, red bytes. y must be inside.
  std::uint8_t* Row(int y) { return data_.data() + std::size_t(y) * std::size_t(stride_); }
  const std::uint8_t* Row(int y) const {
    return data_.data() + std::size_t(y) * std::size_t(stride_);
  }
  int Stride() const { return stride_; }
  const std::uint8_t* Data() const { return data_.data(); }

  ui::Canvas& Canvas() { return *canvas_; }

  friend bool operator==(const Bitmap& a, const Bitmap& b);

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> data_;
  std::unique_ptr<ui::Canvas> canvas_;
};

}  // namespace ui
