#include "graph_changes.h"

#include <algorithm>
#include <array>

namespace kivrel {
namespace {

// What copying a rectangle costs, in pixels. Rectangles inside the graph: the figure fits 32 bits,
// which a 32-bit build multiplies faster.
int32_t Cost(const ui::Rect& r) { return (r.Right - r.Left + RowCost) * (r.Bottom - r.Top); }

}  // namespace

int32_t CoverRuns(std::span<const ColumnRun> runs, std::span<ui::Rect> parts) {
  if (parts.empty()) return 0;
  // The columns each row changes in, from the leftmost to the rightmost.
  constexpr int32_t None = INT32_MAX;
  static std::array<int32_t, CoverRows> left, right;  // one display; kept off the stack
  left.fill(None);
  right.fill(0);
  int32_t first = CoverRows, last = -1;
  for (const ColumnRun& run : runs) {
    const int32_t from = std::max(run.From, 0), to = std::min(run.To, CoverRows);
    for (int32_t y = from; y < to; ++y) {
      left[std::size_t(y)] = std::min(left[std::size_t(y)], run.X);
      right[std::size_t(y)] = std::max(right[std::size_t(y)], run.X + 1);
    }
    if (from < to) {
      first = std::min(first, from);
      last = std::max(last, to - 1);
    }
  }
  // Down the rows: a changed row joins the rectangle above it (with the rows between) unless
  // that costs more than a rectangle of its own; the last rectangle there is room for takes in
  // whatever is left.
  int32_t count = 0;
  bool open = false;
  ui::Rect part{};
  for (int32_t y = first; y <= last; ++y) {
    if (left[std::size_t(y)] == None) continue;
    const ui::Rect row{left[std::size_t(y)], y, right[std::size_t(y)], y + 1};
    if (!open) {
      part = row;
      open = true;
      continue;
    }
    const ui::Rect joined{std::min(part.Left, row.Left), part.Top, std::max(part.Right, row.Right),
                          y + 1};
    if (count + 1 == int32_t(parts.size()) || Cost(joined) <= Cost(part) + Cost(row) + PartCost) {
      part = joined;
    } else {
      parts[std::size_t(count++)] = part;
      part = row;
    }
  }
  if (open) parts[std::size_t(count++)] = part;
  return count;
}

}  // namespace kivrel
