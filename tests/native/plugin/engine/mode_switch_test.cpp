/*
 * Checks what changing the calibration mode does to the threshold curve, the saved copy of it and
 * the running period. RunningIn brings a state to a known point inside a period, SwitchAutoMode is
 * then called, and the curve, countdown and history row are compared with their values before the
 * call. Leaving mode 0 saves the curve and starts a period; later switches either restore that
 * copy or leave the calibrated curve in place.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine.h"
#include "engine_test_support.h"

namespace kivrel {
namespace {

using testing::QuietState;
using testing::SetAmplitude;
using testing::Tick;

// The first and last entries differ from the rest, so a restore that misses an end, or that only
// gets the mean right, is noticed.
BinArray UserCurve() {
  BinArray c{};
  c.fill(100);
  c[0] = 50;
  c[575] = 120;
  return c;
}

// A state running mode `from` (0: never switched on) that has calibrated once and is 5 ticks
// into its next period; the period setting is then changed, so a restart shows.
EngineState RunningIn(int32_t from, bool saveOnOff) {
  EngineState s = QuietState();
  s.SaveOnOff = saveOnOff;
  s.ThresholdCurve = UserCurve();
  s.AutoPeriod = 100;
  for (int32_t i = 0; i < Bins; ++i) SetAmplitude(s, i, 150);
  if (from != 0) {
    SwitchAutoMode(s, from);
    // Each tick takes 5 off the countdown: 100 runs out after 20 ticks and is reloaded, and 5 more
    // ticks leave it at 75.
    for (int32_t t = 0; t < 25; ++t) Tick(s);
  }
  s.AutoPeriod = 300;
  return s;
}

// Says which curve must be active after the switch: the one from before calibration or the one
// calibration produced.
enum class Curve { User, Calibrated };

struct SwitchCase {
  const char* Name;
  int32_t From;
  int32_t Selected;
  bool SaveOnOff;
  int32_t UseAuto;
  Curve After;
  bool NewPeriod;
};

TEST(EngineModeSwitch, FollowsTheSwitchTable) {
  const SwitchCase cases[] = {
      {"0 -> 1 saves the curve, new period", 0, 1, false, 1, Curve::User, true},
      {"0 -> 2 saves the curve, new period", 0, 2, false, 2, Curve::User, true},
      {"1 -> 0 restores the user's curve", 1, 0, false, 0, Curve::User, false},
      {"1 -> 0 keeps the calibrated curve with SaveOnOff", 1, 0, true, 0, Curve::Calibrated, false},
      {"2 -> 0 restores the user's curve", 2, 0, false, 0, Curve::User, false},
      {"2 -> 0 keeps the calibrated curve with SaveOnOff", 2, 0, true, 0, Curve::Calibrated, false},
      {"2 -> 1 restores the user's curve, the period runs on", 2, 1, false, 1, Curve::User, false},
      {"2 -> 1 restores it with SaveOnOff too", 2, 1, true, 1, Curve::User, false},
      {"1 -> 2 changes nothing at once", 1, 2, false, 2, Curve::Calibrated, false},
      {"1 -> 1 changes nothing", 1, 1, false, 1, Curve::Calibrated, false},
      {"0 -> 0 changes nothing", 0, 0, false, 0, Curve::User, false},
      {"no item selected counts as 0", 2, -1, false, 0, Curve::User, false},
      {"an item above 2 counts as 2", 0, 7, false, 2, Curve::User, true},
  };
  for (const auto& c : cases) {
    EngineState s = RunningIn(c.From, c.SaveOnOff);
    const BinArray calibrated = s.ThresholdCurve;
    if (c.From != 0) {
      // If calibration had left the curve as it was, the restoring and keeping cases could not be
      // told apart.
      ASSERT_NE(calibrated, UserCurve()) << c.Name;
      ASSERT_EQ(s.SavedCurve, UserCurve()) << c.Name;
    }
    const int32_t countdown = s.AutoCountdown;
    const int32_t row = s.HistoryIndex;
    SwitchAutoMode(s, c.Selected);
    EXPECT_EQ(s.UseAuto, c.UseAuto) << c.Name;
    EXPECT_EQ(s.PrevUseAuto, c.UseAuto) << c.Name;
    EXPECT_EQ(s.ThresholdCurve, c.After == Curve::User ? UserCurve() : calibrated) << c.Name;
    if (c.NewPeriod) {
      // 300 is the setting changed after the warm-up, so it can only come from a restart.
      EXPECT_EQ(s.AutoCountdown, 300) << c.Name;
      EXPECT_EQ(s.HistoryIndex, 0) << c.Name;
      EXPECT_EQ(s.SavedCurve, UserCurve()) << c.Name;
    } else {
      EXPECT_EQ(s.AutoCountdown, countdown) << c.Name;
      EXPECT_EQ(s.HistoryIndex, row) << c.Name;
    }
  }
}

TEST(EngineModeSwitch, RoundTripThroughLevelModeRestoresExactlyTheUsersCurve) {
  EngineState s = RunningIn(0, false);
  SwitchAutoMode(s, 1);
  // A period of 300 lasts 60 ticks, so two calibrations pass before the switch back, and the curve
  // must come from the saved copy.
  for (int32_t t = 0; t < 120; ++t) Tick(s);
  ASSERT_NE(s.ThresholdCurve, UserCurve());
  SwitchAutoMode(s, 0);
  EXPECT_EQ(s.ThresholdCurve, UserCurve());
}

TEST(EngineModeSwitch, AfterSpectrumToLevelTheNextCalibrationShiftsTheUsersCurve) {
  EngineState s = RunningIn(2, false);  // AutoPeriod is now 300, countdown at 75
  SwitchAutoMode(s, 1);
  ASSERT_EQ(s.ThresholdCurve, UserCurve());
  for (int32_t t = 0; t < 15; ++t) Tick(s);  // 75 -> 0
  ASSERT_EQ(s.HistoryIndex, 0);
  // Old mean (50 + 574 x 100 + 120) / 576 = 99, new mean 150: every entry rises by 51.
  const BinArray user = UserCurve();
  for (int32_t i = 0; i < Bins; ++i) ASSERT_EQ(s.ThresholdCurve[i], user[i] + 51) << i;
}

}  // namespace
}  // namespace kivrel
