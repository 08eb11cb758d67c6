#pragma once
// Which parts of the graph a display tick copies to the window. A tick changes few pixels: the
// top rows of the bars that fell or rose and the ends of the peak stretches that moved, a few
// hundred scattered over the columns. Each copy to the window has a cost of its own besides its
// pixels, so the changed runs of rows are gathered into a few rectangles that cover them all
// together with as few unchanged pixels as that cost is worth.
#include <cstdint>
#include <span>

#include "ui/types.h"

namespace kivrel {

// Rows From..To - 1 of column X.
struct ColumnRun {
  int32_t X, From, To;
};

// What a copy costs besides its pixels, counted in pixels: each rectangle (the canvas, the window
// layer, the system's blit call), and each of its rows (a row starts a copy of its own in every
// layer it passes, and lands on memory that was not touched since the last tick). A tick's
// changes lie on a few dozen rows spread over the width, so rectangles wide and low serve best.
inline constexpr int32_t PartCost = 2000;
inline constexpr int32_t RowCost = 330;

// Rows 0..CoverRows - 1 are covered; runs reach no further inside the graph.
inline constexpr int32_t CoverRows = 256;

// Rectangles that together cover every run (in any order, inside the graph; empty runs are
// skipped), at most `parts.size()` of them. Each covers a band of rows, from the leftmost to the
// rightmost change in them: going down, a row joins the band above unless a band of its own
// costs less. Returns how many.
int32_t CoverRuns(std::span<const ColumnRun> runs, std::span<ui::Rect> parts);

}  // namespace kivrel
