// What each control of the main window writes into the engine state, and the window's timers:
// the sliders at their ends with the labels showing the position, the radio groups, the period
// edit, the effects list and Timer1, the colour-music page's band editing, the graphics switch,
// and the engine tick with its hand-over callback.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_state.h"
#include "engine_test_support.h"
#include "fakes/recording_message_box.h"
#include "fakes/recording_port_output.h"
#include "form1.h"
#include "ui/application.h"
#include "ui/bitmap.h"

namespace kivrel {
namespace {

// Runs the main window with a recording port, no shell, and bitmaps for the display. What the form
// is given must be declared before it, because the members are built in this order.
struct Form1Handlers : ::testing::Test {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state;
  platform::fake::RecordingPortOutput port;
  ui::Bitmap graph{GraphWidth, GraphHeight};
  ui::Bitmap lamps{LampBitmapWidth, LampBitmapHeight};
  // Looked up at every tick, so a test can set it after the form exists; while empty it is
  // skipped.
  std::function<void()> beforeTick;
  TForm1& form = app.CreateForm<TForm1>(state, Form1Services{&port, nullptr, [this] {
                                                               if (beforeTick) beforeTick();
                                                             }});
  Form1Handlers() {
    // The display ticks draw into these two bitmaps and draw nothing while the state has none.
    state.GraphBitmap = &graph;
    state.LampBitmap = &lamps;
    form.Show();
  }
  // Moves the slider as the user does, first away from the target so the change always fires.
  static void Drag(ui::TrackBar& bar, int position) {
    // For position 0 of a 0..500 slider this goes to 500 first; for any other position it goes to
    // the minimum.
    bar.UserSetPosition(position == bar.Min() ? bar.Max() : bar.Min());
    bar.UserSetPosition(position);
  }
};

// TrackBar2 and TrackBar4 run backwards: they store 100 - position and 20 - position, so position
// 19 of TrackBar4 gives level 1. The labels show the position, not the stored value.
TEST_F(Form1Handlers, SlidersAtTheirEndsWriteTheStateAndLabelsShowThePosition) {
  struct Case {
    ui::TrackBar& bar;
    int position;
    const int32_t& variable;
    int32_t expected;
    ui::Label& label;
  } cases[] = {
      {form.TrackBar1, 0, state.Duration, 0, form.Label1},
      {form.TrackBar1, 500, state.Duration, 500, form.Label1},
      {form.TrackBar2, 0, state.Sens, 100, form.Label7},
      {form.TrackBar2, 100, state.Sens, 0, form.Label7},
      {form.TrackBar3, 0, state.DownLimit, 0, form.Label8},
      {form.TrackBar3, 100, state.DownLimit, 100, form.Label8},
      {form.TrackBar4, 0, state.Level, 20, form.Label9},
      {form.TrackBar4, 19, state.Level, 1, form.Label9},
      {form.TrackBar7, 1, state.Speed, 1, form.Label26},
      {form.TrackBar7, 50, state.Speed, 50, form.Label26},
  };
  for (const Case& c : cases) {
    Drag(c.bar, c.position);
    EXPECT_EQ(c.variable, c.expected) << c.bar.Name() << " at " << c.position;
    EXPECT_EQ(c.label.Caption(), std::to_string(c.position))
        << c.bar.Name() << " at " << c.position;
  }
}

// The handler works from the position after clamping, so state and label agree on 500 and neither
// sees 9999.
TEST_F(Form1Handlers, AStoredValueBeyondTheRangeIsClampedByTheSlider) {
  form.TrackBar1.SetPosition(9999);
  EXPECT_EQ(state.Duration, 500);
  EXPECT_EQ(form.Label1.Caption(), "500");
}

TEST_F(Form1Handlers, LoweringTheHoldTimeShortensRunningHoldsAndRaisingLeavesThem) {
  // The values lie on both sides of the new limit of 200. 201 is cut to 200 while 199 and 200
  // stay, and idle lamps stay at 0.
  state.LampTimers = {300, 100, 0, 250, 500, 200, 199, 201};
  form.TrackBar1.SetPosition(200);
  EXPECT_EQ(state.LampTimers, (std::array<int32_t, 8>{200, 100, 0, 200, 200, 200, 199, 200}));
  // Raising the limit must not stretch a hold that is already running, so the list is the same as
  // before.
  form.TrackBar1.SetPosition(400);
  EXPECT_EQ(state.LampTimers, (std::array<int32_t, 8>{200, 100, 0, 200, 200, 200, 199, 200}));
}

TEST_F(Form1Handlers, RadioGroupsSetTheirFlagFromTheFirstItem) {
  struct Case {
    ui::RadioGroup& group;
    const bool& flag;
  } cases[] = {
      {form.RadioGroup1, state.RightSide},
      {form.RadioGroup2, state.CentreMode},
      {form.RadioGroup3, state.BrightMode},
  };
  // Item 0 sets the flag and item 1 clears it. Selecting item 0 again from code shows that the
  // handler runs without a user action too.
  for (const Case& c : cases) {
    c.group.UserSelect(0);
    EXPECT_TRUE(c.flag) << c.group.Name();
    c.group.UserSelect(1);
    EXPECT_FALSE(c.flag) << c.group.Name();
    c.group.SetItemIndex(0);  // from code, as the load does
    EXPECT_TRUE(c.flag) << c.group.Name();
  }
}

TEST_F(Form1Handlers, AutoCalibrationGroupRunsTheModeSwitch) {
  state.ThresholdCurve.fill(77);
  state.AutoPeriod = 300;
  // Switching the mode on saves the curve as it was, loads the countdown with the period and
  // remembers the mode for the next switch.
  form.RadioGroup4.UserSelect(2);
  EXPECT_EQ(state.UseAuto, 2);
  EXPECT_EQ(state.PrevUseAuto, 2);
  EXPECT_EQ(state.SavedCurve[100], 77);
  EXPECT_EQ(state.AutoCountdown, 300);
  form.RadioGroup4.UserSelect(0);
  EXPECT_EQ(state.UseAuto, 0);
}

// The buttons move the period by 100, and 10000 is the top: Next changes nothing there, while Prev
// gives 9900.
TEST_F(Form1Handlers, PeriodEditFollowsItsUpDownButtons) {
  form.UpDown1.UserClick(ui::btNext);
  EXPECT_EQ(form.Edit1.Text(), "200");
  EXPECT_EQ(state.AutoPeriod, 200);
  form.Edit1.SetText("10000");  // the load
  EXPECT_EQ(state.AutoPeriod, 10000);
  form.UpDown1.UserClick(ui::btNext);
  EXPECT_EQ(state.AutoPeriod, 10000);
  form.UpDown1.UserClick(ui::btPrev);
  EXPECT_EQ(form.Edit1.Text(), "9900");
  EXPECT_EQ(state.AutoPeriod, 9900);
  form.Edit1.UserSetText("123");  // read-only: typing does nothing
  EXPECT_EQ(state.AutoPeriod, 9900);
}

TEST_F(Form1Handlers, PeriodTextThatIsNoNumberLeavesThePeriod) {
  form.Edit1.SetText("700");
  // The whole text must be a number: "7x" is refused rather than read as 7, and the last text does
  // not fit 32 bits.
  for (const char* text : {"", "7x", "abc", "99999999999"}) {
    form.Edit1.SetText(text);
    EXPECT_EQ(state.AutoPeriod, 700) << text;
  }
}

TEST_F(Form1Handlers, CheckBoxesWriteTheirFlags) {
  form.CheckBox2.UserClick();
  EXPECT_TRUE(state.SaveOnOff);
  form.CheckBox2.UserClick();
  EXPECT_FALSE(state.SaveOnOff);
  form.CheckBox3.SetChecked(true);
  EXPECT_TRUE(state.ShowGraphics);
  // This box does more than set a flag: it also runs Timer3, which drives the display.
  EXPECT_TRUE(form.Timer3.Enabled());
}

TEST_F(Form1Handlers, EffectsListSetsAllFourFlagsAndTimer1OnlyFollowsRunningFires) {
  struct Step {
    int toggle;
    bool level, cmu, streamy, inversion, timer1;
  } steps[] = {
      {0, true, false, false, false, false},  // "Уровень"
      {3, true, false, false, true, false},   // "Инвертирование"
      {2, true, false, true, true, true},     // "Бегущие огни" on: starts Timer1
      {1, true, true, true, true, true},      // "ЦМУ": Timer1 left running
      {0, false, true, true, true, true},
      {2, false, true, false, true, false},  // off: stops Timer1
      {3, false, true, false, false, false},
  };
  // The toggles build on each other, so each row gives the state after all toggles so far. The
  // handler sets all four flags every time, but Timer1 changes only in the two rows where the
  // running lights flip.
  for (const Step& s : steps) {
    form.CheckListBox1.UserToggle(s.toggle);
    EXPECT_EQ(state.EffectLevel, s.level) << "after toggling " << s.toggle;
    EXPECT_EQ(state.EffectCMU, s.cmu) << "after toggling " << s.toggle;
    EXPECT_EQ(state.EffectStreamy, s.streamy) << "after toggling " << s.toggle;
    EXPECT_EQ(state.EffectInversion, s.inversion) << "after toggling " << s.toggle;
    EXPECT_EQ(form.Timer1.Enabled(), s.timer1) << "after toggling " << s.toggle;
  }
}

TEST_F(Form1Handlers, TogglingAnotherEffectLeavesTimer1AsItIs) {
  // The load may check "Бегущие огни" without the handler; a later toggle of another item reads
  // the flag from the list, and the flag did not change, so Timer1 stays as the load left it.
  state.EffectStreamy = true;
  form.CheckListBox1.SetChecked(2, true);
  form.Timer1.SetEnabled(false);
  form.CheckListBox1.UserToggle(3);
  EXPECT_FALSE(form.Timer1.Enabled());
  // The same check from the other side: a running timer must not be stopped or restarted by an
  // unrelated toggle.
  form.Timer1.SetEnabled(true);
  form.CheckListBox1.UserToggle(0);
  EXPECT_TRUE(form.Timer1.Enabled());
}

// ---- Page "ЦМУ" ---------------------------------------------------------------------------------

struct Form1Bands : Form1Handlers {
  // Runs after the base constructor has already shown the form, so the controls pick these bands
  // up only once a test chooses one.
  Form1Bands() {
    state.BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
    state.BandTo = {5, 158, 185, 490, 510, 530, 550, 570};
  }
};

TEST_F(Form1Bands, FirstBandChoiceEditsTheFirstBinWithOtRed) {
  form.ComboBox2.UserSelect(1);  // band 2
  // BandEditEnd says which end the slider edits: 0 none, 1 the first bin, 2 the last bin. The red
  // label marks the same end on screen.
  EXPECT_EQ(state.BandEditEnd, 1);
  EXPECT_EQ(form.Label16.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label17.Font().Colour, ui::clWindowText);
  EXPECT_EQ(form.TrackBar5.Position(), 7);
  EXPECT_EQ(form.Label16.Caption(), "7");
  EXPECT_EQ(form.Label17.Caption(), "158");
  // The label turns a bin into hertz at 38 per bin, so bin 7 shows 266.
  EXPECT_EQ(form.Label13.Caption(), std::to_string(7 * 38));
}

TEST_F(Form1Bands, SensitivityZeroShowsAsOneWithoutStoringIt) {
  form.ComboBox2.UserSelect(0);
  // The slider cannot go below 1, so a stored 0 shows as 1 there while the label gives the true
  // value. The slider does not move here, so no change is reported and the 0 is kept.
  EXPECT_EQ(form.TrackBar6.Position(), 1);
  EXPECT_EQ(state.BandSens[0], 0);
  EXPECT_EQ(form.Label27.Caption(), "0");
  state.BandSens[1] = 12;
  form.ComboBox2.UserSelect(1);
  EXPECT_EQ(form.TrackBar6.Position(), 12);
  EXPECT_EQ(form.Label27.Caption(), "12");
  form.ComboBox2.UserSelect(0);  // the slider moves from 12 to 1: now stored
  EXPECT_EQ(state.BandSens[0], 1);
  form.TrackBar6.UserSetPosition(30);
  EXPECT_EQ(state.BandSens[0], 30);
  EXPECT_EQ(state.BandSens[1], 12);
}

TEST_F(Form1Bands, EndsNeverPassEachOther) {
  form.ComboBox2.UserSelect(2);  // band 3: 161..185
  // 300 lies past the band's last bin, 185. The first bin stops there and the slider is pulled
  // back with it, so that the two agree again.
  form.TrackBar5.UserSetPosition(300);
  EXPECT_EQ(state.BandFrom[2], 185);
  EXPECT_EQ(form.TrackBar5.Position(), 185);
  EXPECT_EQ(form.Label16.Caption(), "185");

  // Clicking the other label hands the slider over to the last bin of the same band.
  form.Label17.UserClick();
  EXPECT_EQ(state.BandEditEnd, 2);
  EXPECT_EQ(form.Label17.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label16.Font().Colour, ui::clBlack);
  form.TrackBar5.UserSetPosition(250);
  EXPECT_EQ(state.BandTo[2], 250);
  // The first bin now stands at 185, so the last bin cannot go below it; the band shrinks to a
  // single bin but never turns round.
  form.TrackBar5.UserSetPosition(10);
  EXPECT_EQ(state.BandTo[2], 185);
  EXPECT_EQ(state.BandFrom[2], 185);
  EXPECT_EQ(form.TrackBar5.Position(), 185);
  EXPECT_EQ(form.Label17.Caption(), "185");
  EXPECT_EQ(form.Label13.Caption(), std::to_string(185 * 38));

  form.Label16.UserClick();
  EXPECT_EQ(state.BandEditEnd, 1);
  EXPECT_EQ(form.Label16.Font().Colour, ui::clRed);
  EXPECT_EQ(form.Label17.Font().Colour, ui::clBlack);
  // Moving the first bin down opens the band again and leaves the last bin where it was.
  form.TrackBar5.UserSetPosition(100);
  EXPECT_EQ(state.BandFrom[2], 100);
  EXPECT_EQ(state.BandTo[2], 185);
}

TEST_F(Form1Bands, HertzLabelAtTheSliderEnds) {
  struct Case {
    int position;
    const char* hertz;
  } cases[] = {{575, "21850"}, {0, "0"}, {1, "38"}};
  for (const Case& c : cases) {
    form.TrackBar5.UserSetPosition(c.position);  // no band chosen: only the label changes
    EXPECT_EQ(form.Label13.Caption(), c.hertz) << c.position;
  }
  // With no band chosen the slider moves above had nowhere to store their positions, so both
  // tables are as the fixture set them.
  EXPECT_EQ(state.BandFrom, (std::array<int32_t, 8>{0, 7, 161, 488, 508, 528, 548, 568}));
  EXPECT_EQ(state.BandTo, (std::array<int32_t, 8>{5, 158, 185, 490, 510, 530, 550, 570}));
}

TEST_F(Form1Bands, BeforeABandIsChosenNothingChangesABand) {
  form.TrackBar6.UserSetPosition(20);
  EXPECT_EQ(state.BandSens, (std::array<int32_t, 8>{}));
  form.Label16.UserClick();
  form.Label17.UserClick();
  // A click on either label picks no end while there is no band to edit, so the slider move below
  // changes nothing.
  EXPECT_EQ(state.BandEditEnd, 0);
  EXPECT_EQ(form.Label16.Font().Colour, ui::clBlack);
  EXPECT_EQ(form.Label17.Font().Colour, ui::clWindowText);
  form.TrackBar5.UserSetPosition(300);
  EXPECT_EQ(state.BandFrom[0], 0);
  EXPECT_EQ(state.BandTo[0], 5);
}

TEST_F(Form1Bands, AStoredBandBeyondTheSliderIsClampedWhenChosen) {
  state.BandFrom[4] = -40;
  state.BandTo[4] = 9000;
  // Loading a stored end into the slider clamps it to 0..575, and the clamped value is written
  // back: -40 becomes 0 here, and 9000 becomes 575 once the other end is picked.
  form.ComboBox2.UserSelect(4);
  EXPECT_EQ(form.TrackBar5.Position(), 0);
  EXPECT_EQ(state.BandFrom[4], 0);
  form.Label17.UserClick();
  EXPECT_EQ(form.TrackBar5.Position(), 575);
  EXPECT_EQ(state.BandTo[4], 575);
}

TEST_F(Form1Bands, AnOtherEndBeyondTheSliderStopsTheDragWithoutLooping) {
  state.BandFrom[0] = 0;
  state.BandTo[0] = -5;  // hand-edited: below the slider's range
  form.ComboBox2.UserSelect(0);
  form.TrackBar5.UserSetPosition(100);
  EXPECT_EQ(state.BandFrom[0], -5);  // stopped at the other end, as any end is
  // The slider cannot show -5 and rests at 0, which is still past the other end. A handler that
  // kept pulling the slider back until both agreed would never finish.
  EXPECT_EQ(form.TrackBar5.Position(), 0);
  // The two labels differ on purpose: this one shows the stored bin, the hertz label follows the
  // slider.
  EXPECT_EQ(form.Label16.Caption(), "-5");
  EXPECT_EQ(form.Label13.Caption(), "0");
}

TEST_F(Form1Bands, LampBandPickStoresTheBandOfTheGridsCurrentColumn) {
  // The click makes this the grid's current column, which is where the next pick in ComboBox1
  // goes.
  form.StringGrid1.UserClickCell(2, 0);  // lamp column 3
  form.ComboBox1.UserSelect(8);          // "0"
  EXPECT_EQ(form.StringGrid1.Cell(2, 0), "0");
  // The state stores the item index plus one, not the text: item 8 reads "0" but is stored as 9,
  // and item 4 reads "5" and is stored as 5.
  EXPECT_EQ(state.LampBand[2], 9);
  form.StringGrid1.UserClickCell(7, 0);
  EXPECT_EQ(form.ComboBox1.ItemIndex(), 8);  // keeps its last pick
  form.ComboBox1.UserSelect(4);
  EXPECT_EQ(form.StringGrid1.Cell(7, 0), "5");
  EXPECT_EQ(state.LampBand[7], 5);
  EXPECT_EQ(state.LampBand[2], 9);
}

// ---- Graphics switch and timers -----------------------------------------------------------------

TEST_F(Form1Handlers, GraphicsOffBlanksTheGraphAndShowsEveryLampOffWhileThePortCarriesOn) {
  form.CheckBox3.SetChecked(true);
  state.PortReady = true;
  state.PortAddress = 0x378;
  // Long enough for two display ticks at 15 ms, so there is a picture to blank.
  app.RunFor(30);  // the graph has been painted
  ASSERT_EQ(form.ClientBitmap().Pixel(10, 10), 0x000000u);

  form.CheckBox3.UserClick();
  EXPECT_FALSE(state.ShowGraphics);
  EXPECT_FALSE(form.Timer3.Enabled());
  const ui::Colour face = ui::ClassicSystemColours().Resolve(ui::clBtnFace);
  for (int y = 10; y < 262; y += 3)
    for (int x = 10; x < 588; x += 5)
      ASSERT_EQ(form.ClientBitmap().Pixel(x, y), face) << x << "," << y;
  // The steps of the loops above end at column 585 and row 259, so the last corner of the area
  // needs its own check.
  EXPECT_EQ(form.ClientBitmap().Pixel(587, 261), face);
  for (int k = 0; k < 8; ++k) {
    const IntRect& r = LampDotRects[k];
    // The column is the middle of the dot: for the first box, (4 + 23 - 1) / 2 = 13.
    EXPECT_EQ(form.Image1.Picture().Pixel((r.Left + r.Right - 1) / 2, 12), 0x400040u) << k;
  }
  port.Clear();
  app.RunFor(10);
  // The engine timer ticks once a millisecond and does not depend on the graphics switch.
  EXPECT_EQ(port.Writes().size(), 10u);
  EXPECT_EQ(form.ClientBitmap().Pixel(100, 100), face);  // no display tick ran

  form.CheckBox3.UserClick();
  EXPECT_TRUE(form.Timer3.Enabled());
  EXPECT_EQ(form.ClientBitmap().Pixel(100, 100), face);  // nothing drawn at once
  // One display period, so the next tick paints the graph again.
  app.RunFor(15);
  EXPECT_EQ(form.ClientBitmap().Pixel(10, 10), 0x000000u);
}

TEST_F(Form1Handlers, EngineTimerRunsTheHandOverBeforeEveryTick) {
  std::vector<int32_t> amplitudeSeenBefore;
  beforeTick = [&] {
    amplitudeSeenBefore.push_back(state.Amplitude[0]);
    // Both rows are set to the top value so that the result is full scale whichever side or mix
    // the engine uses.
    state.SpectrumBytes[0][0] = 255;
    state.SpectrumBytes[1][0] = 255;
  };
  state.PortReady = true;
  state.PortAddress = 0x278;
  app.RunFor(3);
  // The first call still sees 0 because no tick has run. Later calls see the result of the tick
  // before, which already used the bytes written by the callback, so the hand-over comes first
  // each time.
  EXPECT_EQ(amplitudeSeenBefore, (std::vector<int32_t>{0, FullScale, FullScale}));
  EXPECT_EQ(state.Amplitude[0], FullScale);
  ASSERT_EQ(port.Writes().size(), 3u);
  EXPECT_EQ(port.Writes()[0].Address, 0x278);
}

TEST_F(Form1Handlers, NoWriteWithoutPortReady) {
  state.PortReady = false;
  // The ticks run as usual; only the flag holds the writes back.
  app.RunFor(5);
  EXPECT_TRUE(port.Writes().empty());
}

TEST(Form1WithoutPort, TicksRunAndWriteNowhere) {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state;
  state.PortReady = true;
  state.EffectStreamy = true;
  // With the running lights on, this byte ends up in LampByte, which shows that the ticks did
  // their work although there is no port to write to.
  state.RunByte = 0x81;
  app.CreateForm<TForm1>(state, Form1Services{});
  app.RunFor(20);  // no bitmaps either: the display ticks draw nothing
  EXPECT_EQ(state.LampByte, 0x81);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(Form1Handlers, DisplayTimerPaintsTheGraphAtItsPeriodAndAZeroPeriodStopsIt) {
  form.CheckBox3.SetChecked(true);
  for (int32_t b = 0; b < Bins; ++b) testing::SetAmplitude(state, b, 100);
  // One millisecond short of the 15 ms period, so the window still has its plain face.
  app.RunFor(14);
  EXPECT_EQ(form.ClientBitmap().Pixel(50, 200), ui::ClassicSystemColours().Resolve(ui::clBtnFace));
  app.RunFor(1);
  EXPECT_EQ(form.ClientBitmap().Pixel(50, 200), 0xFFFFFFu);  // a bar of 100 at window row 160..259

  // The timer stays enabled but an interval of 0 keeps it from firing. With the spectrum silent, a
  // single display tick would change the peak counter or lower the bars, so unchanged values prove
  // that none ran.
  form.Timer3.SetInterval(0);
  const uint8_t peakTick = state.PeakTick;
  for (auto& row : state.SpectrumBytes) row.fill(0);
  app.RunFor(300);
  EXPECT_EQ(state.PeakTick, peakTick);
  EXPECT_EQ(state.FallBars[0], 100);
}

TEST_F(Form1Handlers, GraphicsOffKeepsPeaksAndBarsAndSwitchingOnShowsThemAtOnce) {
  form.CheckBox3.SetChecked(true);
  form.CheckBox3.SetChecked(false);
  // Set while the display is off, so only a display tick could change them.
  state.PeakLine[99] = 200;
  state.FallBars[99] = 150;
  // At 15 ms this would be six display ticks if the timer were still running.
  app.RunFor(100);
  EXPECT_EQ(state.PeakLine[99], 200);
  EXPECT_EQ(state.FallBars[99], 150);
  form.CheckBox3.SetChecked(true);
  app.RunFor(15);
  EXPECT_EQ(state.PeakLine[99], 199);  // the counter stood at 0: a falling tick
  // One tick takes 1 off the peak and 2 off the bar, so 150 becomes 148.
  EXPECT_EQ(state.FallBars[99], 148);
  // Bin 99 is window column 10 + 100; its bar top (row 251 - 148) and peak (251 - 199).
  EXPECT_EQ(form.ClientBitmap().Pixel(110, 10 + 251 - 148), 0xFFFFFFu);
  EXPECT_EQ(form.ClientBitmap().Pixel(110, 10 + 251 - 199), 0x0000FFu);
}

TEST_F(Form1Handlers, IndicatorsShowTheLampByteBeforeInversion) {
  state.PortReady = true;
  state.PortAddress = 0x378;
  state.EffectStreamy = true;
  state.EffectInversion = true;
  state.RunByte = 0x80;
  form.CheckBox3.SetChecked(true);
  app.RunFor(15);
  ASSERT_EQ(state.LampByte, 0x80);
  // Inversion is applied only to the value on its way to the port: LampByte stays 0x80 and the
  // port gets its complement, 0x7F.
  EXPECT_EQ(port.Writes().back().Value, 0x7F);
  const ui::Bitmap& strip = form.Image1.Picture();
  EXPECT_EQ(strip.Pixel(13, 12), 0x00FFFFu);  // lamp 1, lit
  // The dots lie 35 columns apart, so the remaining centres run from 48 to 258. The highest bit
  // belongs to lamp 1, which leaves these seven unlit.
  for (int k = 1; k < 8; ++k) EXPECT_EQ(strip.Pixel(13 + 35 * k, 12), 0x400040u) << k;
}

// Bars fall 2 per display tick, not per millisecond. 60 ms holds four ticks of 15 ms, giving 92,
// but only two of 30 ms, giving 96.
TEST_F(Form1Handlers, ALongerDisplayPeriodMakesBarsFallSlowerInTime) {
  struct Case {
    uint32_t period;
    int32_t after60ms;
  } cases[] = {{15, 100 - 2 * 4}, {30, 100 - 2 * 2}};
  for (const Case& c : cases) {
    // The case before has lowered the bars, so each one starts again from 100.
    state.FallBars.fill(100);
    form.CheckBox3.SetChecked(true);
    form.Timer3.SetInterval(c.period);
    app.RunFor(60);
    EXPECT_EQ(state.FallBars[10], c.after60ms) << c.period;
    // Stopping the timer makes the next case begin with a full period of its own.
    form.Timer3.SetInterval(0);
  }
}

}  // namespace
}  // namespace kivrel
