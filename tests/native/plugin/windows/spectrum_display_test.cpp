// The display's arrays and pixels: bars and peaks following and falling, the rows of line values,
// the order of the layers, the lamp indicator strip, and drawing that stays inside the bitmaps
// whatever the settings hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine_state.h"
#include "spectrum_display.h"
#include "ui/bitmap.h"

namespace kivrel {
namespace {

constexpr ui::Colour Black = 0x000000;
constexpr ui::Colour White = 0xFFFFFF;
constexpr ui::Colour Red = 0x0000FF;
constexpr ui::Colour Blue = 0xFF0000;
constexpr ui::Colour Yellow = 0x00FFFF;
constexpr ui::Colour Purple = 0x400040;

// A state with its own bitmaps, in which only what a test sets shows: every band marker parked
// on the right frame column (bin 576) and the curve on the bottom frame row (value 0).
struct DisplayState {
  ui::Bitmap graph{GraphWidth, GraphHeight};
  ui::Bitmap lamps{LampBitmapWidth, LampBitmapHeight};
  EngineState s;
  DisplayState() {
    s.GraphBitmap = &graph;
    s.LampBitmap = &lamps;
    s.BandFrom.fill(Bins);
    s.BandTo.fill(Bins);
  }
};

int CountColour(const ui::Bitmap& b, ui::Colour colour) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == colour;
  return n;
}

// ---- Arrays -----------------------------------------------------------------------------------

TEST(DisplayArrays, BarAtNineFallsByTwoEachTickAndStopsAtZero) {
  EngineState s;
  s.FallBars[40] = 9;
  std::vector<int32_t> seen;
  for (int i = 0; i < 6; ++i) {
    UpdateDisplayArrays(s);
    seen.push_back(s.FallBars[40]);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{7, 5, 3, 1, 0, 0}));
}

TEST(DisplayArrays, PeakFallsByOneOnTheFirstTickAndEveryFourthAfter) {
  EngineState s;
  s.PeakLine[7] = 10;
  std::vector<int32_t> seen;
  for (int i = 0; i < 9; ++i) {
    UpdateDisplayArrays(s);
    seen.push_back(s.PeakLine[7]);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{9, 9, 9, 9, 8, 8, 8, 8, 7}));
}

TEST(DisplayArrays, CountersRunPeakZeroToThreeAndFallStaysZero) {
  EngineState s;
  std::vector<int> peak, fall;
  for (int i = 0; i < 5; ++i) {
    UpdateDisplayArrays(s);
    peak.push_back(s.PeakTick);
    fall.push_back(s.FallTick);
  }
  EXPECT_EQ(peak, (std::vector<int>{1, 2, 3, 0, 1}));
  EXPECT_EQ(fall, (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(DisplayArrays, AmplitudeAtOrAboveAnEntryTakesItOnTheSameTick) {
  struct Case {
    int32_t before, amplitude, peakAfter, barAfter;
  } cases[] = {
      {10, 10, 10, 10},  // equal: taken, no fall
      {10, 30, 30, 30},
      {10, 4, 9, 8},  // below: both fall (first tick is a peak-falling tick)
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EngineState s;
    s.PeakLine[3] = s.FallBars[3] = c.before;
    s.Amplitude[3] = c.amplitude;
    UpdateDisplayArrays(s);
    EXPECT_EQ(s.PeakLine[3], c.peakAfter) << c.before << " " << c.amplitude;
    EXPECT_EQ(s.FallBars[3], c.barAfter) << c.before << " " << c.amplitude;
  }
}

// ---- Graph pixels -------------------------------------------------------------------------------

TEST(GraphPixels, LineValueLiesOnRow251MinusValue) {
  for (int32_t v : {1, 100, 249, 250}) {
    DisplayState d;
    d.s.PeakLine.fill(v);
    ComposeGraph(d.s);
    for (int x : {1, 300, 576}) EXPECT_EQ(d.graph.Pixel(x, 251 - v), Red) << v << " at " << x;
    EXPECT_EQ(d.graph.Pixel(300, 251 - v + 1), Black) << v;
    if (v < 250) {
      EXPECT_EQ(d.graph.Pixel(300, 251 - v - 1), Black) << v;
    }
  }
}

TEST(GraphPixels, ZeroLiesOnTheBottomFrameRowAndIsHidden) {
  DisplayState d;  // peaks and curve all 0
  ComposeGraph(d.s);
  EXPECT_EQ(CountColour(d.graph, Red), 0);
  EXPECT_EQ(CountColour(d.graph, Blue), 0);
}

TEST(GraphPixels, PolylineCoversBothEndPoints) {
  DisplayState d;
  d.s.ThresholdCurve.fill(100);
  d.s.ThresholdCurve[0] = 20;
  d.s.ThresholdCurve[575] = 200;
  ComposeGraph(d.s);
  EXPECT_EQ(d.graph.Pixel(1, 251 - 20), Blue);
  EXPECT_EQ(d.graph.Pixel(576, 251 - 200), Blue);
  EXPECT_EQ(d.graph.Pixel(577, 251 - 200), Black);  // the frame column
}

TEST(GraphPixels, BarCoversRowsUpFrom250AndNothingForZero) {
  struct Case {
    int32_t value, top;
  } cases[] = {{1, 250}, {9, 242}, {250, 1}};
  for (const Case& c : cases) {
    DisplayState d;
    d.s.FallBars[99] = c.value;
    ComposeGraph(d.s);
    EXPECT_EQ(d.graph.Pixel(100, 250), White) << c.value;
    EXPECT_EQ(d.graph.Pixel(100, c.top), White) << c.value;
    EXPECT_EQ(d.graph.Pixel(100, c.top - 1), Black) << c.value;
    EXPECT_EQ(d.graph.Pixel(100, 251), Black) << c.value;
    EXPECT_EQ(CountColour(d.graph, White), c.value) << c.value;
  }
  DisplayState zero;
  ComposeGraph(zero.s);
  EXPECT_EQ(CountColour(zero.graph, White), 0);
}

TEST(GraphPixels, MarkersCoverRows1To250OfTheirColumn) {
  DisplayState d;
  d.s.BandFrom[2] = 10;
  d.s.BandTo[2] = 20;
  ComposeGraph(d.s);
  const ui::Colour band3 = BandColours[2];
  for (int x : {11, 21}) {
    EXPECT_EQ(d.graph.Pixel(x, 0), Black);
    EXPECT_EQ(d.graph.Pixel(x, 1), band3);
    EXPECT_EQ(d.graph.Pixel(x, 250), band3);
    EXPECT_EQ(d.graph.Pixel(x, 251), Black);
  }
  EXPECT_EQ(CountColour(d.graph, band3), 2 * 250);
}

TEST(GraphPixels, BandDrawnLastShowsWhereMarkersShareAColumn) {
  DisplayState d;
  d.s.BandFrom.fill(200);
  d.s.BandTo.fill(200);
  ComposeGraph(d.s);
  EXPECT_EQ(d.graph.Pixel(201, 120), BandColours[7]);
}

TEST(GraphPixels, LayersCoverEachOtherInOrder) {
  DisplayState d;
  // Column 101: a peak under a bar, the bar under a marker; column 301: a marker under the curve.
  d.s.PeakLine.fill(50);
  d.s.FallBars[100] = 100;
  d.s.FallBars[200] = 100;
  d.s.BandFrom[0] = 200;
  d.s.BandTo[0] = 300;
  d.s.ThresholdCurve.fill(150);
  d.s.ThresholdCurve[0] = 250;
  ComposeGraph(d.s);
  EXPECT_EQ(d.graph.Pixel(50, 201), Red);              // peak alone
  EXPECT_EQ(d.graph.Pixel(101, 201), White);           // bar over peak
  EXPECT_EQ(d.graph.Pixel(201, 201), BandColours[0]);  // marker over bar
  EXPECT_EQ(d.graph.Pixel(301, 101), Blue);            // curve over marker
  EXPECT_EQ(d.graph.Pixel(301, 102), BandColours[0]);
  EXPECT_EQ(d.graph.Pixel(1, 1), Blue);  // curve point of 250 under the top frame row
  for (int x = 0; x < GraphWidth; ++x) {
    EXPECT_EQ(d.graph.Pixel(x, 0), Black);
    EXPECT_EQ(d.graph.Pixel(x, 251), Black);
  }
  for (int y = 0; y < GraphHeight; ++y) {
    EXPECT_EQ(d.graph.Pixel(0, y), Black);
    EXPECT_EQ(d.graph.Pixel(577, y), Black);
  }
}

TEST(GraphPixels, MarkerOfABinJustOutsideTheBinsIsHiddenByTheFrame) {
  DisplayState d;
  d.s.BandFrom[5] = -1;  // column 0
  d.s.BandTo[5] = Bins;  // column 577
  ComposeGraph(d.s);
  EXPECT_EQ(CountColour(d.graph, BandColours[5]), 0);
}

// Hand-edited settings can hold any number: nothing is drawn outside the bitmap, nothing wraps.
TEST(GraphPixels, WildCurveAndBandsStayOutsideTheGraph) {
  struct Case {
    int32_t curve, band;
  } cases[] = {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {1000, 5000}, {-1000, -5000}};
  for (const Case& c : cases) {
    DisplayState d;
    d.s.ThresholdCurve.fill(c.curve);
    d.s.BandFrom.fill(c.band);
    d.s.BandTo.fill(c.band);
    ComposeGraph(d.s);
    EXPECT_EQ(CountColour(d.graph, Blue), 0) << c.curve;
    for (ui::Colour band : BandColours) EXPECT_EQ(CountColour(d.graph, band), 0) << c.band;
  }
}

TEST(GraphPixels, ACurveEntryOffTheGraphStillJoinsItsNeighbours) {
  DisplayState d;
  d.s.ThresholdCurve.fill(100);
  d.s.ThresholdCurve[300] = INT_MAX;
  ComposeGraph(d.s);
  EXPECT_EQ(d.graph.Pixel(300, 151), Blue);
  EXPECT_EQ(d.graph.Pixel(302, 151), Blue);
  // The two steep segments run off the top of the graph.
  EXPECT_TRUE(d.graph.Pixel(300, 1) == Blue || d.graph.Pixel(301, 1) == Blue);
}

// The graph as the layers in order give it, drawn with the canvas's own primitives: the
// composition must match it pixel for pixel, however it gets there.
ui::Bitmap LayeredReference(const EngineState& s) {
  ui::Bitmap b(GraphWidth, GraphHeight);
  ui::Canvas& c = b.Canvas();
  c.Brush.Colour = Black;
  c.FillRect(b.Bounds());
  auto polyline = [&](ui::Colour colour, const BinArray& v) {
    c.Pen.Colour = colour;
    c.MoveTo(1, 251 - v[0]);
    for (int32_t i = 1; i < Bins; ++i) c.LineTo(i + 1, 251 - v[i]);
    c.SetPixel(576, 251 - v[575], colour);
  };
  polyline(Red, s.PeakLine);
  c.Pen.Colour = White;
  for (int32_t i = 0; i < Bins; ++i) {
    c.MoveTo(i + 1, 250);
    c.LineTo(i + 1, 250 - s.FallBars[i]);
  }
  for (int32_t i = 0; i < BandCount; ++i) {
    c.Pen.Colour = BandColours[i];
    c.MoveTo(s.BandFrom[i] + 1, 1);
    c.LineTo(s.BandFrom[i] + 1, 251);
    c.MoveTo(s.BandTo[i] + 1, 1);
    c.LineTo(s.BandTo[i] + 1, 251);
  }
  polyline(Blue, s.ThresholdCurve);
  c.Brush.Colour = Black;
  c.FrameRect(b.Bounds());
  return b;
}

TEST(GraphPixels, CompositionMatchesTheLayersDrawnInOrder) {
  uint32_t seed = 7;
  auto next = [&](int32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(range));
  };
  for (int round = 0; round < 16; ++round) {
    DisplayState d;
    // The last rounds: a curve and peaks reaching far above and below the graph, as a hand-edited
    // curve can.
    const bool wild = round >= 12;
    for (int32_t b = 0; b < Bins; ++b) {
      // Jagged and smooth rounds; peaks below bars too, which the display alone never makes.
      const int32_t base = round % 3 == 0 ? 125 + (b % 50) * 2 : next(251);
      d.s.PeakLine[b] = wild && round % 2 ? next(701) - 225 : round % 4 == 1 ? next(251) : base;
      d.s.FallBars[b] = std::min(std::max(base, 0), next(251));
      d.s.ThresholdCurve[b] = wild ? next(701) - 225 : round % 2 ? next(251) : 60 + (b * 7) % 140;
    }
    for (int32_t i = 0; i < BandCount; ++i) {
      d.s.BandFrom[i] = next(Bins);
      d.s.BandTo[i] = std::min(Bins - 1, d.s.BandFrom[i] + next(40));
    }
    ComposeGraph(d.s);
    const ui::Bitmap expected = LayeredReference(d.s);
    int differing = 0;
    for (int y = 0; y < GraphHeight; ++y)
      for (int x = 0; x < GraphWidth; ++x) differing += d.graph.Pixel(x, y) != expected.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "round " << round;
  }
}

TEST(GraphPixels, NothingWithoutTheBitmaps) {
  EngineState s;
  s.FallBars[0] = 9;
  ComposeDisplay(s);
  DrawBandMarkers(s);
  DrawThresholdCurve(s);
  EXPECT_EQ(s.FallBars[0], 9);
  EXPECT_EQ(s.PeakTick, 0);
}

// ---- Lamp indicators ----------------------------------------------------------------------------

// The centre of circle k (1..8).
ui::Point Centre(int k) {
  const IntRect& r = LampDotRects[k - 1];
  return {(r.Left + r.Right - 1) / 2, (r.Top + r.Bottom - 1) / 2};
}

TEST(LampIndicators, LeftmostCircleShowsBit7) {
  struct Case {
    uint8_t byte;
    int litLamp;
  } cases[] = {{0x80, 1}, {0x01, 8}, {0x10, 4}};
  for (const Case& c : cases) {
    ui::Bitmap b(LampBitmapWidth, LampBitmapHeight);
    ComposeLampIndicators(b, c.byte);
    for (int k = 1; k <= 8; ++k) {
      const ui::Point p = Centre(k);
      EXPECT_EQ(b.Pixel(p.X, p.Y), k == c.litLamp ? Yellow : Purple)
          << int(c.byte) << " lamp " << k;
    }
  }
}

TEST(LampIndicators, CirclesFillTheirBoxesTouchingEachEdgeAtItsMiddle) {
  ui::Bitmap b(LampBitmapWidth, LampBitmapHeight);
  ComposeLampIndicators(b, 0xFF);
  for (int k = 1; k <= 8; ++k) {
    const IntRect& r = LampDotRects[k - 1];
    const ui::Point c = Centre(k);
    EXPECT_EQ(b.Pixel(r.Left, c.Y), Yellow) << k;
    EXPECT_EQ(b.Pixel(r.Right - 1, c.Y), Yellow) << k;
    EXPECT_EQ(b.Pixel(c.X, r.Top), Yellow) << k;
    EXPECT_EQ(b.Pixel(c.X, r.Bottom - 1), Yellow) << k;
    EXPECT_EQ(b.Pixel(r.Left, r.Top), Black) << k;  // a circle, not a square
    EXPECT_EQ(b.Pixel(r.Right, c.Y), Black) << k;
  }
}

TEST(LampIndicators, BlackBackgroundYellowFrameAndTheWhiteLastColumnAndRow) {
  ui::Bitmap b(LampBitmapWidth, LampBitmapHeight);
  ComposeLampIndicators(b, 0x00);
  EXPECT_EQ(b.Pixel(0, 0), Black);
  EXPECT_EQ(b.Pixel(270, 24), Black);
  EXPECT_EQ(b.Pixel(270, 10), Black);
  for (int x = 1; x <= 269; ++x) {
    EXPECT_EQ(b.Pixel(x, 1), Yellow) << x;
    EXPECT_EQ(b.Pixel(x, 23), Yellow) << x;
  }
  for (int y = 1; y <= 23; ++y) {
    EXPECT_EQ(b.Pixel(1, y), Yellow) << y;
    EXPECT_EQ(b.Pixel(269, y), Yellow) << y;
  }
  for (int y = 0; y < LampBitmapHeight; ++y) EXPECT_EQ(b.Pixel(271, y), White) << y;
  for (int x = 0; x < LampBitmapWidth; ++x) EXPECT_EQ(b.Pixel(x, 25), White) << x;
  EXPECT_EQ(b.Pixel(2, 2), Black);
}

TEST(LampIndicators, DrawCopiesTheStripIntoThePictureAtItsSize) {
  DisplayState d;
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  DrawLampIndicators(d.s, image, 0xA5);
  ASSERT_EQ(image.Picture().Width(), LampBitmapWidth);
  ASSERT_EQ(image.Picture().Height(), LampBitmapHeight);
  EXPECT_TRUE(image.Picture() == d.lamps);
}

// ---- The tick
// -------------------------------------------------------------------------------------

TEST(DisplayTickTest, CopiesTheGraphOntoTheWindowAt10And10AndTheStripIntoThePicture) {
  DisplayState d;
  d.s.Amplitude.fill(120);
  d.s.ThresholdCurve.fill(180);
  d.s.LampByte = 0x81;
  ui::Bitmap window(599, 501);
  window.Canvas().Brush.Colour = 0x123456;
  window.Canvas().FillRect(window.Bounds());
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_EQ(d.s.FallBars[0], 120);
  for (int y = 0; y < GraphHeight; ++y)
    for (int x = 0; x < GraphWidth; ++x)
      ASSERT_EQ(window.Pixel(GraphLeft + x, GraphTop + y), d.graph.Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(window.Pixel(9, 9), 0x123456u);
  EXPECT_EQ(window.Pixel(588, 262), 0x123456u);
  EXPECT_TRUE(image.Picture() == d.lamps);
  EXPECT_EQ(d.lamps.Pixel(Centre(1).X, Centre(1).Y), Yellow);
  EXPECT_EQ(d.lamps.Pixel(Centre(2).X, Centre(2).Y), Purple);
}

// The window's tick is the composition the benchmark times, plus the two copies: over several
// ticks of changing input both leave the same arrays and the same bitmaps.
TEST(DisplayTickTest, ComposesWhatComposeDisplayComposes) {
  DisplayState ticked;
  DisplayState composed;
  ui::Bitmap window(599, 501);
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  for (DisplayState* d : {&ticked, &composed}) {
    for (int32_t b = 0; b < Bins; ++b) d->s.ThresholdCurve[b] = 40 + b % 170;
    d->s.BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
    d->s.BandTo = {5, 158, 185, 490, 510, 530, 550, 570};
  }
  for (int tick = 0; tick < 12; ++tick) {
    for (DisplayState* d : {&ticked, &composed}) {
      for (int32_t b = 0; b < Bins; ++b) d->s.Amplitude[b] = (b * 7 + tick * 53) % (FullScale + 1);
      d->s.LampByte = uint8_t(tick * 37);
    }
    DisplayTick(ticked.s, window.Canvas(), image);
    ComposeDisplay(composed.s);
    ASSERT_TRUE(ticked.graph == composed.graph) << "tick " << tick;
    ASSERT_TRUE(ticked.lamps == composed.lamps) << "tick " << tick;
    ASSERT_EQ(ticked.s.PeakLine, composed.s.PeakLine) << "tick " << tick;
    ASSERT_EQ(ticked.s.FallBars, composed.s.FallBars) << "tick " << tick;
    ASSERT_EQ(ticked.s.PeakTick, composed.s.PeakTick) << "tick " << tick;
    ASSERT_EQ(ticked.s.FallTick, composed.s.FallTick) << "tick " << tick;
  }
}

// The graph is composed again only when something moved or was edited (a pixel painted into the
// graph bitmap stays until then) and reaches the window then, or when the window no longer shows
// it; the strip is copied only when the lamp byte changes (a pixel painted over the picture stays
// until then).
TEST(DisplayTickTest, ComposesAndCopiesOnlyWhatChanged) {
  DisplayState d;
  d.s.Amplitude.fill(120);
  ui::Bitmap window(599, 501);
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  constexpr ui::Colour Mark = 0x123456;
  auto mark = [&] {
    d.graph.Canvas().SetPixel(5, 5, Mark);
    image.Canvas().SetPixel(5, 5, Mark);
  };
  auto recomposed = [&] { return d.graph.Pixel(5, 5) != Mark; };
  auto onWindow = [&] { return window.Pixel(GraphLeft + 5, GraphTop + 5) == d.graph.Pixel(5, 5); };
  auto stripShown = [&] { return image.Picture().Pixel(5, 5) == d.lamps.Pixel(5, 5); };

  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_TRUE(onWindow());
  EXPECT_TRUE(stripShown());
  mark();
  DisplayTick(d.s, window.Canvas(), image);  // nothing moved
  EXPECT_FALSE(recomposed());
  EXPECT_FALSE(onWindow()) << "the window shows the graph already";
  EXPECT_EQ(image.Picture().Pixel(5, 5), Mark);

  d.s.LampByte = 0x80;
  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_TRUE(stripShown());
  EXPECT_FALSE(recomposed());

  // Bin 3 is column 4; its bar and peak moving change rows of columns 3 to 5 only, so column
  // 300 is neither composed nor copied again.
  constexpr ui::Colour WindowMark = 0x654321;
  auto markColumn4 = [&] {
    for (int32_t y = 1; y <= FullScale; ++y) {
      d.graph.Canvas().SetPixel(4, y, Mark);
      window.Canvas().SetPixel(GraphLeft + 4, GraphTop + y, WindowMark);
    }
    d.graph.Canvas().SetPixel(300, 5, Mark);
    window.Canvas().SetPixel(GraphLeft + 300, GraphTop + 5, WindowMark);
  };
  auto column4 = [&](const ui::Bitmap& b, int32_t left, int32_t top, ui::Colour m) {
    for (int32_t y = 1; y <= FullScale; ++y)
      if (b.Pixel(left + 4, top + y) != m) return true;
    return false;
  };
  auto untouchedElsewhere = [&] {
    return d.graph.Pixel(300, 5) == Mark &&
           window.Pixel(GraphLeft + 300, GraphTop + 5) == WindowMark;
  };
  markColumn4();
  d.s.Amplitude[3] = 200;  // a new frame
  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_TRUE(column4(d.graph, 0, 0, Mark)) << "composed again where the bar rose";
  EXPECT_TRUE(column4(window, GraphLeft, GraphTop, WindowMark)) << "and copied";
  EXPECT_TRUE(untouchedElsewhere());
  EXPECT_EQ(d.graph.Pixel(4, 60), ui::clWhite);

  d.s.Amplitude[3] = 120;  // the bar falls every tick, the peak every fourth
  for (int tick = 0; tick < 400 && (d.s.FallBars[3] > 120 || d.s.PeakLine[3] > 120); ++tick) {
    markColumn4();
    const int32_t bar = d.s.FallBars[3], peak = d.s.PeakLine[3];
    DisplayTick(d.s, window.Canvas(), image);
    const bool moved = d.s.FallBars[3] != bar || d.s.PeakLine[3] != peak;
    ASSERT_EQ(column4(d.graph, 0, 0, Mark), moved) << "tick " << tick;
    // A tick that moved nothing copies nothing: the marked pixels stay on the window.
    ASSERT_EQ(column4(window, GraphLeft, GraphTop, WindowMark), moved) << "tick " << tick;
    ASSERT_TRUE(untouchedElsewhere()) << "tick " << tick;
  }
  d.s.GraphComposed = false;  // the marks are not the composition: make it whole again
  mark();
  d.s.ThresholdCurve[7] = 33;  // an edit
  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_TRUE(recomposed());
  EXPECT_TRUE(onWindow());

  mark();
  DisplayTick(d.s, window.Canvas(), image);  // nothing moved
  EXPECT_FALSE(onWindow());
  d.s.GraphShown = false;  // the window lost it (blanked, or repainted by the window system)
  DisplayTick(d.s, window.Canvas(), image);
  EXPECT_FALSE(recomposed());
  EXPECT_TRUE(onWindow()) << "copied whole again";
  EXPECT_TRUE(d.s.GraphShown);
}

// Composing and copying only the changed parts leaves the bitmap holding exactly the graph a
// whole composition gives, and the window showing it, tick after tick: music-like frames (rises,
// silences, the top and bottom values, lone spikes beside quiet neighbours, bins at both ends),
// with the bars falling and the peaks dropping between them, with markers and a curve in the
// graph, and with an edit of the curve now and then; and the strip showing the lamp byte as it
// changes, one lamp or many at a time.
TEST(DisplayTickTest, TheWindowShowsTheComposedGraphWhenOnlyChangedPartsAreCopied) {
  DisplayState d;
  for (int32_t b = 0; b < Bins; ++b) d.s.ThresholdCurve[b] = 30 + (b * 13) % 200;
  d.s.BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
  d.s.BandTo = {5, 158, 185, 490, 510, 530, 550, 575};
  ui::Bitmap window(599, 501), reference(GraphWidth, GraphHeight);
  ui::Bitmap strip(LampBitmapWidth, LampBitmapHeight);
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  int copies = 0, copiedPixels = 0;
  window.Canvas().OnChanged = [&](const ui::Rect& r) {
    ++copies;
    copiedPixels += r.Width() * r.Height();
  };
  uint32_t seed = 12345;
  auto random = [&](int32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return int32_t((seed >> 8) % uint32_t(n));
  };
  int partial = 0;
  for (int tick = 0; tick < 600; ++tick) {
    const int phase = tick % 60;
    if (phase < 20 && tick % 3 == 0) {  // a new frame now and then, then quiet falls
      for (int32_t b = 0; b < Bins; ++b)
        d.s.Amplitude[b] = std::max(0, FullScale - b / 3 - random(120));
      d.s.Amplitude[random(Bins)] = FullScale;
      d.s.Amplitude[0] = random(2) * FullScale;
      d.s.Amplitude[Bins - 1] = random(2) * FullScale;
    } else if (phase == 30) {
      d.s.Amplitude.fill(0);
      d.s.Amplitude[random(Bins)] = 200;  // a lone spike
    } else if (phase == 31) {
      d.s.Amplitude.fill(0);
    }
    if (tick % 200 == 150) d.s.ThresholdCurve[random(Bins)] = random(FullScale);
    if (tick % 4 != 3)
      d.s.LampByte = uint8_t(tick % 9 == 0 ? random(256) : d.s.LampByte ^ (1 << random(8)));
    copies = copiedPixels = 0;
    DisplayTick(d.s, window.Canvas(), image);
    if (tick > 0 && copies > 0 && copiedPixels < GraphWidth * GraphHeight) ++partial;
    EngineState whole = d.s;
    whole.GraphBitmap = &reference;
    ComposeGraph(whole);
    for (int y = 0; y < GraphHeight; ++y)
      for (int x = 0; x < GraphWidth; ++x) {
        ASSERT_EQ(d.graph.Pixel(x, y), reference.Pixel(x, y))
            << "bitmap, tick " << tick << " at " << x << "," << y;
        ASSERT_EQ(window.Pixel(GraphLeft + x, GraphTop + y), reference.Pixel(x, y))
            << "window, tick " << tick << " at " << x << "," << y;
      }
    ComposeLampIndicators(strip, d.s.LampByte);
    for (int y = 0; y < LampBitmapHeight - 1; ++y)
      for (int x = 0; x < LampBitmapWidth - 1; ++x)
        ASSERT_EQ(image.Picture().Pixel(x, y), strip.Pixel(x, y))
            << "strip for " << int(d.s.LampByte) << ", tick " << tick << " at " << x << "," << y;
  }
  EXPECT_GT(partial, 300) << "most ticks copy only a part of the graph";
}

TEST(DisplayTickTest, BlankingFillsExactlyTheGraphAreaWithButtonFace) {
  ui::Bitmap window(599, 501);
  window.Canvas().Brush.Colour = 0x123456;
  window.Canvas().FillRect(window.Bounds());
  BlankGraphArea(window.Canvas());
  const ui::Colour face = ui::ClassicSystemColours().Resolve(ui::clBtnFace);
  EXPECT_EQ(window.Pixel(10, 10), face);
  EXPECT_EQ(window.Pixel(587, 261), face);
  EXPECT_EQ(window.Pixel(588, 261), 0x123456u);
  EXPECT_EQ(window.Pixel(587, 262), 0x123456u);
  EXPECT_EQ(window.Pixel(9, 10), 0x123456u);
}

}  // namespace
}  // namespace kivrel
