#pragma once
// Which parts of the graph a display tick changed. With the markers and the curve as they were,
// a column's pixels depend only on its bin's bar and on the peaks of its bin and the bins on
// either side (the peak line's segments to the neighbours reach into it), so the rows that can
// differ follow from the bars and peaks before and after the tick. The columns are gathered into
// a few rectangles, each holding the changed rows of its columns, so that copying those to the
// window shows the new graph at the cost of a handful of small copies instead of the whole
// graph at every tick.
#include <cstdint>
#include <span>

#include "engine_state.h"
#include "ui/types.h"

namespace kivrel {

// Rectangles of the graph (graph coordinates, inside the frame) that together cover every pixel
// the composition gives differently for the new bars and peaks than for the old ones; at most
// `parts.size()` of them (the last one grows when there would be more). Returns how many.
int32_t ChangedGraphParts(const BinArray& oldBars, const BinArray& oldPeaks,
                          const BinArray& newBars, const BinArray& newPeaks,
                          std::span<ui::Rect> parts);

}  // namespace kivrel
