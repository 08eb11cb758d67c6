#include "spectrum_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "graph_changes.h"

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

// A copy of a whole row through the C library, whose wide stores beat the string move GCC puts
// inline for a copy of known size (it would carry the size into the function, too; clang calls
// the library anyway).
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noipa]]
#endif
void CopyRow(uint8_t* to, const uint8_t* from, std::size_t bytes) {
  std::memcpy(to, from, bytes);
}

// The polyline through (b + 1, RowOf(values[b])) for every bin, the last point included, as the
// canvas draws its lines (a segment to the next column covers its first point and, of the rows
// between, the first half, rounded up, in its own column and the rest in the next), as one
// stretch of rows per column, From..To - 1 (empty when From >= To), kept to rows
// InnerTop..bottom[x] - 1: a column's two runs (the second half of the segment arriving
// from the left, then the first half of its own) meet end to end. Column b + 1 holds the point of
// bin b and reaches towards each neighbour's point: half the way to the left one (rounded down),
// and (n - 1) / 2 rows of a step of n towards the right one. One branch-free pass.
struct Stretches {
  std::array<int32_t, GraphWidth> From, To;
};

// Rows From..To - 1 of one column.
struct Rows {
  int32_t From, To;
};

// One column's stretch from the rows of its point (y) and its neighbours' (l, r), ending above
// row `most`.
inline Rows ColumnStretch(int32_t l, int32_t y, int32_t r, int32_t most) {
  auto max = [](int32_t a, int32_t b) { return a > b ? a : b; };  // std::max returns a reference
  const int32_t up = max(max(y - l, 0) >> 1, max(y - r - 1, 0) >> 1);
  const int32_t down = max(max(l - y, 0) >> 1, max(r - y - 1, 0) >> 1);
  const int32_t from = y - up, to = y + down + 1;
  return Rows{from < InnerTop      ? InnerTop
              : from > InnerBottom ? InnerBottom
                                   : from,
              to < 0      ? 0
              : to > most ? most
                          : to};
}

// Columns 1..Bins of the stretches from the rows of the points (row[x] for column x, with row[0]
// and row[Bins + 1] repeating their neighbours). Selects, maxima and shifts only (a difference
// that points the other way counts as zero), on arrays that do not overlap, so the compiler does
// several columns at a time.
void StretchColumns(const int32_t* __restrict row, const int32_t* __restrict limit,
                    int32_t* __restrict first, int32_t* __restrict end) {
  for (int32_t x = 1; x <= Bins; ++x) {
    const Rows r = ColumnStretch(row[x - 1], row[x], row[x + 1], limit[x]);
    first[x] = r.From;
    end[x] = r.To;
  }
}

void ValueLineStretches(const BinArray& values, const std::array<int32_t, GraphWidth>& bottom,
                        Stretches& out) {
  std::array<int32_t, Bins + 2> rows;
  for (int32_t b = 0; b < Bins; ++b) rows[b + 1] = RowOf(values[b]);
  rows[0] = rows[1];
  rows[Bins + 1] = rows[Bins];
  out.From[0] = out.From[GraphWidth - 1] = InnerBottom;
  out.To[0] = out.To[GraphWidth - 1] = 0;
  StretchColumns(rows.data(), bottom.data(), out.From.data(), out.To.data());
}

// The top row of a bar (InnerBottom for none).
int32_t BarTop(int32_t v) { return InnerBottom - std::clamp(v, 0, FullScale); }

// The bars and what is left of the peak line above them, column by column: the bar covers rows
// BarTop..InnerBottom - 1 (none when BarTop is InnerBottom), the peak line's stretch lies above.
struct ColumnLayers {
  std::array<int32_t, GraphWidth> BarTop;
  Stretches Peak;
};

void LayersOf(const BinArray& bars, const BinArray& peaks, ColumnLayers& out) {
  out.BarTop[0] = out.BarTop[GraphWidth - 1] = InnerBottom;
  for (int32_t b = 0; b < Bins; ++b) out.BarTop[b + 1] = BarTop(bars[b]);
  ValueLineStretches(peaks, out.BarTop, out.Peak);
}

// One column's layers: the bar from Top down, the peak stretch From..To - 1 above it.
struct ColumnLayer {
  int32_t Top, From, To;
};

// The peak line's stretch in column b + 1 alone, as LayersOf gives it before the bar cuts it off.
Rows PeakLineOf(const BinArray& peaks, int32_t b) {
  return ColumnStretch(RowOf(peaks[std::max(b - 1, 0)]), RowOf(peaks[b]),
                       RowOf(peaks[std::min(b + 1, Bins - 1)]), InnerBottom);
}

// The column's layers with its bar from row `top`: the stretch ends above the bar.
ColumnLayer AboveBar(Rows line, int32_t top) {
  return ColumnLayer{top, line.From, std::min(line.To, top)};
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

// Events bucketed by row, each a column and a kind: added in any order, then sorted by row (a
// counting sort that keeps the order within a row), so a row's events are read one after another
// instead of chasing a list.
template <int32_t Capacity>
class RowEvents {
 public:
  void Clear() {
    count_ = 0;
    start_.fill(0);
  }
  void Add(int32_t y, int32_t x, uint16_t kind) {
    rows_[std::size_t(count_)] = uint8_t(y);
    added_[std::size_t(count_)] = uint16_t(x | kind << KindShift);
    ++count_;
    ++start_[std::size_t(y) + 1];
  }
  void Sort() {
    for (std::size_t y = 1; y < start_.size(); ++y) start_[y] += start_[y - 1];
    std::array<uint16_t, Rows + 1> next = start_;
    for (int32_t i = 0; i < count_; ++i)
      sorted_[next[rows_[std::size_t(i)]]++] = added_[std::size_t(i)];
  }
  const uint16_t* Begin(int32_t y) const { return sorted_.data() + start_[std::size_t(y)]; }
  const uint16_t* End(int32_t y) const { return sorted_.data() + start_[std::size_t(y) + 1]; }
  static int32_t Column(uint16_t e) { return e & ColumnMask; }
  static uint16_t Kind(uint16_t e) { return uint16_t(e >> KindShift); }

 private:
  static constexpr int32_t Rows = GraphHeight + 1;  // rows 0..GraphHeight, the last for ends
  static constexpr int KindShift = 10;
  static constexpr uint16_t ColumnMask = (1 << KindShift) - 1;
  static_assert(GraphWidth <= ColumnMask + 1 && Rows <= 256);
  int32_t count_ = 0;
  std::array<uint8_t, Capacity> rows_;
  std::array<uint16_t, Capacity> added_, sorted_;
  std::array<uint16_t, Rows + 1> start_{};
};

// The curve begins or ends in a column once; the bars begin once, the peak stretch begins and
// ends once.
using CurveEvents = RowEvents<2 * GraphWidth>;
using LayerEvents = RowEvents<3 * GraphWidth>;
enum CurveEvent : uint16_t { CurveEnds, CurveBegins };
enum LayerEvent : uint16_t { BackgroundShows, BarBegins, PeakBegins };

// The markers and the curve change only when the user edits them or calibration runs, so their
// pixels are worked out then and laid into the graph as it is composed. The markers cover the
// whole inner height of their columns, so they are kept as one row (the frame columns black,
// where no marker shows). The curve's two runs in a column (the second half of the segment
// arriving from the left, then the first half of its own) meet end to end, so in every column it
// covers one stretch of rows, kept as the row where it begins and the row where it ends. One set
// is kept: the plug-in has one display.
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
    std::array<int32_t, GraphWidth> bottom;
    bottom.fill(InnerBottom);
    Stretches& curve = curve_stretch_;
    ValueLineStretches(s.ThresholdCurve, bottom, curve);
    curve_events_.Clear();
    for (int32_t x = 0; x < GraphWidth; ++x) {
      if (curve.From[x] >= curve.To[x]) continue;
      curve_events_.Add(curve.From[x], x, CurveBegins);
      curve_events_.Add(curve.To[x], x, CurveEnds);
    }
    curve_events_.Sort();
    return true;
  }
  // Whether column x is a marker's: nothing but the curve shows there inside the frame.
  bool Marked(int32_t x) const { return marked_[std::size_t(x)]; }
  // The marker row: a marker's colour in its column, black elsewhere.
  const uint8_t* Markers() const { return markers_.data(); }
  // Where the curve begins, and where it has ended (the row below its last).
  const CurveEvents& Curve() const { return curve_events_; }
  // The rows the curve covers in each column, From..To - 1.
  const Stretches& CurveStretch() const { return curve_stretch_; }

 private:
  bool built_ = false;
  BinArray curve_{};
  std::array<int32_t, BandCount> from_{}, to_{};
  std::array<bool, GraphWidth> marked_{};
  std::array<uint8_t, std::size_t(GraphWidth) * 3> markers_{};
  CurveEvents curve_events_;
  Stretches curve_stretch_{};
};

Overlay& TheOverlay() {
  static Overlay overlay;
  return overlay;
}

// The graph in one pass over its rows. Each row is a copy of a row buffer that holds, column by
// column, what shows at that height; a column changes in it only where its bar begins (white
// down to the bottom), where its peak stretch begins (red) or ends (back to the background), and
// where the curve's stretch begins (blue over whatever lies under it) or ends (what lies under it
// shows again). These events are bucketed by row and applied as the pass goes down, so a row
// costs its copy and its few events. The peak line is kept only above the bar of its column (the
// bars cover the peaks); the marker columns hold their marker on every inner row (they cover the
// bars and the peaks) and take only the curve's events; the curve covers everything, and the
// frame columns stay black.
void ComposeRows(ui::Bitmap& bmp, const EngineState& s, const Overlay& overlay) {
  static LayerEvents events;  // one display; kept off the stack
  static ColumnLayers layers;
  events.Clear();
  LayersOf(s.FallBars, s.PeakLine, layers);
  const std::array<int32_t, GraphWidth>& barTop = layers.BarTop;
  for (int32_t x = 1; x <= Bins; ++x)
    if (barTop[x] < InnerBottom && !overlay.Marked(x)) events.Add(barTop[x], x, BarBegins);
  const Stretches& peak = layers.Peak;
  for (int32_t x = 0; x < GraphWidth; ++x) {
    if (peak.From[x] >= peak.To[x] || overlay.Marked(x)) continue;
    events.Add(peak.From[x], x, PeakBegins);
    // A stretch that ends where the bar begins needs no end: the bar's event paints it over.
    if (peak.To[x] != barTop[x]) events.Add(peak.To[x], x, BackgroundShows);
  }
  // In a row no column has two of these events: a peak stretch lies above its bar and ends
  // below where it begins. So their order within a row does not matter.
  events.Sort();

  const std::size_t rowBytes = std::size_t(GraphWidth) * 3;
  // What lies under the curve at this row (markers, bars, peaks), and the row as shown.
  std::array<uint8_t, std::size_t(GraphWidth) * 3> under, shown;
  std::memcpy(under.data(), overlay.Markers(), rowBytes);
  std::memcpy(shown.data(), overlay.Markers(), rowBytes);
  std::array<bool, GraphWidth> covered{};  // the curve's stretch crosses this row here
  const Bgr colours[] = {BgrOf(ui::clBlack), BgrOf(ui::clWhite), BgrOf(PeakColour)};
  const Bgr blue = BgrOf(CurveColour);
  const CurveEvents& curve = overlay.Curve();
  std::memset(bmp.Row(0), 0, rowBytes);
  for (int32_t y = InnerTop; y < InnerBottom; ++y) {
    for (const uint16_t* e = events.Begin(y); e != events.End(y); ++e) {
      const std::size_t x = std::size_t(LayerEvents::Column(*e));
      const Bgr c = colours[LayerEvents::Kind(*e)];
      Put(&under[x * 3], c);
      if (!covered[x]) Put(&shown[x * 3], c);
    }
    // The curve's events come after the layers', so that where it ends, the layers of this row
    // show.
    for (const uint16_t* e = curve.Begin(y); e != curve.End(y); ++e) {
      const std::size_t x = std::size_t(CurveEvents::Column(*e));
      covered[x] = CurveEvents::Kind(*e) == CurveBegins;
      if (covered[x])
        Put(&shown[x * 3], blue);
      else
        std::memcpy(&shown[x * 3], &under[x * 3], 3);
    }
    CopyRow(bmp.Row(y), shown.data(), rowBytes);
  }
  std::memset(bmp.Row(InnerBottom), 0, rowBytes);
}

// The rows where a column shows differently with the layers `now` than with `old`, as up to
// three runs: where one bar covers and the other does not, and above both bars where a row lies
// in one peak stretch only (two intervals differ in at most two runs).
int32_t LayerChanges(const ColumnLayer& old, const ColumnLayer& now, std::array<Rows, 3>& out) {
  int32_t n = 0;
  const int32_t bothBelow = std::min(old.Top, now.Top);
  if (old.Top != now.Top) out[std::size_t(n++)] = Rows{bothBelow, std::max(old.Top, now.Top)};
  const Rows a{old.From, std::min(old.To, bothBelow)};
  const Rows b{now.From, std::min(now.To, bothBelow)};
  const bool hasA = a.From < a.To, hasB = b.From < b.To;
  if (hasA && hasB && a.To >= b.From && b.To >= a.From) {  // they meet: the two ends differ
    out[std::size_t(n++)] = Rows{std::min(a.From, b.From), std::max(a.From, b.From)};
    out[std::size_t(n++)] = Rows{std::min(a.To, b.To), std::max(a.To, b.To)};
  } else {
    if (hasA) out[std::size_t(n++)] = a;
    if (hasB) out[std::size_t(n++)] = b;
  }
  return n;
}

// After a tick that moved bars or peaks, with the markers and the curve as they were: the pixels
// that now show differently are put into the bitmap, which held the composition for the layers
// `old`, and the runs they lie in are gathered into `parts` for the window. Returns how many, or
// -1 when so much changed that composing the whole graph again costs less (the bitmap is then
// left part done).
int32_t RecomposeChanged(ui::Bitmap& bmp, const Overlay& overlay, const BinArray& oldBars,
                         const BinArray& oldPeaks, const BinArray& bars, const BinArray& peaks,
                         std::span<ui::Rect> parts) {
  static std::array<ColumnRun, 6 * Bins> runs;  // one display; kept off the stack
  const Stretches& curve = overlay.CurveStretch();
  const Bgr white = BgrOf(ui::clWhite), red = BgrOf(PeakColour), black = BgrOf(ui::clBlack);
  std::size_t count = 0;
  int32_t written = 0;
  constexpr int32_t WholeCostsLess = Bins * 16;  // pixels put one by one
  for (int32_t b = 0; b < Bins && written < WholeCostsLess; ++b) {
    // A column shows its bar and the peak line between its neighbours' points.
    const int32_t left = std::max(b - 1, 0), right = std::min(b + 1, Bins - 1), x = b + 1;
    const bool lineKept =
        oldPeaks[b] == peaks[b] && oldPeaks[left] == peaks[left] && oldPeaks[right] == peaks[right];
    if (oldBars[b] == bars[b] && lineKept) continue;
    if (overlay.Marked(x)) continue;  // nothing but the marker and the curve shows there
    const Rows line = PeakLineOf(peaks, b);
    const ColumnLayer now = AboveBar(line, BarTop(bars[b]));
    const ColumnLayer old = AboveBar(lineKept ? line : PeakLineOf(oldPeaks, b), BarTop(oldBars[b]));
    std::array<Rows, 3> changed;
    const int32_t n = LayerChanges(old, now, changed);
    const int32_t top = now.Top, from = now.From, to = now.To;
    auto put = [&](int32_t first, int32_t end) {
      if (first >= end) return;
      for (int32_t y = first; y < end; ++y)
        Put(bmp.Row(y) + std::size_t(x) * 3, y >= top ? white : y >= from && y < to ? red : black);
      runs[count++] = ColumnRun{x, first, end};
      written += end - first;
    };
    // The curve covers its rows whatever lies under them.
    const int32_t above = curve.From[x], below = curve.To[x];
    for (int32_t i = 0; i < n; ++i) {
      const Rows c = changed[std::size_t(i)];
      if (above >= below) {
        put(c.From, c.To);
      } else {
        put(c.From, std::min(c.To, above));
        put(std::max(c.From, below), c.To);
      }
    }
  }
  if (written >= WholeCostsLess) return -1;
  return CoverRuns(std::span<const ColumnRun>(runs.data(), count), parts);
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
  // The counters are the same for every bin, so the loop is plain selects the compiler can do
  // several bins at a time.
  const int32_t peakDrop = s.PeakTick == 0 ? 1 : 0;
  const bool barsFall = s.FallTick == 0;
  int32_t moved = 0;
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t a = s.Amplitude[b];
    const int32_t peak = s.PeakLine[b];
    const int32_t bar = s.FallBars[b];
    const int32_t fallenPeak = peak > 0 ? peak - peakDrop : peak;
    const int32_t fallenBar = !barsFall ? bar : bar >= FallStep ? bar - FallStep : 0;
    const int32_t newPeak = a >= peak ? a : fallenPeak;
    const int32_t newBar = a >= bar ? a : fallenBar;
    moved |= (newPeak ^ peak) | (newBar ^ bar);
    s.PeakLine[b] = newPeak;
    s.FallBars[b] = newBar;
  }
  s.PeakTick = s.PeakTick < PeakHoldTicks ? uint8_t(s.PeakTick + 1) : uint8_t(0);
  s.FallTick = s.FallTick < FallHoldTicks ? uint8_t(s.FallTick + 1) : uint8_t(0);
  return moved != 0;
}

void DrawBandMarkers(EngineState& s) {
  if (s.GraphBitmap == nullptr) return;
  s.GraphComposed = false;  // the bitmap no longer holds the composition alone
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
  s.GraphComposed = false;
  const Bgr c = BgrOf(CurveColour);
  std::array<int32_t, GraphWidth> bottom;
  bottom.fill(InnerBottom);
  Stretches curve;
  ValueLineStretches(s.ThresholdCurve, bottom, curve);
  const std::ptrdiff_t stride = s.GraphBitmap->Stride();
  for (int32_t x = 1; x <= Bins; ++x) {
    uint8_t* p = s.GraphBitmap->Row(curve.From[x]) + std::size_t(x) * 3;
    for (int32_t y = curve.From[x]; y < curve.To[x]; ++y, p += stride) Put(p, c);
  }
}

void ComposeGraph(EngineState& s) {
  if (!GraphUsable(s)) return;
  Overlay& overlay = TheOverlay();
  // An edit seen here is not seen by the next display tick, so that tick copies all of it.
  if (overlay.Update(s)) s.GraphShown = false;
  ComposeRows(*s.GraphBitmap, s, overlay);
  s.GraphComposed = true;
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
  s.LampsShownOn = nullptr;  // the strip holds this byte now, whatever a picture shows
}

void DrawLampIndicators(EngineState& s, ui::Image& image, uint8_t lampByte) {
  if (s.LampBitmap == nullptr) return;
  ui::Bitmap& strip = *s.LampBitmap;
  const bool full = strip.Width() >= LampBitmapWidth - 1 && strip.Height() >= LampBitmapHeight - 1;
  if (!full || s.LampsShownOn != &image) {
    ComposeLampIndicators(strip, lampByte);
    image.Canvas().Draw(0, 0, strip);
  } else if (const uint8_t changed = uint8_t(lampByte ^ s.LampsShownByte); changed != 0) {
    // The strip shows the last byte: only the dots that changed are laid in again, and copied
    // in one piece from the first of them to the last.
    const LampStrips& strips = TheLampStrips();
    ui::Rect part{LampBitmapWidth, LampBitmapHeight, 0, 0};
    for (int32_t k = 1; k <= LampCount; ++k) {
      const int bit = 8 - k;
      if (((changed >> bit) & 1) == 0) continue;
      const IntRect& r = LampDotRects[k - 1];
      const ui::Bitmap& from = ((lampByte >> bit) & 1) != 0 ? strips.On : strips.Off;
      for (int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(strip.Row(y) + std::size_t(r.Left) * 3, from.Row(y) + std::size_t(r.Left) * 3,
                    std::size_t(r.Right - r.Left) * 3);
      part = ui::Rect{std::min(part.Left, r.Left), std::min(part.Top, r.Top),
                      std::max(part.Right, r.Right), std::max(part.Bottom, r.Bottom)};
    }
    image.Canvas().Draw(part.Left, part.Top, strip, part);
  }
  s.LampsShownOn = &image;
  s.LampsShownByte = lampByte;
}

void DisplayTick(EngineState& s, ui::Canvas& window, ui::Image& image) {
  if (!GraphUsable(s) || s.LampBitmap == nullptr) return;
  ++s.DisplayTicks;
  // When the bars or peaks moved (a new frame, or bars still falling), the pixels that show
  // differently are composed again and copied onto the window in a few rectangles: the rest of
  // the graph is there already. The whole graph is composed after an edit of the curve or a band,
  // when the bitmap does not hold it or when much changed; the window gets all of it then, and
  // when it does not show the graph yet (or no longer). The strip is copied only when the byte
  // changed or it is not in this picture yet.
  static BinArray bars, peaks;  // as the bitmap shows them; kept off the stack
  bars = s.FallBars;
  peaks = s.PeakLine;
  const bool moved = UpdateDisplayArrays(s);
  Overlay& overlay = TheOverlay();
  const bool edited = overlay.Update(s);
  bool whole = edited || !s.GraphComposed;
  std::array<ui::Rect, 32> parts;
  int32_t count = 0;
  if (!whole && moved) {
    count = RecomposeChanged(*s.GraphBitmap, overlay, bars, peaks, s.FallBars, s.PeakLine, parts);
    whole = count < 0;
  }
  if (whole) {
    ComposeRows(*s.GraphBitmap, s, overlay);
    s.GraphComposed = true;
  }
  if (whole || !s.GraphShown) {
    window.Draw(GraphLeft, GraphTop, *s.GraphBitmap);
    s.GraphShown = true;
  } else {
    window.DrawParts(GraphLeft, GraphTop, *s.GraphBitmap,
                     std::span<const ui::Rect>(parts.data(), std::size_t(count)));
  }
  if (s.LampByte != s.LampsShownByte || s.LampsShownOn != &image)
    DrawLampIndicators(s, image, s.LampByte);
}

void BlankGraphArea(ui::Canvas& window) {
  window.Brush.Style = ui::BrushStyle::Solid;
  window.Brush.Colour = ui::clBtnFace;
  window.FillRect(ui::Rect{GraphLeft, GraphTop, GraphLeft + GraphWidth, GraphTop + GraphHeight});
}

}  // namespace kivrel
