#pragma once
// Drawing the reference curve with the mouse: a left-button drag over the graph moves the whole
// segment under the pointer up or down with the pointer. Off while auto-calibration computes the
// curve. Coordinates are client coordinates of the main window.
#include <cstdint>
#include <optional>

#include "engine_state.h"
#include "ui/types.h"

namespace kivrel {

// The editor's graph area, both ends included.
inline constexpr int32_t CurveAreaLeft = GraphLeft;
inline constexpr int32_t CurveAreaRight = GraphLeft + Bins - 1;  // 585
inline constexpr int32_t CurveAreaTop = GraphTop;
inline constexpr int32_t CurveAreaBottom = GraphTop + FullScale - 1;  // 259

bool InCurveArea(int32_t x, int32_t y);
// The segment (1..23) holding the bin, the first that matches; 0 for a bin outside 0..575.
int32_t SegmentOfBin(int32_t bin);

// A press of any button: the reference point of the next drag step.
void CurveMouseDown(EngineState& s, int32_t y);
// A move: edits the curve while the left button is held over the area. Returns the cursor the
// window should take, or nothing when it must keep its cursor (auto-calibration on).
std::optional<ui::Cursor> CurveMouseMove(EngineState& s, ui::ShiftState shift, int32_t x,
                                         int32_t y);

}  // namespace kivrel
