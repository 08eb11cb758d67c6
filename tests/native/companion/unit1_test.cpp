/*
 * Runs the settings window on a headless interface layer and checks what it loads, saves and
 * reports. Each test may write an INI file first, then starts the program, which connects to the
 * port and loads position, levels and flags. After that the test acts as the user would and
 * compares one shared log of connection and file operations. Levels and flags are saved on change,
 * but only after a complete load; the position is saved at exit. The fixture owns the connections,
 * so their lifetime can be watched apart from the window's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_lpt_system.h"
#include "fakes/recording_ini_file.h"
#include "fakes/recording_message_box.h"
#include "fakes/ini_file_text.h"
#include "lpt_start.h"
#include "temp_dir.h"
#include "ui/application.h"
#include "unit1.h"

namespace companion {
namespace {

namespace fs = std::filesystem;
using platform::MessageIcon;
using platform::fake::ShownMessage;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using kivrel_test::ReadAll;

// A complete settings file with the given levels and flags.
std::string CompleteFile(int left, int top, const std::vector<std::string>& levels,
                         const std::vector<std::string>& flags) {
  // Top stands before Left, the same order in which the window writes them. A file that is loaded
  // and saved again with unchanged values must equal this text byte for byte, line ends included.
  std::string s = "[Pos]\r\nTop=" + std::to_string(top) + "\r\nLeft=" + std::to_string(left) +
                  "\r\n[Uroven]\r\n";
  for (size_t k = 0; k < levels.size(); ++k) {
    s += "U" + std::to_string(k + 1) + "=" + levels[k] + "\r\n";
  }
  s += "[Fon]\r\n";
  for (size_t j = 0; j < flags.size(); ++j) {
    // Flag keys continue the numbering of the first eight sliders: index 0 becomes F9 and index 3
    // becomes F12. The level keys start at U1.
    s += "F" + std::to_string(j + 9) + "=" + flags[j] + "\r\n";
  }
  return s;
}

// Entry k holds (k + 1) * 10, which the tests use to compute the expected slider values. All
// twelve differ, so a level that lands on the wrong slider is noticed.
const std::vector<std::string> kLevels = {"10", "20", "30", "40",  "50",  "60",
                                          "70", "80", "90", "100", "110", "120"};

// The window on the headless layer, with its INI file in a temporary folder and the port
// connection against the fake system. The connections the window makes are owned here, so
// the test can see that the window itself never destroys one.
class Form1Test : public ::testing::Test {
 protected:
  Form1Test() {
    // Only the name is chosen here and no file is created. A test that doesn't call WriteIni
    // therefore sees a first start.
    path_ = dir_.File("Setup.ini");
    kivrel_test::PrepareLptStart(lpt_, true);
  }
  // Destroying the application makes the window save its position, which uses the INI system, the
  // message box and the path. Doing it here runs that while all members of the fixture still
  // exist.
  ~Form1Test() override { app_.reset(); }

  // Has an effect on the window only before Start(), because the file is loaded during start-up.
  void WriteIni(const std::string& bytes) { kivrel_test::WriteAll(path_, bytes); }

  TForm1Services Services() {
    TForm1Services s;
    s.IniFiles = &ini_;
    s.IniPath = path_;
    s.MakeConnection = [this] {
      // Written into the INI log so that the moment of connecting and the file operations form one
      // sequence that a test can compare.
      ini_.Log().push_back("connection");
      // FormCreate colours the labels before it connects.
      const auto* form = static_cast<const TForm1*>(app_->Forms().back());
      labelColourAtConnection_ = form->bsSkinStdLabel1.Font().Colour == LabelColour &&
                                 form->bsSkinStdLabel2.Font().Colour == LabelColour &&
                                 form->bsSkinStdLabel4.Font().Colour == LabelColour;
      connections_.push_back(std::make_unique<TLptPortConnection>(lpt_));
      // The window gets a plain pointer while ownership stays in the vector. A connection
      // therefore outlives the window that asked for it.
      return connections_.back().get();
    };
    return s;
  }

  TForm1& Start() {
    app_ = std::make_unique<ui::Application>(messages_);
    // Load and connection both happen inside this call, so messages and log entries of the start
    // are already there when it returns.
    form_ = &StartLptKivrel(*app_, Services());
    return *form_;
  }

  // Ends the program as closing the window does: the window goes, running FormDestroy.
  void Exit() {
    // References returned by Start() end here too. Anything a test wants to know about the window
    // has to be read before this call.
    app_.reset();
    form_ = nullptr;
  }

  void ClearLog() { ini_.Log().clear(); }

  // Gives the full save in writing order: twelve levels, then four flags, sixteen lines. The Open
  // and Close lines are left out so that the result also fits ini_.Writes().
  std::vector<std::string> SavedLevels(const std::vector<std::string>& levels,
                                       const std::vector<std::string>& flags) {
    std::vector<std::string> out;
    for (size_t k = 0; k < levels.size(); ++k) {
      out.push_back("Write [Uroven] U" + std::to_string(k + 1) + "=" + levels[k]);
    }
    for (size_t j = 0; j < flags.size(); ++j) {
      out.push_back("Write [Fon] F" + std::to_string(j + 9) + "=" + flags[j]);
    }
    return out;
  }

  kivrel_test::TempDir dir_;
  std::string path_;
  platform::IniFileTextSystem files_;
  // Refers to files_, so it has to be declared after it. In the same way connections_ follows
  // lpt_, because a connection still calls the fake system when it is destroyed.
  platform::fake::RecordingIniFileSystem ini_{files_};
  platform::fake::RecordingMessageBox messages_;
  platform::fake::FakeLptSystem lpt_;
  std::vector<std::unique_ptr<TLptPortConnection>> connections_;
  std::unique_ptr<ui::Application> app_;
  TForm1* form_ = nullptr;
  // -1 means that no connection was made; otherwise 0 or 1 tells whether all three labels had
  // their colour by then.
  int labelColourAtConnection_ = -1;
};

// ---- Design ----

TEST_F(Form1Test, WindowHasItsDesign) {
  TForm1& f = Start();
  EXPECT_EQ(app_->Title(), "LPTKivrel");
  EXPECT_EQ(app_->MainForm(), &f);
  EXPECT_EQ(f.Caption(), "LPT-Kivrel");
  EXPECT_EQ(f.BorderStyle(), ui::bsNone);
  EXPECT_EQ(f.BorderIcons(), 0u);
  EXPECT_TRUE(f.Skinned());
  EXPECT_EQ(f.ClientWidth(), 275);
  EXPECT_EQ(f.ClientHeight(), 116);
  EXPECT_EQ(f.Colour(), ui::Rgb(166, 202, 240));
  EXPECT_EQ(f.Font().Name, "MS Sans Serif");
  EXPECT_EQ(f.Font().Height, 11);
  // Without a file the position fails to load and stays as designed.
  EXPECT_EQ(f.Left(), 191);
  EXPECT_EQ(f.Top(), 113);

  EXPECT_EQ(f.bsSkinPanel1.Parent(), &f);
  EXPECT_EQ(f.bsSkinPanel1.BoundsRect(), (ui::Rect{1, 13, 170, 75}));
  EXPECT_EQ(f.bsSkinPanel2.BoundsRect(), (ui::Rect{176, 13, 273, 75}));
  for (ui::SkinPanel* p : {&f.bsSkinPanel1, &f.bsSkinPanel2}) {
    EXPECT_FALSE(p->ShowCaption());
    EXPECT_EQ(p->BorderStyle(), ui::bsSingle);
  }
}

TEST_F(Form1Test, SlidersHaveTheirPanelsPlacesAndRange) {
  TForm1& f = Start();
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    ui::SkinSlider& s = *f.Sliders()[k - 1];
    EXPECT_EQ(s.Name(), "bsSkinSlider" + std::to_string(k));
    EXPECT_EQ(s.Parent(), k <= 8 ? static_cast<ui::Control*>(&f.bsSkinPanel1) : &f.bsSkinPanel2);
    // Positions are relative to the panel, with a step of 20 on the first and 24 on the second.
    // Slider 8 is at -3 + 140 = 137, slider 9 starts again at -2, and slider 12 is at 70.
    EXPECT_EQ(s.Left(), k <= 8 ? -3 + 20 * (k - 1) : -2 + 24 * (k - 9));
    EXPECT_EQ(s.Top(), -4);
    EXPECT_EQ(s.Width(), 25);
    EXPECT_EQ(s.Height(), 69);
    EXPECT_EQ(s.MinValue(), 0);
    EXPECT_EQ(s.MaxValue(), 300);
    EXPECT_EQ(s.Value(), 0);
    EXPECT_EQ(s.Orientation(), ui::trVertical);
    EXPECT_TRUE(s.ShowTicks());
    EXPECT_TRUE(s.SmoothThumb());
  }
  const int boxLeft[] = {182, 206, 230, 252};
  for (int j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    ui::SkinCheckBox& b = *f.CheckBoxes()[j];
    EXPECT_EQ(b.Name(), "bsSkinCheckRadioBox" + std::to_string(j + 1));
    EXPECT_EQ(b.Parent(), &f);
    EXPECT_EQ(b.BoundsRect(), (ui::Rect{boxLeft[j], 92, boxLeft[j] + 17, 112}));
    EXPECT_EQ(b.Caption(), "");
    EXPECT_TRUE(b.Flat());
    EXPECT_FALSE(b.Checked());
  }
}

TEST_F(Form1Test, LabelsHaveTheirTextsFontsAndColour) {
  TForm1& f = Start();
  std::string numbers;
  for (int n = 1; n <= 8; ++n) numbers += std::to_string(n) + std::string(8, ' ');
  // Eight spaces already follow the 8, so the nine added here make a gap of 17 before the 9. It
  // corresponds to the space between the two panels.
  numbers += std::string(9, ' ') + "9" + std::string(8, ' ') + "10" + std::string(8, ' ') + "11" +
             std::string(8, ' ') + "12";
  const struct {
    ui::SkinLabel* Label;
    ui::Rect Bounds;
    std::string Caption;
    int FontHeight;
  } cases[] = {
      {&f.bsSkinStdLabel2, {124, 1, 161, 13}, "Уровень", 9},
      {&f.bsSkinStdLabel1, {10, 78, 264, 88}, numbers, 8},
      {&f.bsSkinStdLabel4, {76, 96, 178, 108}, "Использовать как фон -", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(c.Label->Parent(), &f);
    EXPECT_EQ(c.Label->BoundsRect(), c.Bounds);
    EXPECT_EQ(c.Label->Caption(), c.Caption);
    EXPECT_EQ(c.Label->Font().Name, "Arial");
    EXPECT_EQ(c.Label->Font().Height, c.FontHeight);
    EXPECT_EQ(c.Label->Font().Colour, ui::Rgb(225, 104, 20));
    EXPECT_TRUE(c.Label->Transparent());
    EXPECT_FALSE(c.Label->AutoSize());
  }
  EXPECT_EQ(f.bsSkinStdLabel2.Alignment(), ui::taCenter);
}

TEST_F(Form1Test, BodyAndLabelsDragTheWindowOtherAnswersStay) {
  TForm1& f = Start();
  // Only Client changes. Windows moves a window that is held by its caption, so this answer makes
  // the borderless form draggable, while the other answers pass through as they are.
  const struct {
    ui::HitTest Inherited, Expected;
  } cases[] = {
      {ui::HitTest::Client, ui::HitTest::Caption},
      {ui::HitTest::Caption, ui::HitTest::Caption},
      {ui::HitTest::Nowhere, ui::HitTest::Nowhere},
      {ui::HitTest::Transparent, ui::HitTest::Transparent},
      {ui::HitTest::Error, ui::HitTest::Error},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.UserHitTest(80, 100, c.Inherited), c.Expected);  // on bsSkinStdLabel4
    EXPECT_EQ(f.UserHitTest(3, 3, c.Inherited), c.Expected);     // background
  }
}

// ---- Start-up ----

TEST_F(Form1Test, CreateColoursLabelsThenConnectsThenReadsInOrder) {
  WriteIni(CompleteFile(300, 200, kLevels, {"1", "0", "1", "0"}));
  TForm1& f = Start();
  // The file stores Top first, yet Left is read first. The log follows the order of the window's
  // requests and not that of the file.
  std::vector<std::string> expected = {"connection", "Open " + path_, "Read [Pos] Left = 300",
                                       "Read [Pos] Top = 200"};
  for (int k = 1; k <= 12; ++k) {
    expected.push_back("Read [Uroven] U" + std::to_string(k) + " = " + kLevels[k - 1]);
  }
  for (const char* f9 :
       {"Read [Fon] F9 = 1", "Read [Fon] F10 = 0", "Read [Fon] F11 = 1", "Read [Fon] F12 = 0"}) {
    expected.push_back(f9);
  }
  expected.push_back("Close");
  EXPECT_THAT(ini_.Log(), ElementsAreArray(expected));
  EXPECT_EQ(labelColourAtConnection_, 1);
  EXPECT_TRUE(f.LevelsLoaded());
  EXPECT_TRUE(messages_.Shown().empty());
  EXPECT_EQ(connections_.size(), 1u);
  // The window must keep the very object handed to it, not make a second one.
  EXPECT_EQ(f.Connection(), connections_[0].get());
  EXPECT_TRUE(f.Connection()->IsOpen());
}

TEST_F(Form1Test, CompleteFileRestoresEverythingAndWritesNothing) {
  const std::string file = CompleteFile(-40, 2000, kLevels, {"1", "0", "0", "1"});
  WriteIni(file);
  TForm1& f = Start();
  EXPECT_EQ(f.Left(), -40);  // restored as stored, also off the screen
  EXPECT_EQ(f.Top(), 2000);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(f.Sliders()[k]->Value(), (k + 1) * 10) << k;
  EXPECT_TRUE(f.bsSkinCheckRadioBox1.Checked());
  EXPECT_FALSE(f.bsSkinCheckRadioBox2.Checked());
  EXPECT_FALSE(f.bsSkinCheckRadioBox3.Checked());
  EXPECT_TRUE(f.bsSkinCheckRadioBox4.Checked());
  // Restoring sets twelve sliders and four boxes, each of which saves when changed later. During
  // the load these changes must not write, or a half-restored state would go into the file.
  EXPECT_TRUE(ini_.Writes().empty());
  EXPECT_EQ(ReadAll(path_), file);
  EXPECT_EQ(ini_.OpenObjects(), 0);

  ClearLog();
  // A single step from 30 to 31 rewrites all levels and flags within one Open and Close. The
  // position isn't part of this save.
  f.bsSkinSlider3.UserSetValue(31);
  std::vector<std::string> levels = kLevels;
  levels[2] = "31";
  EXPECT_THAT(ini_.Log(), ElementsAreArray([&] {
                std::vector<std::string> v = {"Open " + path_};
                for (auto& w : SavedLevels(levels, {"1", "0", "0", "1"})) v.push_back(w);
                v.push_back("Close");
                return v;
              }()));
}

TEST_F(Form1Test, StoredLevelsAreClampedAndTheClampedValueIsSaved) {
  std::vector<std::string> levels = kLevels;
  // Two values lie outside 0 to 300 and two exactly on its ends. The hex text is 1 * 256 + 2 * 16
  // + 12 = 300, so it needs no clamping.
  levels[0] = "500";
  levels[1] = "-5";
  levels[2] = "300";
  levels[3] = "0";
  levels[4] = "$12C";  // the form library's hex, 300
  WriteIni(CompleteFile(1, 2, levels, {"0", "0", "0", "0"}));
  TForm1& f = Start();
  EXPECT_EQ(f.bsSkinSlider1.Value(), 300);
  EXPECT_EQ(f.bsSkinSlider2.Value(), 0);
  EXPECT_EQ(f.bsSkinSlider3.Value(), 300);
  EXPECT_EQ(f.bsSkinSlider4.Value(), 0);
  EXPECT_EQ(f.bsSkinSlider5.Value(), 300);
  // Clamping alone doesn't touch the file. The stored 500 stays there until something else
  // triggers a save.
  EXPECT_TRUE(ini_.Writes().empty());

  ClearLog();
  f.bsSkinCheckRadioBox2.UserClick();
  levels[0] = "300";
  levels[1] = "0";
  levels[4] = "300";
  EXPECT_THAT(ini_.Writes(), ElementsAreArray(SavedLevels(levels, {"0", "1", "0", "0"})));
}

TEST_F(Form1Test, OnlyAFlagOfOneChecksItsBox) {
  // All four texts are valid integers, so the load completes. "01" converts to 1 and checks its
  // box, while 2 and -1 leave theirs unchecked.
  WriteIni(CompleteFile(1, 2, kLevels, {"2", "1", "-1", "01"}));
  TForm1& f = Start();
  EXPECT_FALSE(f.bsSkinCheckRadioBox1.Checked());
  EXPECT_TRUE(f.bsSkinCheckRadioBox2.Checked());
  EXPECT_FALSE(f.bsSkinCheckRadioBox3.Checked());
  EXPECT_TRUE(f.bsSkinCheckRadioBox4.Checked());
  EXPECT_TRUE(f.LevelsLoaded());
}

TEST_F(Form1Test, LetterInAFlagShowsTheErrorAndSetsNoBox) {
  WriteIni(CompleteFile(1, 2, kLevels, {"1", "1x", "1", "1"}));
  TForm1& f = Start();
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"'1x' is not a valid integer value.",
                                                          "LPTKivrel", MessageIcon::Error}));
  // F9 was read as 1 before F10 failed, and still its box is unchecked: flags are all read before
  // any is applied. The levels came earlier and have already reached their sliders.
  for (ui::SkinCheckBox* b : f.CheckBoxes()) EXPECT_FALSE(b->Checked());
  for (int k = 0; k < 12; ++k) EXPECT_EQ(f.Sliders()[k]->Value(), (k + 1) * 10);
  EXPECT_FALSE(f.LevelsLoaded());
  EXPECT_FALSE(ini_.Log().empty());
  EXPECT_EQ(ini_.Log().back(), "Close");  // released although the load failed
  EXPECT_EQ(ini_.OpenObjects(), 0);
  EXPECT_FALSE(std::count(ini_.Log().begin(), ini_.Log().end(), "Read [Fon] F11 = 1"));
}

TEST_F(Form1Test, MissingLevelStopsTheLoadAndNothingIsSavedUntilExit) {
  std::vector<std::string> levels(kLevels.begin(), kLevels.begin() + 4);
  std::string file = CompleteFile(5, 6, levels, {"1", "1", "1", "1"});
  for (int k = 6; k <= 12; ++k) file += "U" + std::to_string(k) + "=77\r\n";  // no U5
  WriteIni(file);
  TForm1& f = Start();
  // An absent key is read as an empty text, which can't be converted. That is why the message
  // quotes nothing between its marks.
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"'' is not a valid integer value.",
                                                          "LPTKivrel", MessageIcon::Error}));
  // Levels are applied one at a time as they are read, so the four before the failure stay and the
  // rest keep their initial 0.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.Sliders()[k]->Value(), (k + 1) * 10);
  for (int k = 4; k < 12; ++k) EXPECT_EQ(f.Sliders()[k]->Value(), 0);
  for (ui::SkinCheckBox* b : f.CheckBoxes()) EXPECT_FALSE(b->Checked());
  EXPECT_FALSE(f.LevelsLoaded());

  ClearLog();
  f.bsSkinSlider1.UserSetValue(250);
  f.bsSkinCheckRadioBox1.UserClick();
  // The file isn't even opened. Saving now would replace levels that were never loaded with the
  // zeros still on the sliders.
  EXPECT_TRUE(ini_.Log().empty());

  f.UserMoved(321, 123);
  Exit();
  // The position doesn't depend on the levels having loaded, so it is written at exit regardless.
  // No level or flag goes with it.
  EXPECT_THAT(ini_.Log(),
              ElementsAre("Open " + path_, "Write [Pos] Top=123", "Write [Pos] Left=321", "Close"));
}

TEST_F(Form1Test, ClickOnABoxSavesAllSixteenValues) {
  WriteIni(CompleteFile(1, 2, kLevels, {"0", "0", "0", "0"}));
  TForm1& f = Start();
  ClearLog();
  // A click toggles the box, so the second one below brings the file back to its starting content.
  f.bsSkinCheckRadioBox3.UserClick();
  EXPECT_THAT(ini_.Writes(), ElementsAreArray(SavedLevels(kLevels, {"0", "0", "1", "0"})));
  ClearLog();
  f.bsSkinCheckRadioBox3.UserClick();
  EXPECT_THAT(ini_.Writes(), ElementsAreArray(SavedLevels(kLevels, {"0", "0", "0", "0"})));
  // Setting a box from code to the state it has saves too: the skin's box always clicks.
  ClearLog();
  f.bsSkinCheckRadioBox1.SetChecked(false);
  EXPECT_EQ(ini_.Writes().size(), 16u);
  EXPECT_EQ(ReadAll(path_), CompleteFile(1, 2, kLevels, {"0", "0", "0", "0"}));
}

TEST_F(Form1Test, SliderSetToItsOwnValueSavesNothing) {
  WriteIni(CompleteFile(1, 2, kLevels, {"0", "0", "0", "0"}));
  TForm1& f = Start();
  ClearLog();
  f.bsSkinSlider7.UserSetValue(70);
  f.bsSkinSlider7.SetValue(70);
  // Of these four calls this is the only one that changes a value, from 10 to 300. The expected
  // log is therefore a single save of sixteen lines.
  f.bsSkinSlider1.UserSetValue(400);  // clamps to 300: a change
  f.bsSkinSlider1.UserSetValue(300);  // the same again: nothing
  std::vector<std::string> levels = kLevels;
  levels[0] = "300";
  EXPECT_THAT(ini_.Writes(), ElementsAreArray(SavedLevels(levels, {"0", "0", "0", "0"})));
}

TEST_F(Form1Test, FirstStartWithoutFileShowsTheErrorAndSavesOnlyThePosition) {
  TForm1& f = Start();
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"'' is not a valid integer value.",
                                                          "LPTKivrel", MessageIcon::Error}));
  EXPECT_FALSE(f.LevelsLoaded());
  EXPECT_EQ(ini_.OpenObjects(), 0);
  f.bsSkinSlider2.UserSetValue(100);
  // The slider moved, but after a failed load nothing is saved, so no file appears before the
  // exit.
  EXPECT_FALSE(fs::exists(path_));
  Exit();
  // The designed position, which the failed load left in place, becomes the stored one.
  EXPECT_EQ(ReadAll(path_), "[Pos]\r\nTop=113\r\nLeft=191\r\n");

  // The next start reads the position and fails at the first level.
  messages_.Clear();
  ClearLog();
  TForm1& again = Start();
  EXPECT_EQ(again.Left(), 191);
  // The position now loads, and the empty U1 ends the load at once. The file is closed after the
  // failure just as after a success.
  EXPECT_THAT(ini_.Log(), ElementsAre("connection", "Open " + path_, "Read [Pos] Left = 191",
                                      "Read [Pos] Top = 113", "Read [Uroven] U1 = ", "Close"));
  EXPECT_EQ(messages_.Shown().size(), 1u);
  EXPECT_FALSE(again.LevelsLoaded());
}

TEST_F(Form1Test, FailedWriteShowsTheErrorSkipsTheRestAndTheProgramGoesOn) {
  WriteIni(CompleteFile(1, 2, kLevels, {"0", "0", "0", "0"}));
  TForm1& f = Start();
  ClearLog();
  // Set after the start, so the load is unaffected. U1 and U2 still reach the file, and the write
  // of U3 is the first to fail.
  ini_.FailWritesFromKey = "U3";
  f.bsSkinSlider1.UserSetValue(5);
  EXPECT_THAT(ini_.Log(),
              ElementsAre("Open " + path_, "Write [Uroven] U1=5", "Write [Uroven] U2=20",
                          "Write [Uroven] U3=30 FAILED", "Close"));
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"Unable to write to " + path_ + ".",
                                                          "LPTKivrel", MessageIcon::Error}));
  // A failed save leaves the window in its loaded state with the new value on the slider, so a
  // later change will try to save again.
  EXPECT_TRUE(f.LevelsLoaded());
  EXPECT_EQ(f.bsSkinSlider1.Value(), 5);

  // The exit's save fails the same way, shown and survived.
  messages_.Clear();
  Exit();
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"Unable to write to " + path_ + ".",
                                                          "LPTKivrel", MessageIcon::Error}));
}

TEST_F(Form1Test, PositionIsSavedInAFolderThatDoesNotExistAsAnError) {
  // Changed before Start(), because Services() takes the path from this member. The start itself
  // reports an error for the absent file, and that message is cleared so that only the one from
  // the exit remains.
  path_ = (dir_ / "Plugins" / "Setup.ini").string();
  Start();
  messages_.Clear();
  Exit();
  EXPECT_THAT(messages_.Shown(), ElementsAre(ShownMessage{"Unable to write to " + path_ + ".",
                                                          "LPTKivrel", MessageIcon::Error}));
  EXPECT_FALSE(fs::exists(dir_ / "Plugins"));
}

TEST_F(Form1Test, TheWindowNeverDestroysItsConnection) {
  WriteIni(CompleteFile(1, 2, kLevels, {"0", "0", "0", "0"}));
  Start();
  // Drops the calls of the start, so an entry found after Exit() could only come from the window's
  // end.
  lpt_.ClearCalls();
  Exit();
  ASSERT_EQ(connections_.size(), 1u);
  EXPECT_TRUE(lpt_.Calls().empty());  // no CloseHandle: the device stays open
  // The handle is still open because the fixture holds the connection. It is closed when
  // connections_ is destroyed, after the test body.
  EXPECT_EQ(lpt_.OpenDeviceHandles(), 1);
}

}  // namespace
}  // namespace companion
