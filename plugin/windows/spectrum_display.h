#pragma once
// The live graph and the lamp indicators. Each display tick lets the bars and peaks follow the
// amplitudes, composes the graph in GraphBitmap as the layers in order would leave it (peaks,
// bars, band markers, the reference curve, the frame), in one pass over its rows, and the
// indicator strip in LampBitmap, then copies to the screen what changed, so the window never
// shows a half-drawn graph; a graph that did not change is not composed again, nor copied, a
// strip that did not change not copied. A tick
// allocates nothing, except the first after an edit of the curve that needs more room for its
// pixels than any before.
//
// The bitmaps come from the state (the plug-in's Init creates them); without them nothing is drawn.
// Values from hand-edited settings (a band outside 0..575, a curve outside 0..250) are drawn where
// their formulas put them, clipped to the bitmaps.
#include <cstdint>

#include "engine_state.h"
#include "ui/bitmap.h"
#include "ui/controls.h"

namespace kivrel {

inline constexpr ui::Colour GraphBackColour = ui::clBlack;
inline constexpr ui::Colour PeakColour = ui::clRed;
inline constexpr ui::Colour CurveColour = ui::clBlue;
inline constexpr ui::Colour LampOnColour = ui::clYellow;  // also the strip's frame
inline constexpr ui::Colour LampOffColour = 0x400040;     // dark purple

// Peaks and bars follow the amplitudes, then the two hold counters advance. True when a peak or
// a bar moved.
bool UpdateDisplayArrays(EngineState& s);
// Two vertical lines per band, in the band's colour, bands 1 to 8 in order (band 8 on top).
void DrawBandMarkers(EngineState& s);
// The reference curve as one polyline through all 576 points, both ends included.
void DrawThresholdCurve(EngineState& s);
// Background, peak line, bars, markers, curve and frame into GraphBitmap (if any).
void ComposeGraph(EngineState& s);
// The indicator strip for the byte: lamp 1 (bit 7) leftmost. Leaves the last column and row of
// the bitmap as they were (white from creation).
void ComposeLampIndicators(ui::Bitmap& bitmap, uint8_t lampByte);
// Both bitmaps for one tick, without touching the screen (what a tick costs besides the copies).
void ComposeDisplay(EngineState& s);

// Indicators for the byte into LampBitmap, then copied into the picture control: all of the strip
// unless the picture shows the strip of the byte last drawn (LampsShownOn), else only the dots
// that changed.
void DrawLampIndicators(EngineState& s, ui::Image& image, uint8_t lampByte);
// The display tick: the arrays follow the amplitudes; where the graph changed (bars or peaks
// moved) those pixels are composed again, and copied onto the window at (GraphLeft, GraphTop) in
// a few rectangles. All of it is composed after an edit of the curve or a band, when GraphBitmap
// does not hold the composition (GraphComposed) or when much of it changed, and copied whole then
// or when the window does not show the graph as last copied (GraphShown). The indicators go into
// the picture control when the lamp byte changed. What reaches the screen is what ComposeDisplay
// composes. Nothing at all unless both bitmaps exist.
void DisplayTick(EngineState& s, ui::Canvas& window, ui::Image& image);
// The graph area of the window in the button-face colour, as when graphics are switched off.
void BlankGraphArea(ui::Canvas& window);

}  // namespace kivrel
