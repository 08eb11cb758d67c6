/*
 * Drives the level effect from a fill count to the lamp byte and checks at which counts the
 * pattern changes. Most cases build a state with only this effect on, shape the spectrum to give
 * count F and run one tick; a few call SumFills or LevelPattern directly. Both routes rest on one
 * rule: F below DownLimit is entry 0, F equal to it is already entry 1, and later entries follow
 * at widths set by Sens.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine.h"
#include "engine_internal.h"
#include "engine_test_support.h"

namespace kivrel {
namespace {

using testing::QuietState;
using testing::SetAmplitude;
using testing::SetFillCount;
using testing::Tick;

EngineState LevelState(bool centre, bool right, int32_t sens, int32_t down) {
  EngineState s = QuietState();
  s.EffectLevel = true;
  s.CentreMode = centre;
  s.RightSide = right;
  s.Sens = sens;
  s.DownLimit = down;
  return s;
}

// Cases come in pairs, the first and last count of an entry, so a boundary that is off by one
// fails.
struct Bound {
  int32_t Fill, Entry;
};

void ExpectEntries(bool centre, bool right, int32_t sens, int32_t down,
                   const std::vector<Bound>& bounds, const uint8_t* table) {
  for (const auto& b : bounds) {
    // The state is rebuilt for each count, so no lamp hold carries over from the previous one.
    EngineState s = LevelState(centre, right, sens, down);
    SetFillCount(s, b.Fill);
    EXPECT_EQ(Tick(s), table[b.Entry])
        << "centre " << centre << " right " << right << " sens " << sens << " F " << b.Fill;
  }
}

// With five entries a step is twice Sens wide: entry 1 ends at 10 + 2 x 10 = 30, entry 2 at 50,
// entry 3 at 70, and 71 up to all 576 bins is the full bar.
TEST(EngineLevel, FiveEntryTablesAtFirstRunValues) {
  const std::vector<Bound> bounds = {{0, 0},  {9, 0},  {10, 1}, {30, 1},  {31, 2}, {50, 2},
                                     {51, 3}, {70, 3}, {71, 4}, {300, 4}, {576, 4}};
  ExpectEntries(true, true, 10, 10, bounds, PatternCentre.data());
  ExpectEntries(true, false, 10, 10, bounds, PatternEdge.data());
}

// With nine entries a step is Sens wide, so entry 1 ends at 10 + 10 = 20 and entry 7 at 10 + 7 x
// 10 = 80.
TEST(EngineLevel, NineEntryTablesAtFirstRunValues) {
  const std::vector<Bound> bounds = {{0, 0},  {9, 0},  {10, 1}, {20, 1}, {21, 2}, {30, 2},
                                     {31, 3}, {40, 3}, {41, 4}, {50, 4}, {51, 5}, {60, 5},
                                     {61, 6}, {70, 6}, {71, 7}, {80, 7}, {81, 8}, {576, 8}};
  ExpectEntries(false, true, 10, 10, bounds, PatternRise.data());
  ExpectEntries(false, false, 10, 10, bounds, PatternFall.data());
}

TEST(EngineLevel, StepWidthZeroJumpsFromTheFirstEntryToTheFullBar) {
  const std::vector<Bound> five = {{9, 0}, {10, 1}, {11, 4}, {576, 4}};
  const std::vector<Bound> nine = {{9, 0}, {10, 1}, {11, 8}, {576, 8}};
  ExpectEntries(true, true, 0, 10, five, PatternCentre.data());
  ExpectEntries(true, false, 0, 10, five, PatternEdge.data());
  ExpectEntries(false, true, 0, 10, nine, PatternRise.data());
  ExpectEntries(false, false, 0, 10, nine, PatternFall.data());
  // With DownLimit 0 as well, entry 0 cannot be reached: silence gives entry 1 and a single filled
  // bin the full bar.
  ExpectEntries(false, true, 0, 0, {{0, 1}, {1, 8}}, PatternRise.data());
}

TEST(EngineLevel, ShadowModeLightsTheLampsTheBarLeavesDark) {
  struct Case {
    int32_t Fill;
    uint8_t Byte;
  };
  const Case cases[] = {{10, 0x7E}, {9, 0xFF}, {71, 0x00}, {31, 0x3C}};  // edge table, inverted
  for (const auto& c : cases) {
    EngineState s = LevelState(true, false, 10, 10);
    s.BrightMode = false;
    SetFillCount(s, c.Fill);
    EXPECT_EQ(Tick(s), c.Byte) << c.Fill;
  }
  EngineState lit = LevelState(true, false, 10, 10);
  SetFillCount(lit, 10);
  EXPECT_EQ(Tick(lit), 0x81);
}

TEST(EngineLevel, FillCountCountsPartlyFilledBinsInProportion) {
  EngineState s = QuietState();
  for (int32_t i = 0; i < Bins; ++i) SetAmplitude(s, i, 125);
  Tick(s);
  // SumFills leaves running sums, so the last element is the total over all bins. Here each bin
  // adds 125, and 576 x 125 / 250 = 288.
  engine_detail::FillSums sums{};
  engine_detail::SumFills(s, sums);
  EXPECT_EQ(sums[Bins] / FullScale, 288);
  // The same count through the effect: 288 is the first count of the full bar with D 98 and
  // s 27 (98 + 7 x 27 + 1), and the last of entry 2 with D 98 and s 95.
  EngineState atFull = LevelState(false, true, 27, 98);
  atFull.SpectrumBytes = s.SpectrumBytes;
  EXPECT_EQ(Tick(atFull), 0xFF);
  EngineState atTwo = LevelState(false, true, 95, 98);
  atTwo.SpectrumBytes = s.SpectrumBytes;
  EXPECT_EQ(Tick(atTwo), 0x03);

  EngineState full = QuietState();
  // A threshold of 0 is met even by amplitude 0, so every bin counts as full.
  full.ThresholdCurve.fill(0);
  EXPECT_EQ(engine_detail::LevelPattern(LevelState(false, true, 10, 10), 576), 0xFF);
  Tick(full);
  engine_detail::SumFills(full, sums);
  EXPECT_EQ(sums[Bins] / FullScale, 576);
}

TEST(EngineLevel, StoredSettingsOutsideTheSliderRangesActAsTheNearestEnd) {
  struct Case {
    int32_t Sens, Down, Fill;
    uint8_t Byte;
  };
  const Case cases[] = {
      {-5, 10, 10, 0x01},           // Sens below 0 acts as 0: F = D is entry 1
      {1000000000, 10, 111, 0x03},  // huge Sens acts as 100: entry 1 ends at 110
      {10, 1000000000, 100, 0x01},  // DownLimit above 100 acts as 100
      {10, -1000000000, 0, 0x01},   // DownLimit below 0 acts as 0: F 0 is entry 1
  };
  for (const auto& c : cases) {
    EngineState s = LevelState(false, true, c.Sens, c.Down);
    EXPECT_EQ(engine_detail::LevelPattern(s, c.Fill), c.Byte) << c.Sens << " " << c.Down;
  }
}

TEST(EngineLevel, OffLeavesTheByteZeroAndShadowHasNoEffect) {
  EngineState s = QuietState();
  s.BrightMode = false;
  // A count of 300 is far above 0, so a zero byte can only come from the effect being off.
  SetFillCount(s, 300);
  EXPECT_EQ(Tick(s), 0x00);
}

}  // namespace
}  // namespace kivrel
