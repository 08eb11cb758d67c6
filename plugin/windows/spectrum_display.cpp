#include "spectrum_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

// Blue and green as one 16-bit store, then red: two stores a pixel instead of three.
inline void Put(uint8_t* p, Bgr c) {
  const uint16_t bg = uint16_t(c.B | (c.G << 8));
  std::memcpy(p, &bg, 2);
  p[2] = c.R;
}

// Rows yFirst..yLast (either order, both included) of column x, limited to rows top..bottom - 1:
// the first and the end row (exclusive), empty when from >= to.
struct RowSpan {
  int32_t From, To;
};
RowSpan Limit(int64_t yFirst, int64_t yLast, int32_t top, int32_t bottom) {
  if (yFirst > yLast) std::swap(yFirst, yLast);
  return RowSpan{int32_t(std::max<int64_t>(yFirst, top)),
                 int32_t(std::min<int64_t>(yLast + 1, bottom))};
}

void VerticalRun(ui::Bitmap& bmp, int32_t x, int64_t yFirst, int64_t yLast, int32_t top,
                 int32_t bottom, Bgr c) {
  const RowSpan span = Limit(yFirst, yLast, top, bottom);
  if (span.From >= span.To) return;
  const std::ptrdiff_t stride = bmp.Stride();
  uint8_t* p = bmp.Row(span.From) + std::size_t(x) * 3;
  for (int32_t y = span.From; y < span.To; ++y, p += stride) Put(p, c);
}

// The column runs of a polyline through (b + 1, RowOf(values[b])) for every bin, the last point
// included, as the canvas draws its lines: a segment to the next column covers its first point
// and, of the rows between, the first half (rounded up) in its own column and the rest in the
// next; the end point is left to the next segment. Each run goes to run(x, yFirst, yLast).
template <class Run>
void ValueLineRuns(const BinArray& values, Run run) {
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t x = b + 1;
    const int64_t y0 = RowOf(values[b]);
    if (b == Bins - 1) {
      run(x, y0, y0);
      break;
    }
    const int64_t y1 = RowOf(values[b + 1]);
    const int64_t n = y1 > y0 ? y1 - y0 : y0 - y1;
    const int64_t sign = y1 > y0 ? 1 : -1;
    if (n <= 1) {
      run(x, y0, y0);
      continue;
    }
    const int64_t own = (n + 1) / 2;  // steps 0..own-1 stay in this column
    run(x, y0, y0 + sign * (own - 1));
    run(x + 1, y0 + sign * own, y0 + sign * (n - 1));
  }
}

// The columns of the band markers, bands 1 to 8 and in each the first bin's line before the
// last's. A bin just outside 0..575 still lands on the frame column its formula gives; anything
// further out stays outside the bitmap.
template <class Marker>
void MarkerColumns(const EngineState& s, Marker marker) {
  auto column = [](int32_t bin) { return std::clamp(bin, -2, Bins + 1) + 1; };
  for (int32_t i = 0; i < BandCount; ++i) {
    marker(column(s.BandFrom[i]), BandColours[i]);
    marker(column(s.BandTo[i]), BandColours[i]);
  }
}

// The markers and the curve change only when the user edits them or calibration runs, so their
// pixels are worked out then and laid into each row of the graph as it is composed. The markers
// cover the whole inner height of their columns, so they are kept as one row (the frame columns
// black, where no marker shows); the curve's pixels row by row in drawing order, each packed as
// its column and colour. One set is kept: the plug-in has one display.
class Overlay {
 public:
  // Whether anything changed since the last call.
  bool Update(const EngineState& s) {
    if (built_ && curve_ == s.ThresholdCurve && from_ == s.BandFrom && to_ == s.BandTo)
      return false;
    built_ = true;
    curve_ = s.ThresholdCurve;
    from_ = s.BandFrom;
    to_ = s.BandTo;
    marked_.fill(false);
    markers_.fill(0);
    MarkerColumns(s, [&](int32_t x, ui::Colour colour) {
      if (x < 1 || x > Bins) return;  // the frame columns are the frame's
      marked_[std::size_t(x)] = true;
      Put(&markers_[std::size_t(x) * 3], BgrOf(colour));
    });
    // Two passes over the curve: count its pixels per row, then place each in its row's share.
    rowStart_.fill(0);
    CurvePixels(s, [&](int32_t y, int32_t) { ++rowStart_[std::size_t(y) + 1]; });
    for (std::size_t y = 1; y < rowStart_.size(); ++y) rowStart_[y] += rowStart_[y - 1];
    columns_.resize(rowStart_.back());
    std::array<uint32_t, GraphHeight + 1> next = rowStart_;
    CurvePixels(s, [&](int32_t y, int32_t x) { columns_[next[std::size_t(y)]++] = uint16_t(x); });
    return true;
  }
  // Whether column x is a marker's: nothing else shows there inside the frame.
  bool Marked(int32_t x) const { return marked_[std::size_t(x)]; }
  // The marker row: a marker's colour in its column, black elsewhere.
  const uint8_t* Markers() const { return markers_.data(); }
  // The columns of the curve's pixels in row y (InnerTop..InnerBottom - 1).
  const uint16_t* RowBegin(int32_t y) const { return columns_.data() + rowStart_[std::size_t(y)]; }
  const uint16_t* RowEnd(int32_t y) const {
    return columns_.data() + rowStart_[std::size_t(y) + 1];
  }

 private:
  template <class Emit>
  static void CurvePixels(const EngineState& s, Emit emit) {
    ValueLineRuns(s.ThresholdCurve, [&](int32_t x, int64_t yFirst, int64_t yLast) {
      const RowSpan span = Limit(yFirst, yLast, InnerTop, InnerBottom);
      for (int32_t y = span.From; y < span.To; ++y) emit(y, x);
    });
  }

  bool built_ = false;
  BinArray curve_{};
  std::array<int32_t, BandCount> from_{}, to_{};
  std::array<bool, GraphWidth> marked_{};
  std::array<uint8_t, std::size_t(GraphWidth) * 3> markers_{};
  std::array<uint32_t, GraphHeight + 1> rowStart_{};  // row y: rowStart_[y]..rowStart_[y + 1]
  std::vector<uint16_t> columns_;
};

Overlay& TheOverlay() {
  static Overlay overlay;
  return overlay;
}

// The graph in one pass over its rows. Every layer is bucketed by row first: the bars by the row
// of their top (a row is the bars' row above it plus the bars starting there), the peak line by
// the first row of each of its column runs, kept only above the bar of its column (the bars cover
// the peaks); the marker columns hold their marker on every inner row (they cover the bars and
// the peaks), the curve's pixels come last, and the frame columns stay black.
void ComposeRows(ui::Bitmap& bmp, const EngineState& s, const Overlay& overlay) {
  std::array<int16_t, GraphHeight + 1> firstBar, firstStart, firstEnd;
  std::array<int16_t, Bins> nextBar;
  std::array<int16_t, GraphWidth> nextStart, nextEnd, peakTop, peakBottom;
  std::array<int32_t, GraphWidth> barTop;
  firstBar.fill(-1);
  firstStart.fill(-1);
  firstEnd.fill(-1);
  barTop.fill(InnerBottom);
  for (int32_t b = Bins - 1; b >= 0; --b) {
    const int32_t v = std::clamp(s.FallBars[b], 0, FullScale);
    if (v == 0) continue;
    const int32_t top = FullScale + 1 - v;
    barTop[b + 1] = top;
    if (overlay.Marked(b + 1)) continue;
    nextBar[b] = firstBar[top];
    firstBar[top] = int16_t(b);
  }
  // A column's two runs of the peak line (the second half of the segment arriving from the left
  // and the first half of its own) meet end to end, and so do what is left of them above the
  // bar: each column has one stretch of peak, from peakTop to peakBottom (exclusive).
  peakTop.fill(InnerBottom);
  peakBottom.fill(0);
  ValueLineRuns(s.PeakLine, [&](int32_t x, int64_t yFirst, int64_t yLast) {
    const RowSpan span = Limit(yFirst, yLast, InnerTop, barTop[x]);
    if (span.From >= span.To) return;
    peakTop[x] = int16_t(std::min<int32_t>(peakTop[x], span.From));
    peakBottom[x] = int16_t(std::max<int32_t>(peakBottom[x], span.To));
  });
  for (int32_t x = GraphWidth - 1; x >= 0; --x) {
    if (peakTop[x] >= peakBottom[x] || overlay.Marked(x)) continue;
    nextStart[x] = firstStart[peakTop[x]];
    firstStart[peakTop[x]] = int16_t(x);
    nextEnd[x] = firstEnd[peakBottom[x]];
    firstEnd[peakBottom[x]] = int16_t(x);
  }

  const std::size_t rowBytes = std::size_t(GraphWidth) * 3;
  std::array<uint8_t, std::size_t(GraphWidth) * 3> base;  // markers and the bars so far
  std::memcpy(base.data(), overlay.Markers(), rowBytes);
  // The columns whose peak stretch crosses the row, and where each stands in that list.
  std::array<int16_t, GraphWidth> active, place;
  int32_t count = 0;
  const Bgr white = BgrOf(ui::clWhite), red = BgrOf(PeakColour), blue = BgrOf(CurveColour);
  std::memset(bmp.Row(0), 0, rowBytes);
  for (int32_t y = InnerTop; y < InnerBottom; ++y) {
    for (int32_t b = firstBar[y]; b >= 0; b = nextBar[b]) Put(&base[std::size_t(b + 1) * 3], white);
    uint8_t* row = bmp.Row(y);
    std::memcpy(row, base.data(), rowBytes);
    for (int32_t x = firstEnd[y]; x >= 0; x = nextEnd[x]) {
      const int16_t last = active[--count];
      active[place[x]] = last;
      place[last] = place[x];
    }
    for (int32_t x = firstStart[y]; x >= 0; x = nextStart[x]) {
      place[x] = int16_t(count);
      active[count++] = int16_t(x);
    }
    for (int32_t i = 0; i < count; ++i) Put(row + std::size_t(active[i]) * 3, red);
    for (const uint16_t* x = overlay.RowBegin(y); x != overlay.RowEnd(y); ++x)
      Put(row + std::size_t(*x) * 3, blue);
  }
  std::memset(bmp.Row(InnerBottom), 0, rowBytes);
}

// The composition writes rows directly, so it needs a bitmap of the graph's size.
bool GraphUsable(const EngineState& s) {
  return s.GraphBitmap != nullptr && s.GraphBitmap->Width() >= GraphWidth &&
         s.GraphBitmap->Height() >= GraphHeight;
}

// The lamp strip drawn with the canvas: black box, yellow frame, the eight dots.
void DrawLampStrip(ui::Bitmap& bitmap, uint8_t lampByte) {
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

// The strip with every lamp off and with every lamp on, drawn once; a strip for any byte is the
// first with the boxes of the lit dots taken from the second (the boxes do not overlap, and
// outside its dot a box is the same black in both).
struct LampStrips {
  ui::Bitmap Off{LampBitmapWidth, LampBitmapHeight};
  ui::Bitmap On{LampBitmapWidth, LampBitmapHeight};
  LampStrips() {
    DrawLampStrip(Off, 0x00);
    DrawLampStrip(On, 0xFF);
  }
};

const LampStrips& TheLampStrips() {
  static const LampStrips strips;
  return strips;
}

}  // namespace

bool UpdateDisplayArrays(EngineState& s) {
  bool moved = false;
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t a = s.Amplitude[b];
    int32_t& peak = s.PeakLine[b];
    const int32_t oldPeak = peak;
    if (a >= peak) {
      peak = a;
    } else if (peak > 0 && s.PeakTick == 0) {
      peak -= 1;
    }
    int32_t& bar = s.FallBars[b];
    const int32_t oldBar = bar;
    if (a >= bar) {
      bar = a;
    } else if (s.FallTick == 0) {
      bar = bar >= FallStep ? bar - FallStep : 0;
    }
    moved |= (peak != oldPeak) | (bar != oldBar);
  }
  s.PeakTick = s.PeakTick < PeakHoldTicks ? uint8_t(s.PeakTick + 1) : uint8_t(0);
  s.FallTick = s.FallTick < FallHoldTicks ? uint8_t(s.FallTick + 1) : uint8_t(0);
  return moved;
}

void DrawBandMarkers(EngineState& s) {
  if (s.GraphBitmap == nullptr) return;
  ui::Canvas& c = s.GraphBitmap->Canvas();
  c.Pen.Style = ui::PenStyle::Solid;
  MarkerColumns(s, [&](int32_t x, ui::Colour colour) {
    c.Pen.Colour = colour;
    c.MoveTo(x, 1);
    c.LineTo(x, FullScale + 1);
  });
}

void DrawThresholdCurve(EngineState& s) {
  if (!GraphUsable(s)) return;
  const Bgr c = BgrOf(CurveColour);
  ValueLineRuns(s.ThresholdCurve, [&](int32_t x, int64_t yFirst, int64_t yLast) {
    VerticalRun(*s.GraphBitmap, x, yFirst, yLast, InnerTop, InnerBottom, c);
  });
}

void ComposeGraph(EngineState& s) {
  if (!GraphUsable(s)) return;
  Overlay& overlay = TheOverlay();
  overlay.Update(s);
  ComposeRows(*s.GraphBitmap, s, overlay);
}

void ComposeLampIndicators(ui::Bitmap& bitmap, uint8_t lampByte) {
  // The strip covers all but the last column and row; a smaller bitmap is left to the canvas,
  // which clips.
  constexpr int32_t Width = LampBitmapWidth - 1, Height = LampBitmapHeight - 1;
  if (bitmap.Width() < Width || bitmap.Height() < Height) {
    DrawLampStrip(bitmap, lampByte);
    return;
  }
  const LampStrips& strips = TheLampStrips();
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = bitmap.Row(y);
    std::memcpy(row, strips.Off.Row(y), std::size_t(Width) * 3);
    for (int32_t k = 1; k <= LampCount; ++k) {
      const IntRect& r = LampDotRects[k - 1];
      if (((lampByte >> (8 - k)) & 1) == 0 || y < r.Top || y >= r.Bottom) continue;
      std::memcpy(row + std::size_t(r.Left) * 3, strips.On.Row(y) + std::size_t(r.Left) * 3,
                  std::size_t(r.Right - r.Left) * 3);
    }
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
  s.LampsShownOn = &image;
  s.LampsShownByte = lampByte;
}

void DisplayTick(EngineState& s, ui::Canvas& window, ui::Image& image) {
  if (!GraphUsable(s) || s.LampBitmap == nullptr) return;
  // The graph is composed again when the bars or peaks moved (a new frame, or bars still
  // falling) or the curve or a band was edited, and copied at every tick (the settings page
  // streams a frame for each paint); the strip only when the byte changed or it is not in this
  // picture yet.
  const bool moved = UpdateDisplayArrays(s);
  const bool edited = TheOverlay().Update(s);
  if (moved || edited || !s.GraphComposed) {
    ComposeRows(*s.GraphBitmap, s, TheOverlay());
    s.GraphComposed = true;
  }
  window.Draw(GraphLeft, GraphTop, *s.GraphBitmap);
  if (s.LampByte != s.LampsShownByte || s.LampsShownOn != &image)
    DrawLampIndicators(s, image, s.LampByte);
}

void BlankGraphArea(ui::Canvas& window) {
  window.Brush.Style = ui::BrushStyle::Solid;
  window.Brush.Colour = ui::clBtnFace;
  window.FillRect(ui::Rect{GraphLeft, GraphTop, GraphLeft + GraphWidth, GraphTop + GraphHeight});
}

}  // namespace kivrel
