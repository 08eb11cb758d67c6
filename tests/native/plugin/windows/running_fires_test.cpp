// Running fires: playing an interval of the step table, the step grid's clicks and keyboard moves,
// the interval-end labels and the program box, the speed and Timer1's period, and interval ends
// from hand-edited settings that lie outside the table.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/recording_message_box.h"
#include "form1.h"
#include "running_fires.h"
#include "ui/application.h"

namespace kivrel {
namespace {

// Step s lights lamp column (s % 8) + 1 only, so RunByte names the step played (mod 8).
EngineState NumberedSteps() {
  EngineState s;
  for (int32_t step = 0; step < StepCount; ++step) s.Steps[step % 8][step] = 1;
  return s;
}
uint8_t ByteOfStep(int32_t step) { return uint8_t(0x80u >> (step % 8)); }

std::vector<int32_t> PlayedSteps(EngineState& s, int32_t program, int ticks) {
  std::vector<int32_t> played;
  for (int i = 0; i < ticks; ++i) {
    const int32_t step = s.RunStep;
    const bool inTable = step >= 0 && step < StepCount;
    RunTick(s, program);
    EXPECT_EQ(s.RunByte, ByteOfStep(inTable ? step : ClampStep(s.RunFrom[program]))) << step;
    played.push_back(step);
  }
  return played;
}

TEST(RunTick, PlaysTheIntervalInALoopAfterTheStepItStoodOn) {
  struct Case {
    int32_t from, to, start;
    std::vector<int32_t> played;
  } cases[] = {
      {2, 4, 2, {2, 3, 4, 2, 3, 4, 2}},
      {2, 4, 0, {0, 2, 3, 4, 2, 3}},  // step 0 at start plays once
      {6, 6, 6, {6, 6, 6}},           // first equal to last: constant
      {7, 3, 0, {0, 7, 7, 7}},        // first above last (stored): first step every tick
      {45, 49, 48, {48, 49, 45, 46}},
  };
  for (const Case& c : cases) {
    EngineState s = NumberedSteps();
    s.RunFrom[1] = c.from;
    s.RunTo[1] = c.to;
    s.RunStep = c.start;
    EXPECT_EQ(PlayedSteps(s, 1, int(c.played.size())), c.played) << c.from << ".." << c.to;
  }
}

TEST(RunTick, LampColumnOneIsBit7AndOnlyOneTurnsALampOn) {
  struct Case {
    std::vector<std::pair<int, int32_t>> columns;  // (lamp column 1..8, value)
    uint8_t runByte;
  } cases[] = {
      {{{1, 1}}, 0x80},
      {{{8, 1}}, 0x01},
      {{{1, 1}, {4, 1}, {8, 1}}, 0x91},
      {{{2, 2}, {3, -1}, {5, 1}}, 0x08},  // stored values other than 1 play as off
  };
  for (const Case& c : cases) {
    EngineState s;
    for (auto [column, value] : c.columns) s.Steps[column - 1][10] = value;
    s.RunFrom[0] = s.RunTo[0] = 10;
    s.RunStep = 10;
    RunTick(s, 0);
    EXPECT_EQ(s.RunByte, c.runByte);
  }
}

TEST(RunTick, WithoutAProgramNothingChanges) {
  for (int32_t program : {-1, 5, 99, INT_MIN}) {
    EngineState s = NumberedSteps();
    s.RunStep = 3;
    s.RunByte = 0x5A;
    RunTick(s, program);
    EXPECT_EQ(s.RunStep, 3) << program;
    EXPECT_EQ(s.RunByte, 0x5A) << program;
  }
}

// Hand-edited interval ends play as if clamped into 0..49; the stored ends are kept.
TEST(RunTick, EndsOutsideTheTableAreClampedForPlayingAndKept) {
  struct Case {
    int32_t from, to, start;
    std::vector<int32_t> played;
  } cases[] = {
      {-5, 1, 0, {0, 1, 0, 1}},
      {48, 80, 48, {48, 49, 48}},
      {60, 70, 0, {0, 49, 49, 49}},
      {INT_MIN, INT_MIN, 0, {0, 0}},
      {INT_MAX, INT_MAX, 49, {49, 49}},
      {0, 2, 1000, {1000, 1, 2, 0}},  // a step outside the table plays the first step
      {3, 4, -7, {-7, 4, 3}},
  };
  for (const Case& c : cases) {
    EngineState s = NumberedSteps();
    s.RunFrom[4] = c.from;
    s.RunTo[4] = c.to;
    s.RunStep = c.start;
    EXPECT_EQ(PlayedSteps(s, 4, int(c.played.size())), c.played) << c.from << ".." << c.to;
    EXPECT_EQ(s.RunFrom[4], c.from);
    EXPECT_EQ(s.RunTo[4], c.to);
    EXPECT_GE(s.RunStep, 0);
    EXPECT_LT(s.RunStep, StepCount);
  }
}

TEST(RunTimerPeriodTest, SpeedGivesThePeriod) {
  struct Case {
    int32_t speed;
    uint32_t ms;
  } cases[] = {{1, 1000}, {25, 520}, {50, 20}, {0, 1000}, {-100, 1000}, {51, 20}, {INT_MAX, 20}};
  for (const Case& c : cases) EXPECT_EQ(RunTimerPeriod(c.speed), c.ms) << c.speed;
}

// ---- The page on the window ---------------------------------------------------------------------

struct RunningFiresPage : ::testing::Test {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state = NumberedSteps();
  TForm1& form = app.CreateForm<TForm1>(state, Form1Services{});
  RunningFiresPage() {
    form.Show();
    form.PageControl1.UserSelectPage(2);
    state.RunFrom = {0, 2, 10, 20, 30};
    state.RunTo = {0, 4, 19, 29, 39};
  }
};

TEST_F(RunningFiresPage, SpeedSliderSetsTheTimerPeriod) {
  struct Case {
    int speed;
    uint32_t ms;
  } cases[] = {{1, 1000}, {25, 520}, {50, 20}};
  for (const Case& c : cases) {
    form.TrackBar7.UserSetPosition(c.speed == 1 ? 2 : 1);
    form.TrackBar7.UserSetPosition(c.speed);
    EXPECT_EQ(state.Speed, c.speed);
    EXPECT_EQ(form.Label26.Caption(), std::to_string(c.speed));
    EXPECT_EQ(form.Timer1.Interval(), c.ms) << c.speed;
  }
}

TEST_F(RunningFiresPage, Timer1PlaysOneStepPerPeriod) {
  form.TrackBar7.UserSetPosition(25);  // 520 ms
  form.ComboBox3.UserSelect(1);        // program 2: held steps 2..4
  form.CheckListBox1.UserToggle(2);
  ASSERT_TRUE(form.Timer1.Enabled());
  std::vector<int32_t> stepAt;
  for (int i = 0; i < 4; ++i) {
    app.RunFor(519);
    const int32_t before = state.RunStep;
    app.RunFor(1);
    EXPECT_NE(state.RunStep, before) << i;
    stepAt.push_back(state.RunStep);
  }
  EXPECT_EQ(stepAt, (std::vector<int32_t>{3, 4, 2, 3}));
  // The engine tick at the same moment ORs in the step just played.
  EXPECT_EQ(state.LampByte & ByteOfStep(2), ByteOfStep(2));
}

TEST_F(RunningFiresPage, StoppingKeepsTheStepAndResumingContinuesFromIt) {
  form.TrackBar7.UserSetPosition(50);  // 20 ms
  form.ComboBox3.UserSelect(2);        // held 10..19
  form.CheckListBox1.UserToggle(2);
  app.RunFor(60);
  EXPECT_EQ(state.RunStep, 13);
  form.CheckListBox1.UserToggle(2);
  EXPECT_FALSE(form.Timer1.Enabled());
  app.RunFor(200);
  EXPECT_EQ(state.RunStep, 13);
  EXPECT_EQ(state.RunByte, ByteOfStep(12));
  form.CheckListBox1.UserToggle(2);
  app.RunFor(19);
  EXPECT_EQ(state.RunStep, 13);  // a full period after switching on
  app.RunFor(1);
  EXPECT_EQ(state.RunStep, 14);
}

TEST_F(RunningFiresPage, ClickingALampCellTogglesItAndASecondClickRestoresIt) {
  state.Steps[2][5] = 0;
  form.StringGrid2.UserClickCell(3, 5);
  EXPECT_EQ(state.Steps[2][5], 1);
  EXPECT_EQ(form.StringGrid2.Cell(3, 5), "1");
  form.StringGrid2.UserClickCell(3, 5);
  EXPECT_EQ(state.Steps[2][5], 0);
  EXPECT_EQ(form.StringGrid2.Cell(3, 5), "0");
  state.Steps[6][49] = 7;  // from stored settings: clears
  form.StringGrid2.UserClickCell(7, 49);
  EXPECT_EQ(state.Steps[6][49], 0);
  EXPECT_EQ(form.StringGrid2.Cell(7, 49), "0");
}

TEST_F(RunningFiresPage, ArrowKeysToggleEveryLampCellEntered) {
  state.Steps = {};
  form.StringGrid2.UserClickCell(1, 0);  // toggles (1, 0)
  form.StringGrid2.UserKey(ui::Key::Down);
  form.StringGrid2.UserKey(ui::Key::Down);
  form.StringGrid2.UserKey(ui::Key::Right);
  form.StringGrid2.UserKey(ui::Key::Up);
  EXPECT_EQ(state.Steps[0][0], 1);
  EXPECT_EQ(state.Steps[0][1], 1);
  EXPECT_EQ(state.Steps[0][2], 1);
  EXPECT_EQ(state.Steps[1][2], 1);
  EXPECT_EQ(state.Steps[1][1], 1);
  EXPECT_EQ(form.StringGrid2.Cell(2, 1), "1");
  form.StringGrid2.UserKey(ui::Key::Left);  // back into (1, 1): toggled off again
  EXPECT_EQ(state.Steps[0][1], 0);
  EXPECT_EQ(form.StringGrid2.Cell(1, 1), "0");
}

TEST_F(RunningFiresPage, StepColumnClicksNeedAProgramAndAChosenEnd) {
  const auto before = state;
  form.StringGrid2.UserClickCell(0, 7);  // no program
  form.Label20.UserClick();
  form.StringGrid2.UserClickCell(0, 7);  // still no program
  EXPECT_EQ(state.RunFrom, before.RunFrom);
  EXPECT_EQ(state.RunTo, before.RunTo);
  state.RunEditEnd = 0;
  form.ComboBox3.UserSelect(2);
  form.StringGrid2.UserClickCell(0, 15);  // no end chosen
  EXPECT_EQ(state.RunFrom, before.RunFrom);
  EXPECT_EQ(state.RunTo, before.RunTo);
  EXPECT_EQ(state.Steps, before.Steps);
}

TEST_F(RunningFiresPage, IntervalEndsStopAtEachOther) {
  form.ComboBox3.UserSelect(2);  // held 10..19, shown 11..20
  EXPECT_EQ(form.Label20.Caption(), "11");
  EXPECT_EQ(form.Label21.Caption(), "20");
  EXPECT_EQ(state.RunStep, 10);

  form.Label20.UserClick();
  EXPECT_EQ(form.Label20.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label21.Font().Colour, ui::clBlack);
  EXPECT_EQ(state.RunEditEnd, 1);
  form.StringGrid2.UserClickCell(0, 14);
  EXPECT_EQ(state.RunFrom[2], 14);
  EXPECT_EQ(form.Label20.Caption(), "15");
  form.StringGrid2.UserClickCell(0, 30);  // below the last step
  EXPECT_EQ(state.RunFrom[2], 19);
  EXPECT_EQ(form.Label20.Caption(), "20");

  form.Label21.UserClick();
  EXPECT_EQ(form.Label21.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label20.Font().Colour, ui::clBlack);
  form.StringGrid2.UserClickCell(0, 3);  // above the first step
  EXPECT_EQ(state.RunTo[2], 19);
  EXPECT_EQ(form.Label21.Caption(), "20");
  form.StringGrid2.UserClickCell(0, 40);
  EXPECT_EQ(state.RunTo[2], 40);
  EXPECT_EQ(form.Label21.Caption(), "41");

  EXPECT_EQ(state.RunStep, 10);                // editing never moves the step
  EXPECT_EQ(form.StringGrid2.Cell(0, 3), "");  // nor writes the step column
}

TEST_F(RunningFiresPage, AnIntervalEditedAwayFromTheStepPlaysItOnceThenTheNewFirst) {
  form.TrackBar7.UserSetPosition(50);
  form.ComboBox3.UserSelect(2);  // RunStep 10
  form.Label20.UserClick();
  form.StringGrid2.UserClickCell(0, 16);
  form.CheckListBox1.UserToggle(2);
  app.RunFor(20);
  EXPECT_EQ(state.RunByte, ByteOfStep(10));
  EXPECT_EQ(state.RunStep, 16);
  app.RunFor(20);
  EXPECT_EQ(state.RunByte, ByteOfStep(16));
}

TEST_F(RunningFiresPage, PickingAProgramShowsItsStepsOneBasedAndClampsTheStep) {
  state.RunFrom[4] = 120;
  state.RunTo[4] = 130;
  form.ComboBox3.UserSelect(4);
  EXPECT_EQ(form.Label20.Caption(), "121");  // shown as stored
  EXPECT_EQ(form.Label21.Caption(), "131");
  EXPECT_EQ(state.RunStep, 49);
  form.ComboBox3.SetItemIndex(1);  // from code (the load): no handler
  EXPECT_EQ(form.Label20.Caption(), "121");
  EXPECT_EQ(state.RunStep, 49);
}

TEST_F(RunningFiresPage, LabelClicksDoNotNeedAProgram) {
  form.Label21.UserClick();
  EXPECT_EQ(state.RunEditEnd, 2);
  EXPECT_EQ(form.Label21.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label20.Font().Colour, ui::clBlack);
}

}  // namespace
}  // namespace kivrel
