#include "spectrum_display.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kivrel {
namespace {

// Far enough outside the graph that the visible part of a line is what the unlimited value would
// give, near enough that the row arithmetic cannot overflow.
constexpr int32_t DrawLimit = 1 << 20;

int32_t Limited(int32_t v) { return std::clamp(v, -DrawLimit, DrawLimit); }

// Row of line value v: 250 on row 1, 0 on the bottom frame row.
int32_t RowOf(int32_t v) { return FullScale + 1 - Limited(v); }

// The rows inside the frame; rows 0 and 251 and columns 0 and 577 end up black whatever is
// drawn there, so the composition below never spends time on them.
constexpr int32_t InnerTop = 1;
constexpr int32_t InnerBottom = FullScale + 1;  // exclusive

struct Bgr {
  uint8_t B, G, R;
};
Bgr BgrOf(ui::Colour c) { return Bgr{ui::BlueOf(c), ui::GreenOf(c), ui::RedOf(c)}; }

// Rows yFirst..yLast (either order, both included) of column x, limited to rows top..bottom - 1.
void VerticalRun(ui::Bitmap& bmp, int32_t x, int64_t yFirst, int64_t yLast, int32_t top,
                 int32_t bottom, Bgr c) {
  if (yFirst > yLast) std::swap(yFirst, yLast);
  const int32_t from = int32_t(std::max<int64_t>(yFirst, top));
  const int32_t to = int32_t(std::min<int64_t>(yLast + 1, bottom));
  if (from >= to) return;
  const std::ptrdiff_t stride = bmp.Stride();
  uint8_t* p = bmp.Row(from) + std::size_t(x) * 3;
  for (int32_t y = from; y < to; ++y, p += stride) {
    p[0] = c.B;
    p[1] = c.G;
    p[2] = c.R;
  }
}

// A polyline through (b + 1, RowOf(values[b])) for every bin, the last point included, drawn as
// the canvas draws its lines: a segment to the next column covers its first point and, of the
// rows between, the first half (rounded up) in its own column and the rest in the next; the end
// point is left to the next segment. In column x only rows visibleTop..limit[x] - 1 are painted,
// so a layer drawn later can be painted first and left uncovered.
template <class Limit>
void DrawValueLine(ui::Bitmap& bmp, ui::Colour colour, const BinArray& values, Limit limit) {
  const Bgr c = BgrOf(colour);
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t x = b + 1;
    const int64_t y0 = RowOf(values[b]);
    if (b == Bins - 1) {
      VerticalRun(bmp, x, y0, y0, InnerTop, limit(x), c);
      break;
    }
    const int64_t y1 = RowOf(values[b + 1]);
    const int64_t n = y1 > y0 ? y1 - y0 : y0 - y1;
    const int64_t sign = y1 > y0 ? 1 : -1;
    if (n <= 1) {
      VerticalRun(bmp, x, y0, y0, InnerTop, limit(x), c);
      continue;
    }
    const int64_t own = (n + 1) / 2;  // steps 0..own-1 stay in this column
    VerticalRun(bmp, x, y0, y0 + sign * (own - 1), InnerTop, limit(x), c);
    VerticalRun(bmp, x + 1, y0 + sign * own, y0 + sign * (n - 1), InnerTop, limit(x + 1), c);
  }
}

// Black background with the white bars, row by row: each row is the one above plus the bars
// whose top lies on it, so the bars cost one row copy each instead of one store per bar pixel.
// topOfColumn receives the first bar row of every column (InnerBottom where there is no bar).
void DrawBackgroundAndBars(ui::Bitmap& bmp, const BinArray& bars,
                           std::array<int32_t, GraphWidth>& topOfColumn) {
  std::array<int16_t, FullScale + 2> firstAtRow;  // bins bucketed by their bar's top row
  std::array<int16_t, Bins> nextAtRow;
  firstAtRow.fill(-1);
  topOfColumn.fill(InnerBottom);
  for (int32_t b = Bins - 1; b >= 0; --b) {
    const int32_t v = std::clamp(bars[b], 0, FullScale);
    if (v == 0) continue;
    const int32_t top = FullScale + 1 - v;
    topOfColumn[b + 1] = top;
    nextAtRow[b] = firstAtRow[top];
    firstAtRow[top] = int16_t(b);
  }
  const std::size_t rowBytes = std::size_t(GraphWidth) * 3;
  std::memset(bmp.Row(0), 0, rowBytes);
  for (int32_t y = InnerTop; y < InnerBottom; ++y) {
    std::memcpy(bmp.Row(y), bmp.Row(y - 1), rowBytes);
    uint8_t* row = bmp.Row(y);
    for (int32_t b = firstAtRow[y]; b >= 0; b = nextAtRow[b])
      std::memset(row + std::size_t(b + 1) * 3, 0xFF, 3);
  }
  std::memset(bmp.Row(InnerBottom), 0, rowBytes);
}

// The composition writes rows directly, so it needs a bitmap of the graph's size.
bool GraphUsable(const EngineState& s) {
  return s.GraphBitmap != nullptr && s.GraphBitmap->Width() >= GraphWidth &&
         s.GraphBitmap->Height() >= GraphHeight;
}

}  // namespace

void UpdateDisplayArrays(EngineState& s) {
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t a = s.Amplitude[b];
    int32_t& peak = s.PeakLine[b];
    if (a >= peak) {
      peak = a;
    } else if (peak > 0 && s.PeakTick == 0) {
      peak -= 1;
    }
    int32_t& bar = s.FallBars[b];
    if (a >= bar) {
      bar = a;
    } else if (s.FallTick == 0) {
      bar = bar >= FallStep ? bar - FallStep : 0;
    }
  }
  s.PeakTick = s.PeakTick < PeakHoldTicks ? uint8_t(s.PeakTick + 1) : uint8_t(0);
  s.FallTick = s.FallTick < FallHoldTicks ? uint8_t(s.FallTick + 1) : uint8_t(0);
}

void DrawBandMarkers(EngineState& s) {
  if (s.GraphBitmap == nullptr) return;
  ui::Canvas& c = s.GraphBitmap->Canvas();
  c.Pen.Style = ui::PenStyle::Solid;
  // A bin just outside 0..575 still lands on the frame column its formula gives; anything further
  // out stays outside the bitmap.
  auto column = [](int32_t bin) { return std::clamp(bin, -2, Bins + 1) + 1; };
  for (int32_t i = 0; i < BandCount; ++i) {
    c.Pen.Colour = BandColours[i];
    const int32_t from = column(s.BandFrom[i]);
    const int32_t to = column(s.BandTo[i]);
    c.MoveTo(from, 1);
    c.LineTo(from, FullScale + 1);
    c.MoveTo(to, 1);
    c.LineTo(to, FullScale + 1);
  }
}

void DrawThresholdCurve(EngineState& s) {
  if (!GraphUsable(s)) return;
  DrawValueLine(*s.GraphBitmap, CurveColour, s.ThresholdCurve, [](int32_t) { return InnerBottom; });
}

void ComposeGraph(EngineState& s) {
  if (!GraphUsable(s)) return;
  ui::Bitmap& bmp = *s.GraphBitmap;
  // Background, peaks, then bars over them: the bars are laid first and the peak line is kept
  // above each column's bar, which leaves exactly the pixels the layers in order would.
  std::array<int32_t, GraphWidth> barTop;
  DrawBackgroundAndBars(bmp, s.FallBars, barTop);
  DrawValueLine(bmp, PeakColour, s.PeakLine, [&](int32_t x) { return barTop[x]; });

  DrawBandMarkers(s);
  DrawThresholdCurve(s);

  ui::Canvas& c = bmp.Canvas();
  c.Brush.Style = ui::BrushStyle::Solid;
  c.Brush.Colour = GraphBackColour;
  c.FrameRect(ui::Rect{0, 0, GraphWidth, GraphHeight});
}

void ComposeLampIndicators(ui::Bitmap& bitmap, uint8_t lampByte) {
  ui::Canvas& c = bitmap.Canvas();
  c.Pen.Style = ui::PenStyle::Solid;
  c.Brush.Style = ui::BrushStyle::Solid;
  c.Pen.Colour = ui::clBlack;
  c.Brush.Colour = ui::clBlack;
  c.Rectangle(0, 0, LampBitmapWidth - 1, LampBitmapHeight - 1);
  c.Brush.Colour = LampOnColour;
  c.FrameRect(ui::Rect{1, 1, LampBitmapWidth - 2, LampBitmapHeight - 2});
  for (int32_t k = 1; k <= LampCount; ++k) {
    const bool on = (lampByte >> (8 - k)) & 1;
    const ui::Colour colour = on ? LampOnColour : LampOffColour;
    c.Pen.Colour = colour;
    c.Brush.Colour = colour;
    const IntRect& r = LampDotRects[k - 1];
    c.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
  }
}

void ComposeDisplay(EngineState& s) {
  if (!GraphUsable(s) || s.LampBitmap == nullptr) return;
  UpdateDisplayArrays(s);
  ComposeGraph(s);
  ComposeLampIndicators(*s.LampBitmap, s.LampByte);
}

void DrawLampIndicators(EngineState& s, ui::Image& image, uint8_t lampByte) {
  if (s.LampBitmap == nullptr) return;
  ComposeLampIndicators(*s.LampBitmap, lampByte);
  image.Canvas().Draw(0, 0, *s.LampBitmap);
}

void DisplayTick(EngineState& s, ui::Canvas& window, ui::Image& image) {
  if (!GraphUsable(s) || s.LampBitmap == nullptr) return;
  ComposeDisplay(s);
  window.Draw(GraphLeft, GraphTop, *s.GraphBitmap);
  image.Canvas().Draw(0, 0, *s.LampBitmap);
}

void BlankGraphArea(ui::Canvas& window) {
  window.Brush.Style = ui::BrushStyle::Solid;
  window.Brush.Colour = ui::clBtnFace;
  window.FillRect(ui::Rect{GraphLeft, GraphTop, GraphLeft + GraphWidth, GraphTop + GraphHeight});
}

}  // namespace kivrel
