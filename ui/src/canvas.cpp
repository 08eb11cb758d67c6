// Pixel drawing. Each primitive clips once against the bitmap and then writes rows through raw
// pointers; lines are computed in 64-bit so far-off coordinates neither overflow nor loop long.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/bitmap.h"

namespace ui {
namespace {

// A pixel as its stored bytes: blue and green as one 16-bit word (little-endian), then red.
// Two stores per pixel instead of three: column walks are bound by stores, one cache line a row.
struct Bgr {
  std::uint16_t BG;
  std::uint8_t R;
  std::uint8_t B() const { return std::uint8_t(BG & 0xFF); }
  std::uint8_t G() const { return std::uint8_t(BG >> 8); }
};

Bgr ToBgr(std::uint32_t rgb) {
  return Bgr{std::uint16_t(BlueOf(rgb) | (GreenOf(rgb) << 8)), RedOf(rgb)};
}

inline void Put(std::uint8_t* p, Bgr c) {
  std::memcpy(p, &c.BG, 2);
  p[2] = c.R;
}

void FillSpan(std::uint8_t* p, int count, Bgr c) {
  if (count <= 0) return;
  if (c.B() == c.G() && c.G() == c.R) {
    std::memset(p, c.R, std::size_t(count) * 3);
    return;
  }
  for (int i = 0; i < count; ++i, p += 3) Put(p, c);
}

// Floor division for a positive divisor.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// Cuts the segment to the box in floating point; false when it misses the box. Used only for
// coordinates so far out that exact integer stepping could overflow.
bool ClipFar(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax,
             double ymax) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    double t = q[k] / p[k];
    if (p[k] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
  return true;
}

}  // namespace

Canvas::Canvas(Bitmap& target) : target_(&target), colours_(&ClassicSystemColours()) {}

void Canvas::SetSystemColours(const SystemColours* table) {
  colours_ = table ? table : &ClassicSystemColours();
}

void Canvas::Changed(const Rect& r) {
  if (OnChanged && !r.IsEmpty()) OnChanged(r);
}

void Canvas::MoveTo(int x, int y) { penPos_ = Point{x, y}; }

void Canvas::LineTo(int x, int y) {
  if (Pen.Style != PenStyle::Clear) Line(penPos_.X, penPos_.Y, x, y, colours_->Resolve(Pen.Colour));
  penPos_ = Point{x, y};
}

void Canvas::Polyline(std::span<const Point> points) {
  if (points.empty()) return;
  MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

Colour Canvas::Pixel(int x, int y) const { return target_->Pixel(x, y); }

void Canvas::SetPixel(int x, int y, Colour colour) {
  if (!target_->Bounds().Contains(x, y)) return;
  target_->SetPixel(x, y, colours_->Resolve(colour));
  Changed(Rect{x, y, x + 1, y + 1});
}

// Columns x0..x1-1 of row y.
void Canvas::HLine(int x0, int x1, int y, std::uint32_t rgb) {
  if (y < 0 || y >= target_->Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, target_->Width());
  if (x0 >= x1) return;
  FillSpan(target_->Row(y) + std::size_t(x0) * 3, x1 - x0, ToBgr(rgb));
}

// Rows y0..y1-1 of column x.
void Canvas::VLine(int x, int y0, int y1, std::uint32_t rgb) {
  if (x < 0 || x >= target_->Width()) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, target_->Height());
  if (y0 >= y1) return;
  Bgr c = ToBgr(rgb);
  const std::ptrdiff_t stride = target_->Stride();
  std::uint8_t* p = target_->Row(y0) + std::size_t(x) * 3;
  for (int y = y0; y < y1; ++y, p += stride) Put(p, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  const int w = target_->Width(), h = target_->Height();
  if (w <= 0 || h <= 0) return;
  if (x0 == x1 && y0 == y1) return;
  if (y0 == y1) {
    // End point left out: (x1, y) is not covered, whichever way the line runs.
    int a = x1 > x0 ? x0 : x1 + 1;
    int b = x1 > x0 ? x1 : x0 + 1;
    HLine(a, b, y0, rgb);
    Changed(Intersect(Rect{a, y0, b, y0 + 1}, target_->Bounds()));
    return;
  }
  if (x0 == x1) {
    int a = y1 > y0 ? y0 : y1 + 1;
    int b = y1 > y0 ? y1 : y0 + 1;
    VLine(x0, a, b, rgb);
    Changed(Intersect(Rect{x0, a, x0 + 1, b}, target_->Bounds()));
    return;
  }
  // Both ends inside (the display's lines): every pixel is inside, no clipping to work out.
  if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h && x1 >= 0 && x1 < w && y1 >= 0 && y1 < h) {
    const int dx = x1 - x0, dy = y1 - y0;
    const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int n = xMajor ? adx : ady, dMinor = xMajor ? ady : adx;
    const std::ptrdiff_t stride = target_->Stride();
    const std::ptrdiff_t xStep = dx > 0 ? 3 : -3, yStep = dy > 0 ? stride : -stride;
    const std::ptrdiff_t majorStep = xMajor ? xStep : yStep, minorStep = xMajor ? yStep : xStep;
    const Bgr c = ToBgr(rgb);
    std::uint8_t* p = target_->Row(y0) + std::size_t(x0) * 3;
    if (dMinor == 1) {
      // Same rounding as the stepping below: the minor step comes after (n + 1) / 2 pixels.
      const int split = (n + 1) / 2;
      for (int i = 0; i < split; ++i, p += majorStep) Put(p, c);
      p += minorStep;
      for (int i = split; i < n; ++i, p += majorStep) Put(p, c);
    } else {
      // Bresenham: the minor offset of step i is floor((2 i dMinor + n) / 2n).
      int rem = n;
      const int inc = 2 * dMinor, den = 2 * n;
      for (int i = 0; i < n; ++i) {
        Put(p, c);
        p += majorStep;
        rem += inc;
        if (rem >= den) {
          rem -= den;
          p += minorStep;
        }
      }
    }
    if (OnChanged) {
      // The last pixel drawn is one step short of the end point.
      const int lx = x1 - (xMajor ? (dx > 0 ? 1 : -1) : 0);
      const int ly = y1 - (xMajor ? 0 : (dy > 0 ? 1 : -1));
      // Its minor coordinate may still differ from the end's by the final step's rounding.
      const std::int64_t lastMinorOffset =
          (2 * std::int64_t(n - 1) * dMinor + n) / (2 * std::int64_t(n));
      const int lmx = xMajor ? lx : x0 + (dx > 0 ? 1 : -1) * int(lastMinorOffset);
      const int lmy = xMajor ? y0 + (dy > 0 ? 1 : -1) * int(lastMinorOffset) : ly;
      Changed(
          Rect{std::min(x0, lmx), std::min(y0, lmy), std::max(x0, lmx) + 1, std::max(y0, lmy) + 1});
    }
    return;
  }
  // Far-off end points are first brought near the bitmap, so that the exact stepping below
  // stays well inside 64 bits. Only points far outside move; what lands inside is unchanged
  // up to the rounding of such a cut.
  constexpr std::int64_t Far = std::int64_t(1) << 24;
  auto far = [&](std::int64_t v, std::int64_t limit) { return v < -Far || v > limit + Far; };
  if (far(x0, w) || far(x1, w) || far(y0, h) || far(y1, h)) {
    const double margin = double(std::int64_t(1) << 20);
    double fx0 = x0, fy0 = y0, fx1 = x1, fy1 = y1;
    if (!ClipFar(fx0, fy0, fx1, fy1, -margin, -margin, w + margin, h + margin)) return;
    const bool keepStart = !far(x0, w) && !far(y0, h);
    const bool keepEnd = !far(x1, w) && !far(y1, h);
    if (!keepStart) x0 = int(std::lround(fx0)), y0 = int(std::lround(fy0));
    if (!keepEnd) x1 = int(std::lround(fx1)), y1 = int(std::lround(fy1));
    if (x0 == x1 && y0 == y1) return;
    Line(x0, y0, x1, y1, rgb);
    return;
  }
  // Bresenham: step i (0..n-1) along the major axis; the minor offset is the rounded
  // i * dMinor / dMajor, computed in closed form so that clipping can start anywhere.
  const std::int64_t dx = std::int64_t(x1) - x0, dy = std::int64_t(y1) - y0;
  const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const bool xMajor = adx >= ady;
  const std::int64_t n = xMajor ? adx : ady;  // pixels drawn (end left out)
  const std::int64_t dMinor = xMajor ? ady : adx;
  const std::int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  const int majorSign = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int minorSign = (xMajor ? dy : dx) > 0 ? 1 : -1;
  const std::int64_t majorLimit = xMajor ? w : h, minorLimit = xMajor ? h : w;
  auto minorAt = [&](std::int64_t i) {
    return minorStart + minorSign * FloorDiv(2 * i * dMinor + n, 2 * n);
  };
  // Steps whose major coordinate lies inside.
  std::int64_t lo = 0, hi = n;  // [lo, hi)
  if (majorSign > 0) {
    lo = std::max(lo, -majorStart);
    hi = std::min(hi, majorLimit - majorStart);
  } else {
    lo = std::max(lo, majorStart - (majorLimit - 1));
    hi = std::min(hi, majorStart + 1);
  }
  if (lo >= hi) return;
  // The minor coordinate is monotonic in i: narrow [lo, hi) to where it lies inside (nothing to
  // do when both ends lie inside, the usual case).
  auto inside = [&](std::int64_t i) {
    std::int64_t m = minorAt(i);
    return m >= 0 && m < minorLimit;
  };
  auto before = [&](std::int64_t i) {  // minor has not yet reached the inside
    std::int64_t m = minorAt(i);
    return minorSign > 0 ? m < 0 : m >= minorLimit;
  };
  const bool allInside =
      x0 >= 0 && x0 < w && y0 >= 0 && y0 < h && x1 >= 0 && x1 < w && y1 >= 0 && y1 < h;
  if (!allInside && !inside(lo)) {
    if (!before(lo)) return;      // already past the inside
    std::int64_t a = lo, b = hi;  // first i in [a, b) that is not before
    while (a < b) {
      std::int64_t mid = a + (b - a) / 2;
      if (before(mid))
        a = mid + 1;
      else
        b = mid;
    }
    lo = a;
    if (lo >= hi || !inside(lo)) return;
  }
  if (!allInside && !inside(hi - 1)) {
    std::int64_t a = lo, b = hi - 1;  // last inside i in [a, b]
    while (a < b) {
      std::int64_t mid = a + (b - a + 1) / 2;
      if (inside(mid))
        a = mid;
      else
        b = mid - 1;
    }
    hi = a + 1;
  }
  const Bgr c = ToBgr(rgb);
  const std::ptrdiff_t stride = target_->Stride();
  const std::ptrdiff_t majorStep = xMajor ? 3 * majorSign : stride * majorSign;
  const std::ptrdiff_t minorStep = xMajor ? stride * minorSign : 3 * minorSign;
  auto run = [&](std::int64_t i, std::int64_t len, std::int64_t m) {
    const std::int64_t major = majorStart + majorSign * i, minor = minorStart + minorSign * m;
    if (xMajor) {
      const std::int64_t first = majorSign > 0 ? major : major - len + 1;
      FillSpan(target_->Row(int(minor)) + std::size_t(first) * 3, int(len), c);
    } else {
      std::uint8_t* p = target_->Row(int(major)) + std::size_t(minor) * 3;
      for (std::int64_t k = 0; k < len; ++k, p += majorStep) Put(p, c);
    }
  };
  if (dMinor == 1) {
    // One step across (a polyline through neighbouring bins): two runs, split at the middle.
    const std::int64_t split = (n + 1) / 2;
    if (lo < split) run(lo, std::min(hi, split) - lo, 0);
    if (hi > split) run(std::max(lo, split), hi - std::max(lo, split), 1);
  } else if (n >= 4 * dMinor) {
    // Steep (or shallow) lines are runs along the major axis: one division per run, then a
    // tight loop, instead of a decision per pixel.
    // Run m starts at the first step i with 2*i*dMinor >= 2*n*m - n; that bound advances by
    // 2n per run, kept as quotient and remainder of the division by 2*dMinor.
    std::int64_t i = lo;
    std::int64_t m = FloorDiv(2 * i * dMinor + n, 2 * n);
    const std::int64_t d = 2 * dMinor;
    const std::int64_t a = 2 * n * (m + 1) - n;  // numerator of the next run's start
    std::int64_t q = FloorDiv(a, d);
    std::int64_t r = a - q * d;
    const std::int64_t stepQ = (2 * n) / d, stepR = (2 * n) % d;
    while (i < hi) {
      const std::int64_t j = std::min(hi, q + (r != 0 ? 1 : 0));
      run(i, j - i, m);
      i = j;
      ++m;
      q += stepQ;
      r += stepR;
      if (r >= d) {
        r -= d;
        ++q;
      }
    }
  } else {
    const std::int64_t first = minorAt(lo);
    const int x = int(xMajor ? majorStart + majorSign * lo : first);
    const int y = int(xMajor ? first : majorStart + majorSign * lo);
    std::int64_t den = 2 * n;
    std::int64_t rem = (2 * lo * dMinor + n) % den;
    std::uint8_t* p = target_->Row(y) + std::size_t(x) * 3;
    const std::int64_t inc = 2 * dMinor;
    for (std::int64_t i = lo; i < hi; ++i) {
      Put(p, c);
      p += majorStep;
      rem += inc;
      if (rem >= den) {
        rem -= den;
        p += minorStep;
      }
    }
  }
  if (!OnChanged) return;
  // The box of what was drawn: the first and last pixels drawn are its corners.
  const std::int64_t firstMinor = minorAt(lo);
  const int x = int(xMajor ? majorStart + majorSign * lo : firstMinor);
  const int y = int(xMajor ? firstMinor : majorStart + majorSign * lo);
  std::int64_t lastMajor = majorStart + majorSign * (hi - 1), lastMinor = minorAt(hi - 1);
  int lx = xMajor ? int(lastMajor) : int(lastMinor), ly = xMajor ? int(lastMinor) : int(lastMajor);
  Changed(Rect{std::min(x, lx), std::min(y, ly), std::max(x, lx) + 1, std::max(y, ly) + 1});
}

void Canvas::FillRect(const Rect& r) {
  if (Brush.Style == BrushStyle::Clear) return;
  Rect c = Intersect(r, target_->Bounds());
  if (c.IsEmpty()) return;
  const Bgr colour = ToBgr(colours_->Resolve(Brush.Colour));
  std::uint8_t* first = target_->Row(c.Top) + std::size_t(c.Left) * 3;
  FillSpan(first, c.Width(), colour);
  const std::size_t bytes = std::size_t(c.Width()) * 3;
  for (int y = c.Top + 1; y < c.Bottom; ++y)
    std::memcpy(target_->Row(y) + std::size_t(c.Left) * 3, first, bytes);
  Changed(c);
}

void Canvas::FrameRect(const Rect& r) {
  if (r.IsEmpty() || Brush.Style == BrushStyle::Clear) return;
  const std::uint32_t rgb = colours_->Resolve(Brush.Colour);
  HLine(r.Left, r.Right, r.Top, rgb);
  HLine(r.Left, r.Right, r.Bottom - 1, rgb);
  VLine(r.Left, r.Top, r.Bottom, rgb);
  VLine(r.Right - 1, r.Top, r.Bottom, rgb);
  Changed(Intersect(r, target_->Bounds()));
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  Rect r{left, top, right, bottom};
  if (r.IsEmpty()) return;
  const bool pen = Pen.Style != PenStyle::Clear;
  if (Brush.Style != BrushStyle::Clear) {
    // Without a pen the filled area ends one pixel short, as the outline would have.
    Rect inner = pen ? Rect{left + 1, top + 1, right - 1, bottom - 1}
                     : Rect{left, top, right - 1, bottom - 1};
    Rect c = Intersect(inner, target_->Bounds());
    if (!c.IsEmpty()) {
      const std::uint32_t rgb = colours_->Resolve(Brush.Colour);
      for (int y = c.Top; y < c.Bottom; ++y) HLine(c.Left, c.Right, y, rgb);
    }
  }
  if (pen) {
    const std::uint32_t rgb = colours_->Resolve(Pen.Colour);
    HLine(left, right, top, rgb);
    HLine(left, right, bottom - 1, rgb);
    VLine(left, top, bottom, rgb);
    VLine(right - 1, top, bottom, rgb);
  }
  Changed(Intersect(r, target_->Bounds()));
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const std::int64_t w = std::int64_t(right) - left, h = std::int64_t(bottom) - top;
  if (w <= 0 || h <= 0) return;
  Rect box = Intersect(Rect{left, top, right, bottom}, target_->Bounds());
  if (box.IsEmpty()) return;
  // Pixel (x, y) is inside when its centre lies in the ellipse inscribed in the box. With
  // X = 2x + 1 - (left + right) and Y = 2y + 1 - (top + bottom) (twice the offsets from the
  // centre), that is X^2 h^2 + Y^2 w^2 <= w^2 h^2. Rows are symmetric about the centre.
  const std::int64_t c2x = std::int64_t(left) + right, c2y = std::int64_t(top) + bottom;
  const bool exact = w <= 32768 && h <= 32768;
  const double wd = double(w), hd = double(h);
  // Rightmost inside column of row y, or INT64_MIN when the row is empty.
  auto rightEdge = [&](std::int64_t y) -> std::int64_t {
    if (y < top || y >= bottom) return INT64_MIN;
    std::int64_t Y = 2 * y + 1 - c2y;
    auto in = [&](std::int64_t x) {
      std::int64_t X = 2 * x + 1 - c2x;
      if (exact) return X * X * h * h + Y * Y * w * w <= w * w * h * h;
      double xd = double(X) / wd, yd = double(Y) / hd;
      return xd * xd + yd * yd <= 1.0;
    };
    double t = 1.0 - (double(Y) / hd) * (double(Y) / hd);
    if (t < 0) t = 0;
    std::int64_t X = std::int64_t(std::floor(wd * std::sqrt(t)));
    std::int64_t x = FloorDiv(X + c2x - 1, 2);
    x = std::min<std::int64_t>(x, right - 1);
    while (x + 1 < right && in(x + 1)) ++x;
    while (x >= FloorDiv(c2x - 1, 2) && !in(x)) --x;
    if (x < left || !in(x)) return INT64_MIN;
    return x;
  };
  const bool pen = Pen.Style != PenStyle::Clear, brush = Brush.Style != BrushStyle::Clear;
  const std::uint32_t penRgb = colours_->Resolve(Pen.Colour),
                      brushRgb = colours_->Resolve(Brush.Colour);
  auto clampInt = [](std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  std::int64_t up = rightEdge(box.Top - 1), cur = rightEdge(box.Top);
  for (int y = box.Top; y < box.Bottom; ++y) {
    std::int64_t down = rightEdge(std::int64_t(y) + 1);
    if (cur != INT64_MIN) {
      std::int64_t xr = cur, xl = c2x - 1 - cur;
      // Inside pixels with an outside neighbour above or below form the outline.
      const bool edgeRow = up == INT64_MIN || down == INT64_MIN;
      const std::int64_t innerR = edgeRow ? xl - 1 : std::min({xr - 1, up, down});
      const std::int64_t innerL = c2x - 1 - innerR;
      if (edgeRow || innerL > innerR) {
        if (pen)
          HLine(clampInt(xl), clampInt(xr + 1), y, penRgb);
        else if (brush)
          HLine(clampInt(xl), clampInt(xr + 1), y, brushRgb);
      } else {
        if (brush) HLine(clampInt(innerL), clampInt(innerR + 1), y, brushRgb);
        const std::uint32_t edge = pen ? penRgb : brushRgb;
        if (pen || brush) {
          HLine(clampInt(xl), clampInt(innerL), y, edge);
          HLine(clampInt(innerR + 1), clampInt(xr + 1), y, edge);
        }
      }
    }
    up = cur;
    cur = down;
  }
  Changed(box);
}

void Canvas::Draw(int x, int y, const Bitmap& source) { Draw(x, y, source, source.Bounds()); }

void Canvas::DrawParts(int x, int y, const Bitmap& source, std::span<const Rect> parts) {
  constexpr std::size_t Most = 64;
  if (!OnChangedParts || parts.size() > Most) {
    for (const Rect& p : parts) Draw(x + p.Left, y + p.Top, source, p);
    return;
  }
  std::array<Rect, Most> changed;
  std::size_t count = 0;
  for (const Rect& p : parts) {
    const Rect dst = CopyPart(x + p.Left, y + p.Top, source, p);
    if (!dst.IsEmpty()) changed[count++] = dst;
  }
  if (count > 0) OnChangedParts(std::span<const Rect>(changed.data(), count));
}

void Canvas::Draw(int x, int y, const Bitmap& source, const Rect& from) {
  Changed(CopyPart(x, y, source, from));
}

Rect Canvas::CopyPart(int x, int y, const Bitmap& source, const Rect& from) {
  const Rect part = Intersect(from, source.Bounds());
  if (part.IsEmpty()) return Rect{};
  x += part.Left - from.Left;
  y += part.Top - from.Top;
  const Rect dst = Intersect(Rect{x, y, x + part.Width(), y + part.Height()}, target_->Bounds());
  if (dst.IsEmpty()) return Rect{};
  const std::size_t bytes = std::size_t(dst.Width()) * 3;
  // Destination (col, row) takes source (col - dx, row - dy).
  const int dx = x - part.Left, dy = y - part.Top;
  const std::size_t sourceLeft = std::size_t(dst.Left - dx) * 3;
  if (&source == target_ && dy > 0) {
    for (int row = dst.Bottom - 1; row >= dst.Top; --row)
      std::memmove(target_->Row(row) + std::size_t(dst.Left) * 3, source.Row(row - dy) + sourceLeft,
                   bytes);
  } else {
    for (int row = dst.Top; row < dst.Bottom; ++row)
      std::memmove(target_->Row(row) + std::size_t(dst.Left) * 3, source.Row(row - dy) + sourceLeft,
                   bytes);
  }
  return dst;
}

}  // namespace ui
