#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine.h"
#include "engine_test_support.h"

namespace kivrel {
namespace {

using testing::QuietState;
using testing::SetAmplitude;
using testing::Tick;

constexpr int32_t Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Max = std::numeric_limits<int32_t>::max();

// Colour music alone, every lamp following no band except lamp 1, which follows band 1.
EngineState BandState(int32_t from, int32_t to, int32_t sens) {
  EngineState s = QuietState();
  s.EffectCMU = true;
  s.LampBand.fill(NoBand);
  s.LampBand[0] = 1;
  s.BandFrom[0] = from;
  s.BandTo[0] = to;
  s.BandSens[0] = sens;
  return s;
}

// With the flat curve at FullScale a bin's fill is its amplitude: full bins from `first` on,
// then one bin with the rest, so the band's sum is exactly `sum`.
void SetBandSum(EngineState& s, int32_t first, int32_t sum) {
  int32_t bin = first;
  for (; sum >= FullScale; sum -= FullScale) SetAmplitude(s, bin++, FullScale);
  SetAmplitude(s, bin, sum);
}

struct ThresholdCase {
  int32_t Bins, Sens, Sum;
  bool Active;
};

TEST(EngineColourMusic, ABandIsActiveWhenItsSumReachesTheThreshold) {
  const ThresholdCase cases[] = {
      {25, 30, 207, false},   {25, 30, 208, true},   // (1 x 250 x 25) div 30 = 208
      {25, 15, 3332, false},  {25, 15, 3333, true},  // (16 x 250 x 25) div 30 = 3333
      {25, 1, 6249, false},   {25, 1, 6250, true},   // every bin full
      {1, 30, 7, false},      {1, 30, 8, true},      // one bin: 250 div 30 = 8
      {576, 30, 4799, false}, {576, 30, 4800, true},
  };
  for (const auto& c : cases) {
    EngineState s =
        BandState(100 % (Bins - c.Bins + 1), 100 % (Bins - c.Bins + 1) + c.Bins - 1, c.Sens);
    SetBandSum(s, s.BandFrom[0], c.Sum);
    EXPECT_EQ(Tick(s), c.Active ? 0x80 : 0x00)
        << c.Bins << " bins, sens " << c.Sens << ", sum " << c.Sum;
  }
}

TEST(EngineColourMusic, SensitivityZeroIsNeverActive) {
  EngineState s = BandState(0, 575, 0);
  s.ThresholdCurve.fill(0);  // every bin full
  EXPECT_EQ(Tick(s), 0x00);
  s.BandSens[0] = 1;
  EXPECT_EQ(Tick(s), 0x80);
}

TEST(EngineColourMusic, FirstRunAssignmentLightsTwoLampsPerBand) {
  const uint8_t expected[BandCount] = {0xC0, 0x18, 0x03, 0, 0, 0, 0, 0};
  for (int32_t band = 0; band < BandCount; ++band) {
    EngineState s = QuietState();
    s.EffectCMU = true;
    s.LampBand = {1, 1, 9, 2, 2, 9, 3, 3};
    for (int32_t b = 0; b < BandCount; ++b) {
      s.BandFrom[b] = 10 * b;
      s.BandTo[b] = 10 * b + 4;
      s.BandSens[b] = 30;
    }
    for (int32_t i = s.BandFrom[band]; i <= s.BandTo[band]; ++i) SetAmplitude(s, i, FullScale);
    EXPECT_EQ(Tick(s), expected[band]) << "band " << band + 1;
  }
}

TEST(EngineColourMusic, OverlappingBandsAndSharedBandsGiveTheSameBits) {
  EngineState s = QuietState();
  s.EffectCMU = true;
  s.LampBand = {2, 9, 2, 9, 1, 9, 9, 2};
  s.BandFrom = {0, 5, 0, 0, 0, 0, 0, 0};
  s.BandTo = {9, 14, 0, 0, 0, 0, 0, 0};
  s.BandSens.fill(1);  // every bin of the band full
  for (int32_t i = 5; i <= 14; ++i) SetAmplitude(s, i, FullScale);
  EXPECT_EQ(Tick(s), 0x80 | 0x20 | 0x01);  // band 2 only; band 1 has 0..4 empty
  for (int32_t i = 0; i <= 4; ++i) SetAmplitude(s, i, FullScale);
  EXPECT_EQ(Tick(s), 0x80 | 0x20 | 0x08 | 0x01);
}

struct BandCase {
  const char* Name;
  int32_t From, To;
  int32_t FullFrom, FullTo;  // bins made full, the rest silent
  bool Active;               // with sensitivity 1: every bin of the band within 0..575 full
};

TEST(EngineColourMusic, StoredBandsOutsideTheSpectrumUseOnlyTheirPartWithinIt) {
  const BandCase cases[] = {
      {"reaching above 575", 570, 700, 570, 575, true},
      {"reaching below 0", -5, 3, 0, 3, true},
      {"whole range of int32", Min, Max, 0, 575, true},
      {"one bin short of full", 570, 700, 571, 575, false},
      {"entirely above", 600, 700, 0, 575, false},
      {"entirely below", -10, -1, 0, 575, false},
      {"first above last", 10, 5, 0, 575, false},
      {"extremes reversed", Max, Min, 0, 575, false},
  };
  for (const auto& c : cases) {
    EngineState s = BandState(c.From, c.To, 1);
    for (int32_t i = c.FullFrom; i <= c.FullTo; ++i) SetAmplitude(s, i, FullScale);
    EXPECT_EQ(Tick(s), c.Active ? 0x80 : 0x00) << c.Name;
  }
}

TEST(EngineColourMusic, LampBandEntriesOutside1To8LightNothing) {
  for (int32_t entry : {0, 9, 10, -1, Min, Max}) {
    EngineState s = BandState(0, 575, 30);
    s.ThresholdCurve.fill(0);
    s.BandFrom.fill(0);
    s.BandTo.fill(575);
    s.BandSens.fill(30);  // all eight bands active
    s.LampBand.fill(entry);
    s.LampBand[7] = 8;
    EXPECT_EQ(Tick(s), 0x01) << entry;
  }
}

TEST(EngineColourMusic, StoredSensitivitiesAndMaximumOutsideTheirRangesStayCalculable) {
  struct Case {
    int32_t Sens, Max, Sum;
    bool Active;
  };
  const Case cases[] = {
      {31, 30, 207, false},  {31, 30, 208, true},  // above the maximum acts as 30
      {Max, 30, 208, true},  {-4, 30, 6250, false},  {Min, 30, 6250, false},  // below 0 as 0
      {30, 0, 6250, true},   {30, -8, 6249, false},   // a maximum below 1 acts as 1: every bin full
      {30, Max, 6068, true}, {30, Max, 6067, false},  // acts as 1000: (971 x 250 x 25) div 1000
  };
  for (const auto& c : cases) {
    EngineState s = BandState(100, 124, c.Sens);
    SetBandSum(s, 100, c.Sum);
    EXPECT_EQ(Tick(s, c.Max), c.Active ? 0x80 : 0x00)
        << c.Sens << " of " << c.Max << ", sum " << c.Sum;
  }
}

TEST(EngineColourMusic, AddsToTheLevelPatternWithoutClearingIt) {
  EngineState s = BandState(0, 0, 30);
  s.EffectLevel = true;
  s.CentreMode = true;
  s.RightSide = true;
  s.Sens = 10;
  s.DownLimit = 0;
  s.ThresholdCurve.fill(FullScale);
  s.ThresholdCurve[0] = 0;  // F = 1: entry 1 of the centre table; band 1 (bin 0) full
  EXPECT_EQ(Tick(s), 0x18 | 0x80);
}

}  // namespace
}  // namespace kivrel
