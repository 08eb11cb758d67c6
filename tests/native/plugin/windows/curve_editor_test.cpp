// Drawing the reference curve with the mouse on the main window: the graph area, which segment a
// column edits, clamping, the cursor, the capture that keeps a drag going outside the area, other
// buttons, and auto-calibration switching the editor off.
#include <gtest/gtest.h>

#include <climits>

#include "curve_editor.h"
#include "engine_state.h"
#include "fakes/recording_message_box.h"
#include "form1.h"
#include "ui/application.h"

namespace kivrel {
namespace {

// Both ends are inclusive: 576 columns, one for each bin, and 250 rows.
TEST(CurveArea, SpansColumns10To585AndRows10To259) {
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{10, 10, true},    {585, 259, true}, {300, 150, true},  {9, 100, false},
               {586, 100, false}, {100, 9, false},  {100, 260, false}, {-5, -5, false}};
  for (const Case& c : cases) EXPECT_EQ(InCurveArea(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// Segments count from 1 here and 0 means no segment, as for bins -1 and 576. The tables count from
// 0, so segment 2 is SegmentFirst[1], which starts at bin 26.
TEST(CurveSegments, BinsMapToTheFirstSegmentHoldingThem) {
  struct Case {
    int32_t bin, segment;
  } cases[] = {{0, 1}, {25, 1}, {26, 2}, {50, 2}, {51, 3}, {551, 23}, {575, 23}, {-1, 0}, {576, 0}};
  for (const Case& c : cases) EXPECT_EQ(SegmentOfBin(c.bin), c.segment) << c.bin;
}

// Shows a main window without services over a known curve. The form is created from app and state,
// so both must be declared before it.
struct CurveEditor : ::testing::Test {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state;
  TForm1& form = app.CreateForm<TForm1>(state, Form1Services{});
  CurveEditor() {
    form.Show();
    // The curve is uneven on purpose, so a move that flattened a segment would not pass for a
    // shift. Its values, 100 to 106, leave room for the small moves before a limit is reached.
    for (int32_t b = 0; b < Bins; ++b) state.ThresholdCurve[b] = 100 + b % 7;
  }
  // Y grows downwards, so a drag from 150 to 130 raises the curve by 20. The release passes an
  // empty shift state because the button is no longer held.
  void Drag(int x, int fromY, int toY) {
    form.UserMouseDown(ui::mbLeft, ui::ssLeft, x, fromY);
    form.UserMouseMove(ui::ssLeft, x, toY);
    form.UserMouseUp(ui::mbLeft, 0, x, toY);
  }
  // Gives the change against the constructor's curve, positive for up; it means nothing for bins a
  // test has set to other values.
  int32_t Raised(int32_t bin) const { return state.ThresholdCurve[bin] - (100 + bin % 7); }
};

TEST_F(CurveEditor, TheColumnPicksTheSegmentAndTheMoveRaisesItWhole) {
  struct Case {
    int x;
    int32_t first, last;
  } cases[] = {{35, 0, 25}, {36, 26, 50}, {10, 0, 25}, {585, 551, 575}, {300, 276, 300}};
  // The bin is x - 10: column 35 is bin 25, the last of the first segment, and column 36 is bin
  // 26, the first of the next.
  for (const Case& c : cases) {
    for (int32_t b = 0; b < Bins; ++b) state.ThresholdCurve[b] = 100 + b % 7;
    Drag(c.x, 150, 130);
    for (int32_t b = 0; b < Bins; ++b)
      ASSERT_EQ(Raised(b), b >= c.first && b <= c.last ? 20 : 0) << "x " << c.x << " bin " << b;
  }
}

TEST_F(CurveEditor, MovingDownLowersAndEachEntryStopsAtItsLimit) {
  state.ThresholdCurve[26] = 240;
  state.ThresholdCurve[27] = 5;
  state.ThresholdCurve[28] = INT_MAX;
  state.ThresholdCurve[29] = INT_MIN;
  // The entries are limited to 0..250 one by one: 240 + 20 stops at 250. INT_MAX must reach 250
  // without overflowing in the addition, and INT_MIN comes up to 0.
  Drag(40, 100, 80);  // up 20
  EXPECT_EQ(state.ThresholdCurve[26], 250);
  EXPECT_EQ(state.ThresholdCurve[27], 25);
  EXPECT_EQ(state.ThresholdCurve[28], 250);
  EXPECT_EQ(state.ThresholdCurve[29], 0);
  Drag(40, 80, 110);  // down 30
  EXPECT_EQ(state.ThresholdCurve[26], 220);
  EXPECT_EQ(state.ThresholdCurve[27], 0);
  // An entry that met no limit keeps the sum of both drags: 102 + 20 - 30 = 92.
  EXPECT_EQ(state.ThresholdCurve[30], 100 + 30 % 7 - 10);
}

// Going down 247 rows presses every entry to 0, which loses the uneven shape; coming back up 249
// rows then lifts them all to 249. Column 200 is bin 190, inside table entry 7 (176..200).
TEST_F(CurveEditor, DraggingAllTheWayDownAndBackLeavesTheSegmentFlat) {
  form.UserMouseDown(ui::mbLeft, ui::ssLeft, 200, 12);
  form.UserMouseMove(ui::ssLeft, 200, 259);
  form.UserMouseMove(ui::ssLeft, 200, 10);
  for (int32_t b = SegmentFirst[7]; b <= SegmentLast[7]; ++b)
    EXPECT_EQ(state.ThresholdCurve[b], 249) << b;
}

TEST_F(CurveEditor, EachMoveAppliesOnlyTheMovementSinceTheLastOne) {
  form.UserMouseDown(ui::mbLeft, ui::ssLeft, 100, 200);
  form.UserMouseMove(ui::ssLeft, 100, 190);
  form.UserMouseMove(ui::ssLeft, 100, 185);
  form.UserMouseMove(ui::ssLeft, 100, 195);
  // The steps are +10, +5 and -10, which leaves 5. Measuring each move from the press instead
  // would add 10, 15 and 5, giving 30.
  EXPECT_EQ(Raised(90), 5);
  EXPECT_EQ(state.MouseY, 195);
}

TEST_F(CurveEditor, CursorAndMouseYWithoutTheButton) {
  form.UserMouseMove(0, 100, 120);
  EXPECT_EQ(form.Cursor(), ui::crVSplit);
  EXPECT_EQ(state.MouseY, 120);
  form.UserMouseMove(0, 100, 265);  // window surface below the graph area
  EXPECT_EQ(form.Cursor(), ui::crDefault);
  EXPECT_EQ(state.MouseY, 120);
  form.UserMouseMove(0, 5, 100);
  EXPECT_EQ(form.Cursor(), ui::crDefault);
  for (int32_t b = 0; b < Bins; ++b) ASSERT_EQ(Raised(b), 0);
}

// MouseY stays at the last row inside the area while the pointer is away, so the first move back
// in is measured from there: 100 - 88 = 12.
TEST_F(CurveEditor, LeavingWithTheButtonHeldAndComingBackAppliesTheWholeDistance) {
  form.UserMouseDown(ui::mbLeft, ui::ssLeft, 100, 100);
  ASSERT_TRUE(form.MouseCaptured());
  form.UserMouseMove(ui::ssLeft, 100, 400);  // over the settings panel: reaches the form by capture
  EXPECT_EQ(form.Cursor(), ui::crDefault);
  EXPECT_EQ(state.MouseY, 100);
  form.UserMouseMove(ui::ssLeft, 700, 50);  // outside the window
  EXPECT_EQ(state.MouseY, 100);
  for (int32_t b = 0; b < Bins; ++b) ASSERT_EQ(Raised(b), 0);
  form.UserMouseMove(ui::ssLeft, 100, 88);
  EXPECT_EQ(Raised(90), 12);
  EXPECT_EQ(form.Cursor(), ui::crVSplit);
}

// MouseY follows presses and moves of any button tried here, but the curve changes only with the
// left one held.
TEST_F(CurveEditor, OtherButtonsStoreYButDoNotEdit) {
  form.UserMouseDown(ui::mbRight, ui::ssRight, 100, 150);
  EXPECT_EQ(state.MouseY, 150);
  form.UserMouseMove(ui::ssRight, 100, 120);
  form.UserMouseDown(ui::mbMiddle, ui::ssMiddle, 100, 140);
  EXPECT_EQ(state.MouseY, 140);
  form.UserMouseMove(ui::ssMiddle, 100, 100);
  for (int32_t b = 0; b < Bins; ++b) ASSERT_EQ(Raised(b), 0);
  EXPECT_EQ(state.MouseY, 100);
}

TEST_F(CurveEditor, APressOnAControlIsNotTheWindows) {
  state.MouseY = 7;
  form.UserMouseDown(ui::mbLeft, ui::ssLeft, 300, 400);  // on the settings panel
  EXPECT_EQ(state.MouseY, 7);
  EXPECT_FALSE(form.MouseCaptured());
  // A press is not bound to the graph area as a move is: row 265 lies below it and is still
  // stored.
  form.UserMouseDown(ui::mbLeft, ui::ssLeft, 300, 265);  // bare window below the graph
  EXPECT_EQ(state.MouseY, 265);
}

TEST_F(CurveEditor, NothingAtAllWhileAutoCalibrationIsOn) {
  for (int32_t mode : {1, 2}) {
    state.UseAuto = mode;
    // Starting from the default cursor makes any change by the moves below visible in each pass.
    form.SetCursor(ui::crDefault);
    form.UserMouseDown(ui::mbLeft, ui::ssLeft, 100, 150);
    EXPECT_EQ(state.MouseY, 150);  // the press still stores Y
    form.UserMouseMove(ui::ssLeft, 100, 100);
    // Without auto-calibration this hover would store 90 and set the split cursor.
    form.UserMouseMove(0, 100, 90);
    EXPECT_EQ(form.Cursor(), ui::crDefault) << mode;
    EXPECT_EQ(state.MouseY, 150) << mode;
    for (int32_t b = 0; b < Bins; ++b) ASSERT_EQ(Raised(b), 0) << mode;
    // The release ends this press, so the second mode starts with a fresh one.
    form.UserMouseUp(ui::mbLeft, 0, 100, 90);
  }
}

TEST_F(CurveEditor, WorksOnTheBlankAreaWithGraphicsOff) {
  // Switching graphics on and off again leaves the graph area blanked, as a user would find it.
  // Column 400 is bin 390, which belongs to table entry 15 (376..400).
  form.CheckBox3.SetChecked(true);
  form.CheckBox3.SetChecked(false);
  Drag(400, 200, 150);
  EXPECT_EQ(Raised(SegmentFirst[15]), 50);
}

}  // namespace
}  // namespace kivrel
