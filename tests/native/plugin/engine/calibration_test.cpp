/*
 * Checks how automatic calibration rewrites ThresholdCurve from recent music, mostly by running
 * whole ticks. While it is on, a tick takes 5 off AutoCountdown, and a tick entered at 100 or
 * below stores the amplitudes in the next of 20 history rows. The tick that uses up the countdown
 * calibrates, then puts the countdown back at AutoPeriod and HistoryIndex at 0. Mode 2 rebuilds
 * the curve from segment averages, while mode 1 moves the existing curve up or down as a whole.
 * AutoPeriod has to be set before SwitchAutoMode, which starts the countdown from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine.h"
#include "engine_internal.h"
#include "engine_test_support.h"

namespace kivrel {
namespace {

using testing::QuietState;
using testing::SetAmplitude;
using testing::Tick;

// The same value in every bin makes each segment's average equal to it, whatever the segment's
// width, so one expected number holds for the whole curve.
void SetUniformAmplitude(EngineState& s, int32_t a) {
  for (int32_t i = 0; i < Bins; ++i) SetAmplitude(s, i, a);
}

// Switches calibration on from off with the period 100, plays `a` on every bin for one period
// and returns after the calibrating tick.
void CalibrateFromMusic(EngineState& s, int32_t mode, int32_t a) {
  // A period of 100 starts at the capture limit, so all 20 ticks (100 / 5) store a row and the
  // 20th calibrates.
  s.AutoPeriod = 100;
  s.PrevUseAuto = 0;
  SwitchAutoMode(s, mode);
  SetUniformAmplitude(s, a);
  for (int32_t t = 1; t <= 20; ++t) Tick(s);
  // ASSERT_EQ returns from this helper only, so after a failure here the calling test still runs
  // its own checks.
  ASSERT_EQ(s.HistoryIndex, 0);
  ASSERT_EQ(s.AutoCountdown, 100);
}

TEST(EngineCalibration, PeriodOf300CapturesTheLast20TicksAndCalibratesOnThe60th) {
  EngineState s = QuietState();
  s.AutoPeriod = 300;
  SwitchAutoMode(s, 2);
  for (int32_t t = 1; t <= 60; ++t) {
    const int32_t entering = s.AutoCountdown;
    EXPECT_EQ(entering, 300 - 5 * (t - 1));
    SetAmplitude(s, 0, t);  // each tick leaves its number in bin 0
    Tick(s);
    // The countdown enters tick 41 at 300 - 5 x 40 = 100, the first value low enough to capture,
    // so tick t fills row t - 40, which is History[t - 41].
    if (t < 41) {
      EXPECT_EQ(s.HistoryIndex, 0) << t;
    } else if (t < 60) {
      EXPECT_EQ(s.HistoryIndex, t - 40) << t;
      EXPECT_EQ(s.History[t - 41][0], t);
    }
    if (t < 60) {
      EXPECT_EQ(s.ThresholdCurve[0], FullScale) << "no calibration before tick 60, tick " << t;
    }
  }
  EXPECT_EQ(s.History[19][0], 60);  // row 20 holds the calibrating tick itself
  EXPECT_EQ(s.HistoryIndex, 0);
  EXPECT_EQ(s.AutoCountdown, 300);
  // Segment 1 from rows 41..60 in bin 0 only: (41 + ... + 60) / (26 x 20) = 1010 / 520.
  EXPECT_EQ(s.ThresholdCurve[0], 1);
  // Bin 25 was silent, but it is the last bin of segment 1 and takes the same segment average as
  // bin 0.
  EXPECT_EQ(s.ThresholdCurve[25], 1);
}

TEST(EngineCalibration, PeriodOf100CapturesEveryTickAndCalibratesEvery20th) {
  EngineState s = QuietState();
  s.AutoPeriod = 100;
  SwitchAutoMode(s, 2);
  int32_t calibrations = 0;
  for (int32_t t = 1; t <= 60; ++t) {
    SetUniformAmplitude(s, t);
    const auto before = s.ThresholdCurve;
    Tick(s);
    EXPECT_EQ(s.HistoryIndex, t % 20) << t;
    // The amplitudes keep rising, so the three calibrations give 10, 30 and 50. No two curves in a
    // row are equal, and a changed curve therefore marks every calibration.
    const bool calibrated = s.ThresholdCurve != before;
    EXPECT_EQ(calibrated, t % 20 == 0) << t;
    calibrations += calibrated;
    if (t % 20 == 0) {
      // Level 20: each step is the mean of the 20 captured ticks, (t-19 + ... + t) / 20.
      EXPECT_EQ(s.ThresholdCurve[300], t - 19 + 9) << t;
      EXPECT_EQ(s.AutoCountdown, 100);
    }
  }
  EXPECT_EQ(calibrations, 3);
}

TEST(EngineCalibration, SpectrumModeSilenceGivesOneAndLoudInputIsClampedToFullScale) {
  struct Case {
    int32_t Amplitude, Level, Curve;
  };
  // A uniform amplitude gives 20 x amplitude / Level: 60 at level 10 is 1200 / 10 = 120, and at
  // level 3 it is 400, cut to 250. Silence would give 0 and is raised to 1.
  const Case cases[] = {{0, 20, 1},   {0, 1, 1},     {250, 1, 250}, {250, 20, 250},
                        {60, 20, 60}, {60, 10, 120}, {60, 3, 250}};
  for (const auto& c : cases) {
    EngineState s = QuietState();
    s.Level = c.Level;
    CalibrateFromMusic(s, 2, c.Amplitude);
    for (int32_t i = 0; i < Bins; ++i)
      ASSERT_EQ(s.ThresholdCurve[i], c.Curve)
          << "amplitude " << c.Amplitude << " level " << c.Level;
  }
}

TEST(EngineCalibration, Segment1Averages26BinsAndSegment23Covers551To575) {
  EngineState s = QuietState();
  s.UseAuto = 2;
  s.Level = 20;
  BinArray row{};
  row[25] = 250;   // last bin of segment 1
  row[26] = 250;   // first bin of segment 2
  row[551] = 250;  // first bin of segment 23
  // StoreHistoryRow counts rows from 1, while History is indexed from 0. With all 20 rows alike,
  // each marked bin adds 20 x 250 = 5000 to the sum of its segment.
  for (int32_t r = 1; r <= HistoryRows; ++r) engine_detail::StoreHistoryRow(s, r, row);
  engine_detail::Calibrate(s);
  for (int32_t i = 0; i <= 25; ++i) EXPECT_EQ(s.ThresholdCurve[i], 5000 / (26 * 20)) << i;  // 9
  // Segments after the first are 25 bins wide, so the same sum gives 5000 / (25 x 20) = 10. Bins
  // 51 and 550 lie in silent segments, which get the minimum of 1.
  for (int32_t i = 26; i <= 50; ++i) EXPECT_EQ(s.ThresholdCurve[i], 10) << i;
  EXPECT_EQ(s.ThresholdCurve[51], 1);
  EXPECT_EQ(s.ThresholdCurve[550], 1);
  for (int32_t i = 551; i <= 575; ++i) EXPECT_EQ(s.ThresholdCurve[i], 10) << i;
}

TEST(EngineCalibration, SumTakesAll20RowsWhenAShortPeriodRefillsOnlySome) {
  EngineState s = QuietState();
  BinArray older;
  older.fill(200);
  // These rows are stored before the switch, which must not clear them. A period of 50 lasts 10
  // ticks and rewrites rows 1 to 10 only, so the result is (1000 + 2000) / 20 = 150.
  for (int32_t r = 11; r <= HistoryRows; ++r) engine_detail::StoreHistoryRow(s, r, older);
  s.AutoPeriod = 50;
  SwitchAutoMode(s, 2);
  SetUniformAmplitude(s, 100);
  for (int32_t t = 1; t <= 10; ++t) {
    Tick(s);
    if (t < 10) {
      EXPECT_EQ(s.HistoryIndex, t);
    }
  }
  EXPECT_EQ(s.HistoryIndex, 0);
  EXPECT_EQ(s.ThresholdCurve[100], (10 * 100 + 10 * 200) / 20);
}

// A curve to start from, the music played over it, and the one amount by which all its bins must
// move.
struct ShiftCase {
  const char* Name;
  std::vector<std::pair<int32_t, int32_t>> Marks;  // bins that differ from the flat curve
  int32_t Flat;                                    // every other bin
  int32_t Music;                                   // amplitude played for one period
  int32_t Shift;
};

TEST(EngineCalibration, LevelModeShiftsTheCurveWithinItsLimits) {
  // The expected shifts follow min(250 - highest, max(1 - lowest, music mean - curve mean)). With
  // lowest 5 and a wanted fall of 20, 1 - 5 = -4 wins. With lowest 0 the inner limit is +1, so
  // even a falling mean lifts the curve, unless the highest bin already stands at 250.
  const ShiftCase cases[] = {
      {"max 240, mean rising by 30: top to exactly 250", {{7, 240}}, 100, 130, 10},
      {"min 5, mean falling by 20: bottom to exactly 1", {{7, 5}}, 100, 79, -4},
      {"unlimited rise", {}, 100, 120, 20},
      {"unlimited fall", {}, 100, 60, -40},
      {"first-run curve falls flat to the new mean", {}, 250, 80, -170},
      {"min 0 on a falling mean moves up by 1", {{0, 0}}, 100, 50, 1},
      {"min 0 and max 249: the rise of 1 reaches exactly 250", {{0, 0}, {1, 249}}, 100, 50, 1},
      {"min 0 and max 250 on a falling mean: no move", {{0, 0}, {1, 250}}, 100, 50, 0},
      {"min 0 and max 250 on a rising mean: no move", {{0, 0}, {1, 250}}, 100, 200, 0},
  };
  for (const auto& c : cases) {
    EngineState s = QuietState();
    s.ThresholdCurve.fill(c.Flat);
    for (auto [bin, v] : c.Marks) s.ThresholdCurve[bin] = v;
    const BinArray drawn = s.ThresholdCurve;
    CalibrateFromMusic(s, 1, c.Music);
    for (int32_t i = 0; i < Bins; ++i) {
      // One shift for every bin keeps the shape of the curve; clamping bins one by one would
      // flatten its peaks.
      ASSERT_EQ(s.ThresholdCurve[i], drawn[i] + c.Shift) << c.Name << ", bin " << i;
      ASSERT_GE(s.ThresholdCurve[i], 0) << c.Name;
      ASSERT_LE(s.ThresholdCurve[i], FullScale) << c.Name;
    }
    EXPECT_EQ(s.SavedCurve, drawn) << c.Name;
  }
}

TEST(EngineCalibration, LevelModeBringsAStoredCurveOutsideTheScaleIntoIt) {
  EngineState s = QuietState();
  s.ThresholdCurve.fill(100);
  s.ThresholdCurve[3] = 100000;
  s.ThresholdCurve[4] = -100000;
  s.ThresholdCurve[5] = std::numeric_limits<int32_t>::max();
  s.ThresholdCurve[6] = std::numeric_limits<int32_t>::min();
  // Once the four wild entries are brought into the scale, the curve's mean is about 100, so music
  // at 150 asks for a rise.
  CalibrateFromMusic(s, 1, 150);
  for (int32_t i = 0; i < Bins; ++i) {
    ASSERT_GE(s.ThresholdCurve[i], 0) << i;
    ASSERT_LE(s.ThresholdCurve[i], FullScale) << i;
  }
  // Taken as 250, 0, 250, 0: the top is at FullScale, so the rise is limited to 0.
  EXPECT_EQ(s.ThresholdCurve[3], 250);
  EXPECT_EQ(s.ThresholdCurve[4], 0);
  EXPECT_EQ(s.ThresholdCurve[10], 100);
}

// Periods a hand-edited store may hold: the row number stays within 1..20 on every tick and
// a calibration still comes once per period: ceil(P / 5) ticks, or every tick for P <= 0.
TEST(EngineCalibration, PeriodsThatAreNoPositiveMultipleOf5KeepTheRowsAndTheCalibrations) {
  struct Case {
    int32_t Period, TicksPerPeriod;
  };
  // Period 253 still has 253 - 50 x 5 = 3 left after 50 ticks, so the 51st ends it. A period of 0
  // or less is used up by the first tick.
  const Case cases[] = {{253, 51}, {7, 2},   {3, 1},   {99, 20},
                        {101, 21}, {0, 1},   {-10, 1}, {std::numeric_limits<int32_t>::min(), 1},
                        {50, 10},  {300, 60}};
  for (const auto& c : cases) {
    EngineState s = QuietState();
    s.AutoPeriod = c.Period;
    SwitchAutoMode(s, 2);
    int32_t calibrations = 0;
    int32_t capturesThisPeriod = 0;
    const int32_t ticks = 10 * c.TicksPerPeriod;
    for (int32_t t = 1; t <= ticks; ++t) {
      const int32_t before = s.HistoryIndex;
      // Read before the tick, which lowers the countdown. Steps of 5 from 100 down to above 0
      // allow at most 20 captures: period 101 skips its first tick, then captures at 96, 91 and so
      // on down to 1.
      const bool captures = s.AutoCountdown <= 100;
      Tick(s);
      if (captures) ++capturesThisPeriod;
      ASSERT_GE(s.HistoryIndex, 0) << c.Period;
      ASSERT_LE(s.HistoryIndex, HistoryRows) << c.Period;
      // Only a restart puts the countdown back at the period: every other tick leaves it
      // 5 x (ticks since the restart) below.
      if (s.AutoCountdown == c.Period) {
        ASSERT_EQ(s.HistoryIndex, 0) << c.Period;
        ++calibrations;
        ASSERT_LE(capturesThisPeriod, HistoryRows) << c.Period;
        capturesThisPeriod = 0;
        ASSERT_EQ(s.AutoCountdown, c.Period);
      } else {
        ASSERT_EQ(s.HistoryIndex, before + (captures ? 1 : 0)) << c.Period;
      }
    }
    EXPECT_EQ(calibrations, 10) << "period " << c.Period;
  }
}

TEST(EngineCalibration, RowNumberAndDivisorOutsideTheirRangesStayInBounds) {
  struct Case {
    int32_t HistoryIndex, ExpectedRow, Level;
  };
  // A stored row number is advanced by one and held within 1 to 20, so 57 and the largest int32
  // both write row 20, and -3 writes row 1.
  const Case cases[] = {{20, 20, 20},
                        {57, 20, 20},
                        {std::numeric_limits<int32_t>::max(), 20, 20},
                        {-3, 1, 20},
                        {std::numeric_limits<int32_t>::min(), 1, 20},
                        {0, 1, 0},
                        {0, 1, -7},
                        {0, 1, std::numeric_limits<int32_t>::max()}};
  for (const auto& c : cases) {
    EngineState s = QuietState();
    s.UseAuto = 2;
    s.AutoPeriod = 300;
    s.AutoCountdown = 50;  // capturing, not yet calibrating
    s.HistoryIndex = c.HistoryIndex;
    s.Level = c.Level;
    SetUniformAmplitude(s, 77);
    Tick(s);
    EXPECT_EQ(s.HistoryIndex, c.ExpectedRow) << c.HistoryIndex;
    EXPECT_EQ(s.History[c.ExpectedRow - 1][0], 77);
    // A calibration with the stored divisor: 0 and below act as 1, above 20 as 20.
    BinArray tens;
    tens.fill(10);
    // Overwrites the row of 77 as well, so every bin sums to 20 x 10 = 200: divided by 1 that is
    // 200, by 20 it is 10.
    for (int32_t r = 1; r <= HistoryRows; ++r) engine_detail::StoreHistoryRow(s, r, tens);
    engine_detail::Calibrate(s);
    const int32_t expected = c.Level < 1 ? 200 : 10;
    EXPECT_EQ(s.ThresholdCurve[0], expected) << "level " << c.Level;
  }
}

TEST(EngineCalibration, OffLeavesTheCountersAlone) {
  EngineState s = QuietState();
  s.UseAuto = 0;
  // With calibration on, a countdown of 5 would run out on the first tick. Off, it must stay put
  // through five ticks, while the amplitudes are still taken in.
  s.AutoCountdown = 5;
  s.HistoryIndex = 7;
  const BinArray curve = s.ThresholdCurve;
  SetUniformAmplitude(s, 40);
  for (int32_t t = 0; t < 5; ++t) Tick(s);
  EXPECT_EQ(s.AutoCountdown, 5);
  EXPECT_EQ(s.HistoryIndex, 7);
  EXPECT_EQ(s.ThresholdCurve, curve);
  EXPECT_EQ(s.Amplitude[0], 40);
}

}  // namespace
}  // namespace kivrel
