// Pixel rules of the canvas: excluded right/bottom edges, lines without their end point, the lamp
// circle in its box, frames, and clipping at the bitmap's edges.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "ui/bitmap.h"

namespace {

using ui::Bitmap;
using ui::Canvas;
using ui::Colour;

// Every pixel of the given colour, as (x, y).
std::set<std::pair<int, int>> PixelsOf(const Bitmap& b, Colour c) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == c) out.insert({x, y});
  return out;
}

TEST(UiBitmap, NewPixelsAreWhiteAndOutsideReadsNone) {
  Bitmap b(7, 5);
  EXPECT_EQ(PixelsOf(b, ui::clWhite).size(), 35u);
  EXPECT_EQ(b.Pixel(-1, 0), ui::clNone);
  EXPECT_EQ(b.Pixel(7, 0), ui::clNone);
  EXPECT_EQ(b.Pixel(0, 5), ui::clNone);
  b.SetPixel(8, 8, ui::clBlack);  // ignored
  EXPECT_EQ(PixelsOf(b, ui::clWhite).size(), 35u);
}

TEST(UiBitmap, ResizeKeepsWhatStaysAndWhitensTheRest) {
  Bitmap b(4, 4);
  b.Canvas().Brush.Colour = ui::clRed;
  b.Canvas().FillRect({0, 0, 4, 4});
  b.SetSize(6, 3);
  EXPECT_EQ(b.Pixel(3, 2), ui::clRed);
  EXPECT_EQ(b.Pixel(4, 0), ui::clWhite);
  EXPECT_EQ(b.Pixel(5, 2), ui::clWhite);
  EXPECT_EQ(b.Height(), 3);
}

TEST(UiBitmap, StoresBlueGreenRedRowsPaddedToFourBytes) {
  Bitmap b(5, 2);
  EXPECT_EQ(b.Stride(), 16);
  b.SetPixel(1, 1, ui::Rgb(10, 20, 30));
  const std::uint8_t* p = b.Row(1) + 3;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
}

TEST(UiCanvas, RectangleLeavesOutRightColumnAndBottomRow) {
  Bitmap b(10, 10);
  Canvas& c = b.Canvas();
  c.Pen.Colour = ui::clRed;
  c.Brush.Colour = ui::clBlue;
  c.Rectangle(2, 3, 7, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      Colour want = ui::clWhite;
      if (x >= 2 && x <= 6 && y >= 3 && y <= 7)
        want = (x == 2 || x == 6 || y == 3 || y == 7) ? ui::clRed : ui::clBlue;
      ASSERT_EQ(b.Pixel(x, y), want) << x << "," << y;
    }
}

TEST(UiCanvas, FillRectCoversLeftToRightMinusOne) {
  Bitmap b(6, 6);
  b.Canvas().Brush.Colour = ui::clBlack;
  b.Canvas().FillRect({1, 2, 4, 5});
  auto black = PixelsOf(b, ui::clBlack);
  std::set<std::pair<int, int>> want;
  for (int y = 2; y < 5; ++y)
    for (int x = 1; x < 4; ++x) want.insert({x, y});
  EXPECT_EQ(black, want);
  b.Canvas().FillRect({4, 4, 4, 6});  // empty: nothing
  b.Canvas().FillRect({5, 5, 3, 3});  // inverted: nothing
  EXPECT_EQ(PixelsOf(b, ui::clBlack), want);
}

TEST(UiCanvas, LampStripBackgroundAndFrameFollowTheDisplayRules) {
  // The indicator strip: a black rectangle (0,0,271,25) and a yellow frame (1,1,270,24).
  Bitmap b(272, 26);
  Canvas& c = b.Canvas();
  c.Pen.Colour = c.Brush.Colour = ui::clBlack;
  c.Rectangle(0, 0, 271, 25);
  c.Brush.Colour = ui::clYellow;
  c.FrameRect({1, 1, 270, 24});
  for (int y = 0; y < 26; ++y) EXPECT_EQ(b.Pixel(271, y), ui::clWhite) << y;
  for (int x = 0; x < 272; ++x) EXPECT_EQ(b.Pixel(x, 25), ui::clWhite) << x;
  auto yellow = PixelsOf(b, ui::clYellow);
  for (auto [x, y] : yellow) EXPECT_TRUE(x == 1 || x == 269 || y == 1 || y == 23) << x << "," << y;
  EXPECT_EQ(yellow.size(), std::size_t(2 * 269 + 2 * 23 - 4));
  EXPECT_EQ(b.Pixel(270, 10), ui::clBlack);
  EXPECT_EQ(b.Pixel(10, 24), ui::clBlack);
  EXPECT_EQ(b.Pixel(2, 2), ui::clBlack);
}

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
};

class UiCanvasLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(UiCanvasLine, CoversStartLeavesOutEndAndStepsOnePixel) {
  const LineCase& k = GetParam();
  Bitmap b(40, 40);
  Canvas& c = b.Canvas();
  c.Pen.Colour = ui::clRed;
  c.MoveTo(k.x0, k.y0);
  c.LineTo(k.x1, k.y1);
  EXPECT_EQ(c.PenPos(), (ui::Point{k.x1, k.y1}));
  auto red = PixelsOf(b, ui::clRed);
  const int n = std::max(std::abs(k.x1 - k.x0), std::abs(k.y1 - k.y0));
  EXPECT_EQ(red.size(), std::size_t(n));
  EXPECT_TRUE(red.count({k.x0, k.y0}));
  EXPECT_FALSE(red.count({k.x1, k.y1}));
  // One pixel per step along the longer axis, each within half a pixel of the exact line.
  for (auto [x, y] : red) {
    double t;
    if (std::abs(k.x1 - k.x0) >= std::abs(k.y1 - k.y0)) {
      t = double(x - k.x0) / (k.x1 - k.x0);
      EXPECT_LE(std::abs(k.y0 + t * (k.y1 - k.y0) - y), 0.5) << x << "," << y;
    } else {
      t = double(y - k.y0) / (k.y1 - k.y0);
      EXPECT_LE(std::abs(k.x0 + t * (k.x1 - k.x0) - x), 0.5) << x << "," << y;
    }
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Directions, UiCanvasLine,
    ::testing::Values(LineCase{"right", 3, 5, 20, 5}, LineCase{"left", 20, 5, 3, 5},
                      LineCase{"down", 7, 2, 7, 30}, LineCase{"up", 7, 30, 7, 2},
                      LineCase{"shallow", 1, 1, 30, 9}, LineCase{"steep", 2, 30, 9, 1},
                      LineCase{"diagonal", 5, 5, 25, 25}, LineCase{"backwards", 35, 20, 4, 12},
                      LineCase{"onestep", 10, 10, 11, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UiCanvas, LineToItsOwnStartDrawsNothing) {
  Bitmap b(5, 5);
  b.Canvas().MoveTo(2, 2);
  b.Canvas().LineTo(2, 2);
  EXPECT_EQ(PixelsOf(b, ui::clWhite).size(), 25u);
}

TEST(UiCanvas, BarLineCoversItsValueUpwardsFromRow250) {
  // A bar of value v: LineTo from (x, 250) to (x, 250 - v) covers rows 251-v..250.
  Bitmap b(3, 252);
  Canvas& c = b.Canvas();
  c.Pen.Colour = ui::clWhite;
  c.Brush.Colour = ui::clBlack;
  c.FillRect(b.Bounds());
  c.MoveTo(1, 250);
  c.LineTo(1, 250 - 9);
  auto white = PixelsOf(b, ui::clWhite);
  EXPECT_EQ(white.size(), 9u);
  EXPECT_TRUE(white.count({1, 250}));
  EXPECT_TRUE(white.count({1, 242}));
  EXPECT_FALSE(white.count({1, 241}));
}

TEST(UiCanvas, PolylineMatchesMoveToAndLineTo) {
  std::vector<ui::Point> pts{{1, 30}, {5, 2}, {6, 2}, {20, 25}, {39, 0}};
  Bitmap a(40, 40), b(40, 40);
  a.Canvas().Pen.Colour = b.Canvas().Pen.Colour = ui::clBlue;
  a.Canvas().Polyline(pts);
  b.Canvas().MoveTo(pts[0].X, pts[0].Y);
  for (std::size_t i = 1; i < pts.size(); ++i) b.Canvas().LineTo(pts[i].X, pts[i].Y);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(PixelsOf(a, ui::clBlue).count({39, 0}));
}

TEST(UiCanvas, LampCircleFillsItsBoxSymmetricallyTouchingEachEdgeAtItsMiddle) {
  // Lamp 1's box: left 4, top 3, right 23, bottom 22 (right and bottom excluded): 19 x 19.
  Bitmap b(30, 30);
  Canvas& c = b.Canvas();
  c.Pen.Colour = c.Brush.Colour = ui::clYellow;
  c.Ellipse(4, 3, 23, 22);
  auto in = PixelsOf(b, ui::clYellow);
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (auto [x, y] : in) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    EXPECT_TRUE(in.count({4 + 22 - x, y})) << "mirror left-right of " << x << "," << y;
    EXPECT_TRUE(in.count({x, 3 + 21 - y})) << "mirror top-bottom of " << x << "," << y;
    EXPECT_TRUE(in.count({4 + (y - 3), 3 + (x - 4)})) << "mirror diagonal of " << x << "," << y;
  }
  EXPECT_EQ(minX, 4);
  EXPECT_EQ(maxX, 22);
  EXPECT_EQ(minY, 3);
  EXPECT_EQ(maxY, 21);
  // The middle of each edge is covered, the corners are not.
  EXPECT_TRUE(in.count({13, 3}));
  EXPECT_TRUE(in.count({13, 21}));
  EXPECT_TRUE(in.count({4, 12}));
  EXPECT_TRUE(in.count({22, 12}));
  EXPECT_FALSE(in.count({4, 3}));
  EXPECT_FALSE(in.count({22, 21}));
  // Each row is one run, widest in the middle; the area is close to that of the circle.
  for (int y = 3; y <= 21; ++y) {
    int first = -1, last = -1, count = 0;
    for (int x = 0; x < 30; ++x)
      if (in.count({x, y})) {
        if (first < 0) first = x;
        last = x;
        ++count;
      }
    EXPECT_EQ(count, last - first + 1) << "row " << y;
  }
  EXPECT_NEAR(double(in.size()), 3.14159 * 9.5 * 9.5, 15.0);
}

TEST(UiCanvas, EllipseOutlineInPenInsideInBrush) {
  Bitmap b(20, 20);
  Canvas& c = b.Canvas();
  c.Pen.Colour = ui::clRed;
  c.Brush.Colour = ui::clBlue;
  c.Ellipse(2, 2, 17, 13);
  auto red = PixelsOf(b, ui::clRed), blue = PixelsOf(b, ui::clBlue);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  auto painted = [&](int x, int y) { return red.count({x, y}) || blue.count({x, y}); };
  for (auto [x, y] : blue) {
    EXPECT_TRUE(painted(x - 1, y) && painted(x + 1, y) && painted(x, y - 1) && painted(x, y + 1))
        << "inside pixel on the edge: " << x << "," << y;
  }
  for (auto [x, y] : red) {
    EXPECT_FALSE(painted(x - 1, y) && painted(x + 1, y) && painted(x, y - 1) && painted(x, y + 1))
        << "outline pixel inside: " << x << "," << y;
  }
}

struct ClipCase {
  const char* name;
  int x0, y0, x1, y1;
};

class UiCanvasClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(UiCanvasClip, LinesPartlyOrFarOutsideDrawOnlyTheirInsidePart) {
  const ClipCase& k = GetParam();
  Bitmap small(16, 12), big(64 + 16, 64 + 12);
  small.Canvas().Pen.Colour = big.Canvas().Pen.Colour = ui::clRed;
  small.Canvas().MoveTo(k.x0, k.y0);
  small.Canvas().LineTo(k.x1, k.y1);
  // The same line on a larger bitmap, shifted so that the small one is its window at (64, 64)...
  // only meaningful for moderate coordinates.
  // (Compared, not negated: the far cases use the ends of the int range.)
  auto moderate = [](int v) { return v > -1000 && v < 1000; };
  if (moderate(k.x0) && moderate(k.x1) && moderate(k.y0) && moderate(k.y1)) {
    Bitmap huge(2200, 2200);
    huge.Canvas().Pen.Colour = ui::clRed;
    huge.Canvas().MoveTo(k.x0 + 1100, k.y0 + 1100);
    huge.Canvas().LineTo(k.x1 + 1100, k.y1 + 1100);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(small.Pixel(x, y), huge.Pixel(x + 1100, y + 1100)) << x << "," << y;
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      Colour p = small.Pixel(x, y);
      ASSERT_TRUE(p == ui::clRed || p == ui::clWhite);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UiCanvasClip,
                         ::testing::Values(ClipCase{"through", -20, -5, 40, 20},
                                           ClipCase{"into", -30, 6, 8, 6},
                                           ClipCase{"outOf", 8, 6, 8, 200},
                                           ClipCase{"steepAcross", 3, -50, 12, 60},
                                           ClipCase{"missing", -10, -10, 30, -1},
                                           ClipCase{"backwardsAcross", 100, 30, -80, -7},
                                           ClipCase{"farAway", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                           ClipCase{"farHorizontal", INT_MIN, 5, INT_MAX, 5},
                                           ClipCase{"farSteep", 3, INT_MIN, 4, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UiCanvas, ShapesOutsideOrAcrossTheEdgeAreClipped) {
  Bitmap b(10, 10);
  Canvas& c = b.Canvas();
  c.Pen.Colour = c.Brush.Colour = ui::clBlack;
  c.Rectangle(-5, -5, 3, 3);
  c.Ellipse(INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2);  // huge: covers everything
  EXPECT_EQ(PixelsOf(b, ui::clBlack).size(), 100u);
  Bitmap d(10, 10);
  d.Canvas().Brush.Colour = ui::clRed;
  d.Canvas().FillRect({-100, 8, 100, 100});
  d.Canvas().FrameRect({-1, -1, 11, 11});  // entirely outside but its inner pixels
  EXPECT_EQ(PixelsOf(d, ui::clRed).size(), 20u);
  d.Canvas().SetPixel(10, 3, ui::clBlue);
  d.Canvas().SetPixel(-1, 3, ui::clBlue);
  EXPECT_TRUE(PixelsOf(d, ui::clBlue).empty());
}

TEST(UiCanvas, DrawCopiesABitmapAtAPointClipped) {
  Bitmap src(4, 3);
  src.Canvas().Brush.Colour = ui::clGreen;
  src.Canvas().FillRect(src.Bounds());
  src.SetPixel(0, 0, ui::clRed);
  Bitmap dst(6, 6);
  dst.Canvas().Draw(3, 4, src);
  EXPECT_EQ(dst.Pixel(3, 4), ui::clRed);
  EXPECT_EQ(dst.Pixel(5, 5), ui::clGreen);
  EXPECT_EQ(dst.Pixel(2, 4), ui::clWhite);
  EXPECT_EQ(PixelsOf(dst, ui::clGreen).size(), 5u);  // 3 x 2 land, one of them red
  Bitmap dst2(6, 6);
  dst2.Canvas().Draw(-3, -2, src);  // only src(3, 2) lands, at (0, 0)
  EXPECT_EQ(dst2.Pixel(0, 0), ui::clGreen);
  EXPECT_EQ(PixelsOf(dst2, ui::clGreen).size(), 1u);
}

// Several parts of a bitmap, each where it lies in the source placed at the point: clipped to
// both bitmaps like one part, and reported together when the target listens for that, else one
// by one.
TEST(UiCanvas, DrawPartsCopiesEachPartInPlaceAndReportsThemAsOneChange) {
  Bitmap src(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) src.SetPixel(x, y, ui::Rgb(uint8_t(10 * x), uint8_t(10 * y), 9));
  const ui::Rect parts[] = {{0, 0, 2, 1}, {3, 2, 5, 4}, {5, 4, 9, 9}, {7, 0, 8, 1}};
  for (const bool grouped : {true, false}) {
    SCOPED_TRACE(grouped ? "with OnChangedParts" : "OnChanged only");
    Bitmap dst(7, 6);
    std::vector<ui::Rect> single;
    std::vector<std::vector<ui::Rect>> groups;
    dst.Canvas().OnChanged = [&](const ui::Rect& r) { single.push_back(r); };
    if (grouped)
      dst.Canvas().OnChangedParts = [&](std::span<const ui::Rect> areas) {
        groups.emplace_back(areas.begin(), areas.end());
      };
    dst.Canvas().DrawParts(1, 1, src, parts);  // the source's (0, 0) at (1, 1)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool inPart = (y == 1 && x >= 1 && x < 3) || (y >= 3 && y < 5 && x >= 4 && x < 6) ||
                            (y == 5 && x == 6);
        EXPECT_EQ(dst.Pixel(x, y), inPart ? src.Pixel(x - 1, y - 1) : ui::clWhite) << x << "," << y;
      }
    // The part that reaches past both bitmaps is clipped; the one outside the source is left out.
    const std::vector<ui::Rect> want = {{1, 1, 3, 2}, {4, 3, 6, 5}, {6, 5, 7, 6}};
    if (grouped) {
      EXPECT_TRUE(single.empty());
      ASSERT_EQ(groups.size(), 1u);
      EXPECT_EQ(groups[0], want);
    } else {
      EXPECT_EQ(single, want);
    }
  }
}

// A part of a bitmap: its own top-left pixel lands at the point; a part reaching outside the
// source or the target is clipped to both, and only what landed is reported.
TEST(UiCanvas, DrawCopiesAPartOfABitmapAtAPointClipped) {
  Bitmap src(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) src.SetPixel(x, y, ui::Rgb(uint8_t(10 * x), uint8_t(10 * y), 7));
  Bitmap dst(6, 6);
  std::vector<ui::Rect> changed;
  dst.Canvas().OnChanged = [&](const ui::Rect& r) { changed.push_back(r); };
  dst.Canvas().Draw(1, 2, src, ui::Rect{2, 1, 4, 3});  // 2 x 2 from (2, 1)
  EXPECT_EQ(dst.Pixel(1, 2), src.Pixel(2, 1));
  EXPECT_EQ(dst.Pixel(2, 3), src.Pixel(3, 2));
  EXPECT_EQ(dst.Pixel(3, 2), ui::clWhite);
  EXPECT_EQ(dst.Pixel(1, 4), ui::clWhite);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (ui::Rect{1, 2, 3, 4}));
  changed.clear();
  dst.Canvas().Draw(4, -1, src, ui::Rect{-1, 0, 3, 9});  // from (0, 1) on: lands at (5, 0)
  EXPECT_EQ(dst.Pixel(5, 0), src.Pixel(0, 1));
  EXPECT_EQ(dst.Pixel(5, 1), src.Pixel(0, 2));
  EXPECT_EQ(dst.Pixel(5, 2), src.Pixel(0, 3));
  EXPECT_EQ(dst.Pixel(4, 0), ui::clWhite);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (ui::Rect{5, 0, 6, 3}));
  changed.clear();
  dst.Canvas().Draw(0, 0, src, ui::Rect{5, 0, 8, 2});  // nothing of the source
  EXPECT_TRUE(changed.empty());
  // Within one bitmap, downwards over itself: each row takes the row as it was.
  src.Canvas().Draw(0, 1, src, ui::Rect{0, 0, 5, 3});
  EXPECT_EQ(src.Pixel(4, 3), ui::Rgb(40, 20, 7));
  EXPECT_EQ(src.Pixel(4, 1), ui::Rgb(40, 0, 7));
}

TEST(UiCanvas, SystemColoursResolveThroughTheTable) {
  Bitmap b(2, 2);
  b.Canvas().Brush.Colour = ui::clBtnFace;
  b.Canvas().FillRect(b.Bounds());
  EXPECT_EQ(b.Pixel(0, 0), ui::ClassicSystemColours().Entries[15]);
  ui::SystemColours mine = ui::ClassicSystemColours();
  mine.Entries[15] = ui::Rgb(1, 2, 3);
  b.Canvas().SetSystemColours(&mine);
  b.Canvas().FillRect(b.Bounds());
  EXPECT_EQ(b.Pixel(1, 1), ui::Rgb(1, 2, 3));
}

TEST(UiCanvas, ReportsTheChangedAreaOfEachOperation) {
  Bitmap b(20, 20);
  std::vector<ui::Rect> areas;
  b.Canvas().OnChanged = [&](const ui::Rect& r) { areas.push_back(r); };
  b.Canvas().FillRect({-5, 2, 4, 6});
  b.Canvas().MoveTo(10, 10);
  b.Canvas().LineTo(5, 15);
  b.Canvas().Draw(18, 18, Bitmap(5, 5));
  b.Canvas().FillRect({30, 30, 40, 40});  // outside: nothing to report
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0], (ui::Rect{0, 2, 4, 6}));
  EXPECT_EQ(areas[1], (ui::Rect{6, 10, 11, 15}));
  EXPECT_EQ(areas[2], (ui::Rect{18, 18, 20, 20}));
}

}  // namespace
