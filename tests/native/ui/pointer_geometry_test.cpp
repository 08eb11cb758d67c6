// Where the pointer lands on the controls we draw: the skinned slider's pixel-to-value mapping
// (and where its thumb is drawn) and the check list's mark strip, without any window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ui/controls.h"
#include "ui/skin.h"

namespace {

struct SliderShape {
  ui::Orientation orientation;
  int length;  // along the track
  int min, max;
};

ui::SkinSlider& Shape(ui::SkinSlider& s, const SliderShape& shape) {
  s.SetOrientation(shape.orientation);
  if (shape.orientation == ui::trVertical) {
    s.SetBounds(0, 0, 20, shape.length);
  } else {
    s.SetBounds(0, 0, shape.length, 20);
  }
  s.SetMinValue(INT_MIN);  // so that any range below can be set in either order
  s.SetMaxValue(shape.max);
  s.SetMinValue(shape.min);
  return s;
}

struct PixelCase {
  const char* name;
  SliderShape shape;
  int pixel;
  int value;
};

class SkinSliderValueAt : public ::testing::TestWithParam<PixelCase> {};

TEST_P(SkinSliderValueAt, PicksTheValueOfTheThumbCentredAtThePixel) {
  const PixelCase& k = GetParam();
  ui::SkinSlider s{nullptr};
  EXPECT_EQ(Shape(s, k.shape).ValueAt(k.pixel), k.value);
}

// The companion's sliders: 60 pixels high, 0..300, maximum at the top; the thumb is 9 pixels,
// so its centre travels from pixel 4 to pixel 55.
constexpr SliderShape kLevel{ui::trVertical, 60, 0, 300};
constexpr SliderShape kWide{ui::trHorizontal, 109, 0, 100};  // one value a pixel
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinSliderValueAt,
    ::testing::Values(
        PixelCase{"verticalTopEdge", kLevel, 0, 300},
        PixelCase{"verticalTopCentre", kLevel, 4, 300},
        PixelCase{"verticalBottomEdge", kLevel, 59, 0},
        PixelCase{"verticalBottomCentre", kLevel, 55, 0},
        PixelCase{"verticalMiddleRoundsToNearest", kLevel, 30, 147},
        PixelCase{"verticalOnePixelBelowTop", kLevel, 5, 294},
        PixelCase{"verticalFarAbove", kLevel, -1000, 300},
        PixelCase{"verticalFarBelow", kLevel, 1000, 0},
        PixelCase{"horizontalLeftCentre", kWide, 4, 0},
        PixelCase{"horizontalMiddle", kWide, 54, 50},
        PixelCase{"horizontalRightCentre", kWide, 104, 100},
        PixelCase{"horizontalLeftOfTheTrack", kWide, -3, 0},
        PixelCase{"negativeRange", {ui::trHorizontal, 109, -50, 50}, 54, 0},
        PixelCase{"negativeRangeLeft", {ui::trHorizontal, 109, -50, 50}, 0, -50},
        PixelCase{"emptyRange", {ui::trVertical, 60, 7, 7}, 20, 7},
        PixelCase{"shorterThanTheThumbTop", {ui::trVertical, 5, 0, 10}, 0, 10},
        PixelCase{"shorterThanTheThumbBottom", {ui::trVertical, 5, 0, 10}, 5, 0},
        PixelCase{"zeroLength", {ui::trHorizontal, 0, 0, 10}, 0, 0},
        PixelCase{"widestRangeTop", {ui::trHorizontal, 109, INT_MIN, INT_MAX}, 104, INT_MAX},
        PixelCase{"widestRangeBottom", {ui::trHorizontal, 109, INT_MIN, INT_MAX}, 4, INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThumbCase {
  const char* name;
  SliderShape shape;
  int value;
  int centre;
};

class SkinSliderThumb : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(SkinSliderThumb, SitsWhereTheValueIs) {
  const ThumbCase& k = GetParam();
  ui::SkinSlider s{nullptr};
  Shape(s, k.shape).SetValue(k.value);
  EXPECT_EQ(s.ThumbCentre(), k.centre);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinSliderThumb,
    ::testing::Values(
        ThumbCase{"verticalMaximumAtTheTop", kLevel, 300, 4},
        ThumbCase{"verticalMinimumAtTheBottom", kLevel, 0, 55},
        ThumbCase{"verticalHalfway", kLevel, 150, 30},
        ThumbCase{"horizontalMinimumAtTheLeft", kWide, 0, 4},
        ThumbCase{"horizontalMaximumAtTheRight", kWide, 100, 104},
        ThumbCase{"emptyRange", {ui::trVertical, 60, 7, 7}, 7, 55},
        ThumbCase{"shorterThanTheThumb", {ui::trVertical, 5, 0, 10}, 10, 4},
        ThumbCase{"widestRangeTop", {ui::trHorizontal, 109, INT_MIN, INT_MAX}, INT_MAX, 104}),
    [](const auto& info) { return std::string(info.param.name); });

// With one value a pixel, every value comes back from its own thumb's pixel.
TEST(SkinSliderGeometry, EveryValueComesBackFromItsThumbWhenEachPixelIsOneValue) {
  for (ui::Orientation o : {ui::trVertical, ui::trHorizontal}) {
    ui::SkinSlider s{nullptr};
    Shape(s, {o, 109, 0, 100});
    for (int v = 0; v <= 100; ++v) {
      s.SetValue(v);
      EXPECT_EQ(s.ValueAt(s.ThumbCentre()), v) << (o == ui::trVertical ? "vertical " : "") << v;
    }
  }
}

struct MarkCase {
  int x;  // from the item's left edge
  bool onMark;
};

TEST(CheckListMark, APressInTheFirstEighteenPixelsOfAnItemIsOnItsMark) {
  const MarkCase cases[] = {{-1, false}, {0, true},   {2, true},   {8, true},
                            {17, true},  {18, false}, {60, false}, {INT_MIN, false}};
  for (const MarkCase& k : cases) EXPECT_EQ(ui::CheckListBox::OnMark(k.x), k.onMark) << k.x;
  // The text begins where the strip ends, after the square and its inset.
  EXPECT_GE(ui::CheckListBox::kMarkWidth,
            ui::CheckListBox::kMarkInset + ui::CheckListBox::kMarkSize);
}

}  // namespace
