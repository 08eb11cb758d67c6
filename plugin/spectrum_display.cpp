/*
 * Keeps per-bin peaks and bars that jump up with the amplitude and sink slowly, and paints them
 * with the band markers and threshold curve into an off-screen bitmap; a second bitmap shows the
 * lamp byte. DisplayTick updates the arrays, composes both bitmaps and copies them out, while
 * ComposeDisplay stops after composing. The arrays, tick counters and bitmaps live in EngineState,
 * and composing is skipped while a bitmap it needs is null.
 */
#include "spectrum_display.h"

#include <algorithm>

namespace kivrel {
namespace {

// Far enough outside the graph that the visible part of a line is what the unlimited value would
// give, near enough that the row arithmetic cannot overflow.
constexpr int32_t DrawLimit = 1 << 20;

int32_t Limited(int32_t v) { return std::clamp(v, -DrawLimit, DrawLimit); }

// Row of line value v: 250 on row 1, 0 on the bottom frame row.
int32_t RowOf(int32_t v) { return FullScale + 1 - Limited(v); }

// A polyline through (b + 1, RowOf(values[b])) for every bin, the last point included.
void DrawValueLine(ui::Canvas& c, ui::Colour colour, const BinArray& values) {
  c.Pen.Colour = colour;
  c.Pen.Style = ui::PenStyle::Solid;
  c.MoveTo(1, RowOf(values[0]));
  for (int32_t b = 1; b < Bins; ++b) c.LineTo(b + 1, RowOf(values[b]));
  // LineTo leaves out its end point, so the last bin's pixel has to be set on its own.
  c.SetPixel(Bins, RowOf(values[Bins - 1]), colour);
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
      // A remainder below FallStep goes straight to 0, so falling cannot make a bar negative.
      bar = bar >= FallStep ? bar - FallStep : 0;
    }
  }
  // The counter runs from 0 to PeakHoldTicks and wraps, so peaks sink on one call in PeakHoldTicks
  // + 1; a hold of 3 would count 0, 1, 2, 3, 0.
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
  if (s.GraphBitmap == nullptr) return;
  DrawValueLine(s.GraphBitmap->Canvas(), CurveColour, s.ThresholdCurve);
}

void ComposeGraph(EngineState& s) {
  if (s.GraphBitmap == nullptr) return;
  ui::Canvas& c = s.GraphBitmap->Canvas();
  const ui::Rect all{0, 0, GraphWidth, GraphHeight};
  c.Brush.Style = ui::BrushStyle::Solid;
  c.Brush.Colour = GraphBackColour;
  c.FillRect(all);

  DrawValueLine(c, PeakColour, s.PeakLine);

  c.Pen.Colour = BarColour;
  for (int32_t b = 0; b < Bins; ++b) {
    const int32_t height = std::clamp(s.FallBars[b], 0, FullScale + 2);
    // Height 0 draws nothing, and height 250 fills rows 250 to 1, because the end row is left out.
    c.MoveTo(b + 1, FullScale);
    c.LineTo(b + 1, FullScale - height);
  }

  DrawBandMarkers(s);
  DrawThresholdCurve(s);

  c.Brush.Colour = GraphBackColour;
  // The frame comes last so that it covers line pixels on the border, such as a value of 0 on the
  // bottom row.
  c.FrameRect(all);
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
    // Lamp 1 is the top bit and lamp 8 the lowest, so 0x81 lights just those two.
    const bool on = (lampByte >> (8 - k)) & 1;
    const ui::Colour colour = on ? LampOnColour : LampOffColour;
    c.Pen.Colour = colour;
    c.Brush.Colour = colour;
    const IntRect& r = LampDotRects[k - 1];
    c.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
  }
}

void ComposeDisplay(EngineState& s) {
  // Tested before the arrays move, so a call without bitmaps leaves peaks, bars and counters as
  // they were.
  if (s.GraphBitmap == nullptr || s.LampBitmap == nullptr) return;
  UpdateDisplayArrays(s);
  ComposeGraph(s);
  ComposeLampIndicators(*s.LampBitmap, s.LampByte);
}

void DrawLampIndicators(EngineState& s, ui::Image& image, uint8_t lampByte) {
  if (s.LampBitmap == nullptr) return;
  ComposeLampIndicators(*s.LampBitmap, lampByte);
  image.Canvas().Draw(0, 0, *s.LampBitmap);
}

// Each call is one step of the fall timing; running ComposeDisplay for the same tick as well would
// advance it twice.
void DisplayTick(EngineState& s, ui::Canvas& window, ui::Image& image) {
  if (s.GraphBitmap == nullptr || s.LampBitmap == nullptr) return;
  UpdateDisplayArrays(s);
  ComposeGraph(s);
  window.Draw(GraphLeft, GraphTop, *s.GraphBitmap);
  DrawLampIndicators(s, image, s.LampByte);
}

void BlankGraphArea(ui::Canvas& window) {
  window.Brush.Style = ui::BrushStyle::Solid;
  window.Brush.Colour = ui::clBtnFace;
  window.FillRect(ui::Rect{GraphLeft, GraphTop, GraphLeft + GraphWidth, GraphTop + GraphHeight});
}

}  // namespace kivrel
