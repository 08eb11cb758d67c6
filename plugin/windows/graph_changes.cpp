#include "graph_changes.h"

#include <algorithm>

namespace kivrel {
namespace {

// The rows inside the frame: the frame itself never changes.
constexpr int32_t InnerTop = 1;
constexpr int32_t InnerBottom = FullScale + 1;  // exclusive

// What one more rectangle costs against copying more pixels, in pixels: a copy's own work
// (the canvas, the window layer, the system's blit call) is worth about this many pixels, so
// neighbouring columns share a rectangle unless that would copy more than this many pixels that
// did not change.
constexpr int64_t PartCost = 1024;

// The row of a line value, as the composition puts it (far-out values stay far out).
int64_t LineRow(int32_t v) { return int64_t(FullScale) + 1 - int64_t(v); }

// The top row of a bar (InnerBottom for none); the composition limits bars to 0..FullScale.
int32_t BarTop(int32_t v) { return InnerBottom - std::clamp(v, 0, FullScale); }

struct Rows {
  int64_t From = INT64_MAX, To = INT64_MIN;  // To exclusive; empty while From >= To
  void Add(int64_t from, int64_t to) {
    From = std::min(From, from);
    To = std::max(To, to);
  }
};

// The rows of column x = b + 1 that can differ between the old and the new graph.
Rows ChangedRows(const BinArray& oldBars, const BinArray& oldPeaks, const BinArray& newBars,
                 const BinArray& newPeaks, int32_t b) {
  Rows rows;
  const int32_t oldTop = BarTop(oldBars[b]), newTop = BarTop(newBars[b]);
  if (oldTop != newTop) rows.Add(std::min(oldTop, newTop), std::max(oldTop, newTop));
  // The peak line in this column runs between the points of this bin and its neighbours; the
  // part of it left visible above the bar changes within the bar's change, counted above.
  const int32_t first = std::max(b - 1, 0), last = std::min(b + 1, Bins - 1);
  bool peaksMoved = false;
  for (int32_t i = first; i <= last; ++i) peaksMoved |= oldPeaks[i] != newPeaks[i];
  if (peaksMoved) {
    for (int32_t i = first; i <= last; ++i) {
      rows.Add(LineRow(oldPeaks[i]), LineRow(oldPeaks[i]) + 1);
      rows.Add(LineRow(newPeaks[i]), LineRow(newPeaks[i]) + 1);
    }
  }
  rows.From = std::max<int64_t>(rows.From, InnerTop);
  rows.To = std::min<int64_t>(rows.To, InnerBottom);
  return rows;
}

int64_t Area(const ui::Rect& r) { return int64_t(r.Right - r.Left) * int64_t(r.Bottom - r.Top); }

}  // namespace

int32_t ChangedGraphParts(const BinArray& oldBars, const BinArray& oldPeaks,
                          const BinArray& newBars, const BinArray& newPeaks,
                          std::span<ui::Rect> parts) {
  if (parts.empty()) return 0;
  int32_t count = 0;
  bool open = false;
  ui::Rect part{};
  for (int32_t b = 0; b < Bins; ++b) {
    const Rows rows = ChangedRows(oldBars, oldPeaks, newBars, newPeaks, b);
    if (rows.From >= rows.To) continue;
    const int32_t x = b + 1, top = int32_t(rows.From), bottom = int32_t(rows.To);
    const ui::Rect column{x, top, x + 1, bottom};
    if (!open) {
      part = column;
      open = true;
      continue;
    }
    const ui::Rect merged{part.Left, std::min(part.Top, top), x + 1, std::max(part.Bottom, bottom)};
    const bool full = count + 1 == int32_t(parts.size());
    if (full || Area(merged) <= Area(part) + Area(column) + PartCost) {
      part = merged;
    } else {
      parts[std::size_t(count++)] = part;
      part = column;
    }
  }
  if (open) parts[std::size_t(count++)] = part;
  return count;
}

}  // namespace kivrel
