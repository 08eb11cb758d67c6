/*
 * Stores an image as rows of three bytes per pixel, blue first, each row padded to a multiple of
 * four bytes. A canvas bound to the object draws into it. Reading outside the image gives clNone,
 * and writing there does nothing.
 */
#include "ui/bitmap.h"

#include <algorithm>
#include <cstring>

namespace ui {

Bitmap::Bitmap() : canvas_(std::make_unique<ui::Canvas>(*this)) {}

Bitmap::Bitmap(int width, int height) : Bitmap() { SetSize(width, height); }

// The canvas is made anew rather than copied, because a canvas points at the bitmap it draws on.
Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      stride_(other.stride_),
      data_(other.data_),
      canvas_(std::make_unique<ui::Canvas>(*this)) {}

// Only the pixels and sizes are taken over: this bitmap keeps its canvas and the handlers set on
// it.
Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    data_ = other.data_;
  }
  return *this;
}

Bitmap::~Bitmap() = default;

void Bitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Rounds up to four bytes: a width of 5 needs 15 bytes and gets 16.
  int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> data(std::size_t(stride) * std::size_t(height), 0xFF);
  int keepRows = std::min(height, height_);
  std::size_t keepBytes = std::size_t(std::min(width, width_)) * 3;
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(data.data() + std::size_t(y) * stride, Row(y), keepBytes);
  // The members change only now, since Row(y) above still had to read the old buffer with the old
  // stride.
  data_.swap(data);
  width_ = width;
  height_ = height;
  stride_ = stride;
}

Colour Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
  const std::uint8_t* p = Row(y) + std::size_t(x) * 3;
  return Rgb(p[2], p[1], p[0]);
}

void Bitmap::SetPixel(int x, int y, Colour rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = Row(y) + std::size_t(x) * 3;
  p[0] = BlueOf(rgb);
  p[1] = GreenOf(rgb);
  p[2] = RedOf(rgb);
}

// Compares pixel bytes only, as the padding at the end of a row carries no meaning.
bool operator==(const Bitmap& a, const Bitmap& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_) return false;
  for (int y = 0; y < a.height_; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), std::size_t(a.width_) * 3) != 0) return false;
  return true;
}

}  // namespace ui
