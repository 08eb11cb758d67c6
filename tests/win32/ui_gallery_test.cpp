// A gallery form with every control kind, as real windows under Wine, driven by the messages a
// user's input produces; the model's events must fire by its rules.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/win32/backend.h"
#include "fakes/recording_message_box.h"
#include "wine_support.h"

namespace {

using ui::win32::WindowOf;

using RecordingBoxes = platform::fake::RecordingMessageBox;

// Handlers write a short line to the log for each event, and the tests compare those lines. Some
// controls, such as the vertical track bar, have no handler and are there to be laid out and seen.
class Gallery : public ui::Form {
 public:
  explicit Gallery(ui::Application& app) : ui::Form(app) {
    SetCaption("Галерея элементов");
    SetBorderStyle(ui::bsSingle);
    SetBorderIcons(ui::biSystemMenu | ui::biMinimize);
    SetClientSize(600, 420);
    SetLeft(20);
    SetTop(20);

    Track.SetBounds(10, 10, 150, 30);
    Track.SetRange(0, 20);
    Track.OnChange = [this](ui::Object&) {
      log.push_back("track " + std::to_string(Track.Position()));
    };

    Effects.SetBounds(10, 50, 240, 36);
    // Items run down a column before the next one starts. With room for two rows, items 0 and 1
    // stand on the left and 2 and 3 on the right.
    Effects.SetColumns(2);
    Effects.SetBorderStyle(ui::bsNone);
    Effects.SetItems({"Уровень", "ЦМУ", "Бегущие огни", "Инвертирование"});
    Effects.OnClickCheck = [this](ui::Object&) { log.push_back("check"); };

    Group.SetBounds(10, 95, 240, 110);
    Group.SetCaption("Автонастройка");
    Radio.SetBounds(5, 15, 110, 85);
    Radio.SetCaption("Режим");
    Radio.SetItems({"Нет", "Уровень", "Спектр"});
    Radio.OnClick = [this](ui::Object&) {
      log.push_back("radio " + std::to_string(Radio.ItemIndex()));
    };
    Period.SetBounds(125, 20, 50, 20);
    // The user cannot type here, so the text changes through the up-down tied to it below.
    Period.SetReadOnly(true);
    Period.SetText("100");
    Period.OnChange = [this](ui::Object&) { log.push_back("edit " + Period.Text()); };
    Spin.SetBounds(175, 20, 16, 20);
    Spin.SetMin(100);
    Spin.SetMax(10000);
    Spin.SetIncrement(100);
    // Without this a value of 1100 could be written with a separator between the thousands.
    Spin.SetThousands(false);
    Spin.SetPosition(100);
    // Tied last, when the range and position are set and the edit's 100 already agrees with the
    // position.
    Spin.SetAssociate(&Period);
    Keep.SetBounds(125, 50, 110, 20);
    Keep.SetCaption("Сохранять");
    Keep.OnClick = [this](ui::Object&) { log.push_back(Keep.Checked() ? "keep on" : "keep off"); };

    Pages.SetBounds(260, 10, 330, 200);
    Level.SetCaption("Уровень");
    Cmu.SetCaption("ЦМУ");
    // The second sheet starts active, which leaves the first one for the tab test to pick.
    Pages.SetActivePage(&Cmu);
    Pages.OnChange = [this](ui::Object&) {
      log.push_back("page " + std::to_string(Pages.ActivePageIndex()));
    };
    Band.SetBounds(10, 10, 60, 21);
    Band.SetStyle(ui::csDropDownList);
    Band.SetItems({"1", "2", "3", "4", "5", "6", "7", "8"});
    Band.SetItemIndex(0);
    Band.OnChange = [this](ui::Object&) {
      log.push_back("combo " + std::to_string(Band.ItemIndex()));
    };
    // A column is 29 pixels plus a 1 pixel line, so column n starts at n * 30. Eight of them and
    // one closing pixel make 241, and the grid needs no scrolling.
    Grid.SetBounds(10, 50, 8 * 30 + 1, 22);
    Grid.SetColCount(8);
    Grid.SetRowCount(1);
    Grid.SetDefaultColWidth(29);
    Grid.SetDefaultRowHeight(20);
    Grid.SetBorderStyle(ui::bsNone);
    Grid.SetScrollBars(ui::ssNone);
    for (int c = 0; c < 8; ++c) Grid.SetCell(c, 0, std::to_string(c + 1));
    Grid.OnClick = [this](ui::Object&) { log.push_back("grid " + std::to_string(Grid.Col())); };
    From.SetBounds(10, 90, 30, 16);
    // Keeps the label at its full 30 by 16 box; fitted to the single character it would be a
    // smaller target for clicks.
    From.SetAutoSize(false);
    From.SetAlignment(ui::taCenter);
    From.SetCaption("0");
    From.SetCursor(ui::crHandPoint);
    From.OnClick = [this](ui::Object&) { log.push_back("label"); };
    Sens.SetBounds(100, 10, 30, 150);
    Sens.SetOrientation(ui::trVertical);
    Sens.SetRange(0, 100);

    Bottom.SetBounds(0, 220, 600, 200);
    Bottom.SetBevelOuter(ui::bvNone);
    Line.SetBounds(0, 0, 600, 2);
    Line.SetShape(ui::bsTopLine);
    Settings.SetBounds(5, 10, 94, 22);
    Settings.SetFlat(true);
    Settings.SetCaption("Настройки");
    Settings.OnClick = [this](ui::Object&) { log.push_back("speed"); };
    Ok.SetBounds(110, 10, 75, 25);
    Ok.SetCaption("OK");
    Ok.OnClick = [this](ui::Object&) { log.push_back("button"); };
    Lamps.SetBounds(200, 10, 272, 26);
    // An image has nothing to show until something is drawn, so its whole 272 by 26 area is filled
    // with black first.
    Lamps.Canvas().Brush.Colour = ui::clBlack;
    Lamps.Canvas().FillRect(ui::Rect{0, 0, 272, 26});

    Skin.SetBounds(5, 50, 170, 120);
    Skin.SetColour(ui::clSkyBlue);
    SkinPanel.SetBounds(5, 5, 100, 70);
    Slider.SetBounds(10, 4, 20, 60);
    // The slider is 60 pixels high for 300 values, so a mouse press cannot reach each value; the
    // arrow keys move by one.
    Slider.SetMaxValue(300);
    Slider.OnChange = [this](ui::Object&) {
      log.push_back("slider " + std::to_string(Slider.Value()));
    };
    Background.SetBounds(120, 10, 17, 20);
    Background.OnClick = [this](ui::Object&) {
      log.push_back(Background.Checked() ? "skin on" : "skin off");
    };
    Caption.SetBounds(5, 90, 150, 12);
    Caption.SetCaption("Использовать как фон -");
    Caption.SetFontName("Arial");
    Caption.SetFontHeight(9);
    Caption.SetFontColour(ui::Rgb(225, 104, 20));

    // Presses on the form's own surface come here. The shift state tells the left button from the
    // others in the log.
    OnMouseDown = [this](ui::Object&, ui::MouseButton, ui::ShiftState shift, int x, int y) {
      log.push_back("down " + std::to_string(x) + "," + std::to_string(y) +
                    (shift & ui::ssLeft ? " left" : ""));
    };
    OnMouseMove = [this](ui::Object&, ui::ShiftState, int x, int y) {
      log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
  }

  // Members are built in this order and take their parent's address, so each parent stands above
  // its children. The order of the two sheets also gives their page indexes: Level is 0 and Cmu is
  // 1.
  std::vector<std::string> log;
  ui::TrackBar Track{this};
  ui::CheckListBox Effects{this};
  ui::GroupBox Group{this};
  ui::RadioGroup Radio{&Group};
  ui::Edit Period{&Group};
  ui::UpDown Spin{&Group};
  ui::CheckBox Keep{&Group};
  ui::PageControl Pages{this};
  ui::TabSheet Level{&Pages};
  ui::TabSheet Cmu{&Pages};
  ui::ComboBox Band{&Cmu};
  ui::StringGrid Grid{&Cmu};
  ui::Label From{&Cmu};
  ui::TrackBar Sens{&Level};
  ui::Panel Bottom{this};
  ui::Bevel Line{&Bottom};
  ui::SpeedButton Settings{&Bottom};
  ui::Button Ok{&Bottom};
  ui::Image Lamps{&Bottom};
  ui::Panel Skin{&Bottom};
  ui::SkinPanel SkinPanel{&Skin};
  ui::SkinSlider Slider{&SkinPanel};
  ui::SkinCheckBox Background{&Skin};
  ui::SkinLabel Caption{&Skin};
};

// Keeps the form shown for the whole test. Input is sent to the windows as messages, and the
// form's log is then compared with the expected lines. The application stands last among its parts
// because it uses the backend and the message boxes.
class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = &app.CreateForm<Gallery>();
    form->Show();
    wine_support::PumpMessages(200);
    // Building and showing the form may log events of their own, so each test starts from an empty
    // log.
    form->log.clear();
  }
  HWND Win(const ui::Control& c) { return WindowOf(c); }
  // Sends the press and release straight to one window, in its client coordinates. Both are
  // handled before this returns, so no pumping is needed, and the real pointer stays where it is.
  void Click(HWND w, int x, int y) {
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Reading also empties the log, so each check sees just what happened since the one before. An
  // unwanted event therefore fails the next comparison instead of going unnoticed.
  std::vector<std::string> Log() {
    auto l = form->log;
    form->log.clear();
    return l;
  }
  using Lines = std::vector<std::string>;

  ui::win32::Win32Backend backend;
  RecordingBoxes boxes;
  ui::Application app{boxes, &backend};
  Gallery* form = nullptr;
};

TEST_F(GalleryTest, EveryControlHasAWindowInsideItsParent) {
  for (ui::Control* c : std::vector<ui::Control*>{
           &form->Track, &form->Effects, &form->Radio, &form->Period, &form->Spin, &form->Pages,
           &form->Cmu, &form->Band, &form->Grid, &form->From, &form->Bottom, &form->Line,
           &form->Settings, &form->Ok, &form->Lamps, &form->SkinPanel, &form->Slider,
           &form->Background, &form->Caption}) {
    HWND w = Win(*c);
    ASSERT_NE(w, nullptr);
    // The window tree has to mirror the model's: a label on a sheet is a child of that sheet's
    // window, not of the form's.
    EXPECT_EQ(GetParent(w), Win(*c->Parent()));
  }
  RECT r;
  GetClientRect(Win(*form), &r);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 420);
}

TEST_F(GalleryTest, TrackBarMovedByTheUserFiresOnChangeOnlyWhenThePositionChanges) {
  HWND bar = Win(form->Track);
  struct Step {
    int pos;
    Lines expected;
  };
  // The second 7 leaves the position as it was and must log nothing.
  const Step steps[] = {{7, {"track 7"}}, {7, {}}, {20, {"track 20"}}, {0, {"track 0"}}};
  for (const Step& s : steps) {
    // Moving the thumb by message does not notify anyone, so the scroll message a drag would cause
    // is sent to the parent by hand, with the position in the high word.
    SendMessageW(bar, TBM_SETPOS, TRUE, s.pos);
    SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, s.pos),
                 reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Log(), s.expected) << s.pos;
    EXPECT_EQ(form->Track.Position(), s.pos);
  }
  // Keyboard input goes through the control's own notification.
  SetFocus(bar);
  // The last step left the bar at 0, so one key press gives 1.
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Log(), Lines{"track 1"});
  // From code: the window follows.
  form->Track.SetPosition(15);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 15);
}

TEST_F(GalleryTest, CheckListTogglesOnlyOnTheCheckMark) {
  HWND list = Win(form->Effects);
  RECT item;
  ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)), LB_ERR);
  // "Бегущие огни" is the first item of the second column.
  EXPECT_GT(item.left, 50);
  // Six pixels into the item falls on the check mark, and sixty on its text. The middle of the
  // item's height keeps both clicks inside the row.
  Click(list, item.left + 6, (item.top + item.bottom) / 2);
  EXPECT_EQ(Log(), Lines{"check"});
  EXPECT_TRUE(form->Effects.Checked(2));
  Click(list, item.left + 60, (item.top + item.bottom) / 2);
  EXPECT_EQ(Log(), Lines{});
  EXPECT_TRUE(form->Effects.Checked(2));
  Click(list, item.left + 6, (item.top + item.bottom) / 2);
  EXPECT_FALSE(form->Effects.Checked(2));
  EXPECT_EQ(Log(), Lines{"check"});
  // From code: silent.
  form->Effects.SetChecked(0, true);
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(GalleryTest, ComboPickFiresOnChangeAndCodeIsSilent) {
  HWND combo = Win(form->Band);
  for (int index : {3, 3, 7}) {
    // Setting the selection by message sends no CBN_SELCHANGE, so the test sends the parent the
    // notification a pick would cause.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    // The repeated 3 is expected to fire again: here a pick counts even when it lands on the same
    // item, unlike the track bar.
    EXPECT_EQ(Log(), Lines{"combo " + std::to_string(index)});
    EXPECT_EQ(form->Band.ItemIndex(), index);
  }
  form->Band.SetItemIndex(1);
  EXPECT_EQ(Log(), Lines{});
  // The native list is asked too, since a change made in code must reach the window as well as the
  // model.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  wchar_t text[8] = {};
  SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"2");
}

TEST_F(GalleryTest, GridClicksAndArrowKeysMoveTheCurrentCellAndFireClick) {
  HWND grid = Win(form->Grid);
  struct Step {
    const char* what;
    UINT msg;
    WPARAM wp;
    int x;
    Lines expected;
    int col;
  };
  // A click fires even on the current cell, while a key fires only if the cell moves. Column 3 is
  // hit at x 100, since 3 * 30 + 10 lies in 90 to 119; Right at column 7 and Left at column 0 have
  // nowhere to go and log nothing.
  const Step steps[] = {
      {"click col 3", WM_LBUTTONDOWN, MK_LBUTTON, 3 * 30 + 10, {"grid 3"}, 3},
      {"click the current cell again", WM_LBUTTONDOWN, MK_LBUTTON, 3 * 30 + 10, {"grid 3"}, 3},
      {"right", WM_KEYDOWN, VK_RIGHT, 0, {"grid 4"}, 4},
      {"end", WM_KEYDOWN, VK_END, 0, {"grid 7"}, 7},
      {"right at the last column", WM_KEYDOWN, VK_RIGHT, 0, {}, 7},
      {"click col 0", WM_LBUTTONDOWN, MK_LBUTTON, 5, {"grid 0"}, 0},
      {"left at the first column", WM_KEYDOWN, VK_LEFT, 0, {}, 0},
      {"up in a one-row grid", WM_KEYDOWN, VK_UP, 0, {}, 0},
  };
  for (const Step& s : steps) {
    // For a key the parameter holds the repeat count; for a click it holds the point, with y 10
    // halfway down the single row.
    LPARAM lp = s.msg == WM_KEYDOWN ? 1 : MAKELPARAM(s.x, 10);
    SendMessageW(grid, s.msg, s.wp, lp);
    if (s.msg == WM_LBUTTONDOWN) SendMessageW(grid, WM_LBUTTONUP, 0, lp);
    EXPECT_EQ(Log(), s.expected) << s.what;
    EXPECT_EQ(form->Grid.Col(), s.col) << s.what;
  }
  // The keys were sent straight to the grid and did not need the focus, so it is there because the
  // clicks gave it.
  EXPECT_EQ(GetFocus(), grid);
}

TEST_F(GalleryTest, FormMouseDownTakesTheCaptureAndMovesFollowItOutside) {
  HWND w = Win(*form);
  // The point 255,214 is bare form: the group ends at x 250, the pages start at 260 and end at y
  // 210, and the bottom panel starts at 220.
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(255, 214));
  EXPECT_EQ(Log(), Lines{"down 255,214 left"});
  EXPECT_TRUE(form->MouseCaptured());
  EXPECT_EQ(GetCapture(), w);
  // Outside the window, and over a child: with the capture the form still gets them.
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, 30));
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(Log(), (Lines{"move -5,30", "move 20,20"}));
  SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_FALSE(form->MouseCaptured());
  EXPECT_EQ(GetCapture(), nullptr);
  // Without the capture, moves over children are theirs.
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(255, 214));
  EXPECT_EQ(Log(), Lines{"move 255,214"});
  // A right press reports but does not capture.
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(255, 214));
  EXPECT_EQ(Log(), Lines{"down 255,214"});
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GalleryTest, CaptureTakenAwayByTheSystemIsDropped) {
  HWND w = Win(*form);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(255, 214));
  ASSERT_TRUE(form->MouseCaptured());
  // When another window takes the capture, the system tells the one that loses it, and the model
  // must clear its own flag then; no button release comes to do it.
  SetCapture(Win(form->Grid));
  EXPECT_FALSE(form->MouseCaptured());
  // The grid was given the capture by the test, so the test lets it go again.
  ReleaseCapture();
}

TEST_F(GalleryTest, ButtonsCheckBoxesRadioItemsLabelsAndSkinnedControlsAnswerClicks) {
  // BM_CLICK makes a native button act out a press and release and notify its parent, so the event
  // takes the same path as a user's click.
  SendMessageW(Win(form->Ok), BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), Lines{"button"});

  SendMessageW(Win(form->Keep), BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), Lines{"keep on"});
  EXPECT_EQ(SendMessageW(Win(form->Keep), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(Win(form->Keep), BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), Lines{"keep off"});
  EXPECT_EQ(SendMessageW(Win(form->Keep), BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // The radio group's items are separate buttons inside its window, found here by their text.
  HWND spectrum = FindWindowExW(Win(form->Radio), nullptr, L"Button", L"Спектр");
  ASSERT_NE(spectrum, nullptr);
  SendMessageW(spectrum, BM_CLICK, 0, 0);
  EXPECT_EQ(Log(), Lines{"radio 2"});
  EXPECT_EQ(SendMessageW(spectrum, BM_GETCHECK, 0, 0), BST_CHECKED);
  // From code: fires as a click does, and the buttons follow.
  form->Radio.SetItemIndex(0);
  EXPECT_EQ(Log(), Lines{"radio 0"});
  EXPECT_EQ(SendMessageW(spectrum, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  Click(Win(form->From), 5, 5);
  EXPECT_EQ(Log(), Lines{"label"});
  Click(Win(form->Settings), 10, 10);
  EXPECT_EQ(Log(), Lines{"speed"});

  // The skinned slider has its maximum at the top.
  HWND slider = Win(form->Slider);
  // The top row of the slider's 60 gives the maximum of 300, and the last row, 59, gives 0.
  // Between them, the Down key takes one off and gives 299.
  SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 0));
  SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(10, 0));
  EXPECT_EQ(Log(), Lines{"slider 300"});
  SendMessageW(slider, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Log(), Lines{"slider 299"});
  SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 59));
  SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(10, 59));
  EXPECT_EQ(Log(), Lines{"slider 0"});

  // The box is 17 by 20, so 8,10 is its middle.
  Click(Win(form->Background), 8, 10);
  EXPECT_EQ(Log(), Lines{"skin on"});
  Click(Win(form->Background), 8, 10);
  EXPECT_EQ(Log(), Lines{"skin off"});
}

TEST_F(GalleryTest, UpDownPressesStepTheReadOnlyEditWithoutSeparators) {
  HWND spin = Win(form->Spin);
  RECT r;
  GetClientRect(spin, &r);
  // The upper half: next.
  for (int i = 0; i < 10; ++i) Click(spin, r.right / 2, 2);
  wine_support::PumpMessages(50);
  EXPECT_EQ(form->Spin.Position(), 1100);
  EXPECT_EQ(form->Period.Text(), "1100");
  wchar_t text[16] = {};
  // The window's own text is read as well, because the model's copy could be right while the edit
  // shows something else.
  GetWindowTextW(Win(form->Period), text, 16);
  EXPECT_STREQ(text, L"1100");
  // Two pixels above the bottom edge is the lower half, which steps back: 1100 becomes 1000.
  Click(spin, r.right / 2, r.bottom - 2);
  wine_support::PumpMessages(50);
  EXPECT_EQ(form->Period.Text(), "1000");
  // Typing into a read-only edit changes nothing.
  SendMessageW(Win(form->Period), WM_CHAR, L'5', 0);
  EXPECT_EQ(form->Period.Text(), "1000");
}

TEST_F(GalleryTest, TabPickShowsItsSheetAndFiresOnChange) {
  HWND tabs = Win(form->Pages);
  EXPECT_TRUE(IsWindowVisible(Win(form->Cmu)));
  EXPECT_FALSE(IsWindowVisible(Win(form->Level)));
  // Choosing a tab by message gives no notification, so TCN_SELCHANGE is built by hand and sent to
  // the parent, as the control would do for a click.
  SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  NMHDR hdr{tabs, UINT_PTR(GetDlgCtrlID(tabs)), UINT(TCN_SELCHANGE)};
  SendMessageW(GetParent(tabs), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(Log(), Lines{"page 0"});
  EXPECT_TRUE(IsWindowVisible(Win(form->Level)));
  EXPECT_FALSE(IsWindowVisible(Win(form->Cmu)));
  // The sheets fill the tab control's display area.
  RECT display{0, 0, form->Pages.Width(), form->Pages.Height()};
  // With FALSE the message turns the control's whole rectangle into the area left for a sheet,
  // below the tabs and inside the border.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  RECT sheet;
  GetWindowRect(Win(form->Level), &sheet);
  // The sheet's rectangle is in screen coordinates. It is mapped into the tab control's as two
  // points, its corners, so that both rectangles count from the same origin.
  MapWindowPoints(nullptr, tabs, reinterpret_cast<POINT*>(&sheet), 2);
  EXPECT_EQ(sheet.left, display.left);
  EXPECT_EQ(sheet.top, display.top);
  EXPECT_EQ(sheet.right, display.right);
  EXPECT_EQ(sheet.bottom, display.bottom);
}

TEST_F(GalleryTest, TitleBarCloseHidesTheFormByDefault) {
  bool asked = false;
  // The handler notes the call and leaves the action alone, so the default decides. The form is
  // hidden and its window lives on.
  form->OnClose = [&](ui::Object&, ui::CloseAction&) { asked = true; };
  SendMessageW(Win(*form), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(Win(*form)));
  EXPECT_TRUE(IsWindow(Win(*form)));
}

// The captions are set as narrow strings and read back as UTF-16, from a title, a button, a list
// item and a tab, since each kind of window receives its text in its own way.
TEST_F(GalleryTest, RussianTextsReachTheWindowsAsTheyStand) {
  wchar_t text[64] = {};
  GetWindowTextW(Win(*form), text, 64);
  EXPECT_STREQ(text, L"Галерея элементов");
  GetWindowTextW(Win(form->Keep), text, 64);
  EXPECT_STREQ(text, L"Сохранять");
  // LB_GETTEXT is not told the size of the buffer, so the buffer has to be big enough for the
  // item: 14 letters and the closing null fit easily in 64.
  SendMessageW(Win(form->Effects), LB_GETTEXT, 3, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"Инвертирование");
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(Win(form->Pages), TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, L"ЦМУ");
}

TEST_F(GalleryTest, ScreenshotForPeople) {
  // Puts the controls into states worth looking at. The test itself checks that the picture was
  // saved; how it looks is left to people.
  form->Effects.SetChecked(1, true);
  form->Radio.SetItemIndex(1);
  form->Slider.SetValue(200);
  form->Background.SetChecked(true);
  for (int i = 0; i < 8; ++i) {
    ui::Canvas& c = form->Lamps.Canvas();
    c.Pen.Colour = c.Brush.Colour = i % 2 ? ui::clYellow : ui::Colour(0x400040);
    // Circles 19 pixels wide start every 33 pixels. The last one begins at 4 + 7 * 33 = 235 and
    // ends at 254, inside the 272 pixel image.
    c.Ellipse(4 + i * 33, 4, 4 + i * 33 + 19, 23);
  }
  SetForegroundWindow(Win(*form));
  // Gives the windows time to paint before the display is read.
  wine_support::PumpMessages(400);
  EXPECT_FALSE(wine_support::SaveScreenshot("ui_gallery").empty());
}

}  // namespace

namespace {

// Real input through the window system: the pointer and the keyboard of the virtual display.
void MouseTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute input counts 0 to 65535 across the screen and not in pixels. On a screen 1024 wide,
  // 1023 becomes 65535 and 512 becomes 32799. The multiplication comes first so that the division
  // does not lose the fraction, and it fits an int for positions up to 32768.
  in.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
  // SendInput just queues the input, so messages are pumped until the windows have had time to act
  // on it.
  wine_support::PumpMessages(60);
}
// Presses or releases at the pointer's present place, so MouseTo has to come first. One call sends
// one change: a click takes a call for down and another for up.
void Button(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  SendInput(1, &in, sizeof in);
  wine_support::PumpMessages(60);
}
POINT ScreenOf(HWND w, int x, int y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

TEST_F(GalleryTest, RealMouseInputDragsTheTrackBarAndClicksTheCheckBox) {
  SetForegroundWindow(Win(*form));
  wine_support::PumpMessages(200);
  HWND bar = Win(form->Track);
  RECT thumb{};
  // The bar is asked where its thumb and channel are, so the drag does not depend on the sizes the
  // system draws them with. Both rectangles are in the bar's client coordinates.
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  RECT channel{};
  SendMessageW(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  POINT from = ScreenOf(bar, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  POINT to = ScreenOf(bar, channel.right - 1, (thumb.top + thumb.bottom) / 2);
  MouseTo(from.x, from.y);
  Button(MOUSEEVENTF_LEFTDOWN);
  MouseTo((from.x + to.x) / 2, to.y);
  // Goes 20 pixels past the end of the channel while the button is down: the bar must keep
  // following and stop at its maximum of 20.
  MouseTo(to.x + 20, to.y);
  Button(MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(form->Track.Position(), 20);
  // The thumb passed through positions on the way; the last change is the end of the bar. (The
  // form sees the pointer again once the bar lets it go.)
  Lines changes;
  // Moves over the form are logged too, so just the track bar's lines are kept.
  for (const std::string& line : Log())
    if (line.rfind("track", 0) == 0) changes.push_back(line);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "track 20");

  HWND keep = Win(form->Keep);
  POINT box = ScreenOf(keep, 6, 10);
  MouseTo(box.x, box.y);
  Button(MOUSEEVENTF_LEFTDOWN);
  Button(MOUSEEVENTF_LEFTUP);
  // The pointer jumps straight onto the check box without crossing the form, so no move lines
  // stand beside the click.
  EXPECT_EQ(Log(), Lines{"keep on"});
  EXPECT_TRUE(form->Keep.Checked());

  // A press on the form's own surface, then a move outside it: the capture follows.
  HWND w = Win(*form);
  POINT free = ScreenOf(w, 255, 214);
  MouseTo(free.x, free.y);
  Button(MOUSEEVENTF_LEFTDOWN);
  EXPECT_EQ(GetCapture(), w);
  // The client area is 600 wide, so x 620 lies beyond the form's right edge, where it gets no
  // moves unless it holds the capture.
  POINT outside = ScreenOf(w, 620, 214);
  MouseTo(outside.x, outside.y);
  Button(MOUSEEVENTF_LEFTUP);
  const Lines mouse = Log();
  // A move to the point is logged before the press, so the press is searched for and not expected
  // first. The release logs nothing, which leaves the outside move as the last line.
  auto down = std::find(mouse.begin(), mouse.end(), "down 255,214 left");
  ASSERT_NE(down, mouse.end());
  EXPECT_EQ(mouse.back(), "move 620,214");
  EXPECT_EQ(GetCapture(), nullptr);
}

// Every clickable control we draw takes a click as a button does: a left press and a left
// release, both inside it. A release that ends a press begun elsewhere, a press that ends
// outside, and the right button are no click.
TEST_F(GalleryTest, RealMouseInputClicksDrawnControlsOnlyOnALeftPressAndReleaseInside) {
  // The gallery gives the picture no click handler, so the test adds one to have something to
  // count.
  form->Lamps.OnClick = [this](ui::Object&) { form->log.push_back("picture"); };
  SetForegroundWindow(Win(*form));
  wine_support::PumpMessages(200);
  struct Target {
    const char* name;
    ui::Control* control;
    // Matching the start is enough and lets "skin" stand for both "skin on" and "skin off", which
    // take turns as the box is toggled.
    const char* click;  // what the log says for a click (its start)
  };
  const Target targets[] = {
      {"picture", &form->Lamps, "picture"},
      {"label", &form->From, "label"},
      {"speed button", &form->Settings, "speed"},
      {"skinned check box", &form->Background, "skin"},
  };
  enum Where { In, Out };
  // A flag of 0 moves the pointer without touching a button, which is how the last gesture leaves
  // the control and comes back.
  struct Step {
    Where at;
    DWORD flag;
  };
  struct Gesture {
    const char* what;
    std::vector<Step> steps;
    int clicks;
  };
  // A click needs both ends inside; what the pointer does between them does not count. Each
  // gesture ends with its button released, so the next one starts with none held down.
  const Gesture gestures[] = {
      {"left press and release inside", {{In, MOUSEEVENTF_LEFTDOWN}, {In, MOUSEEVENTF_LEFTUP}}, 1},
      {"right press and release inside",
       {{In, MOUSEEVENTF_RIGHTDOWN}, {In, MOUSEEVENTF_RIGHTUP}},
       0},
      {"press beside it, release inside",
       {{Out, MOUSEEVENTF_LEFTDOWN}, {In, MOUSEEVENTF_LEFTUP}},
       0},
      {"press inside, release beside it",
       {{In, MOUSEEVENTF_LEFTDOWN}, {Out, MOUSEEVENTF_LEFTUP}},
       0},
      {"press inside, out and back in, release inside",
       {{In, MOUSEEVENTF_LEFTDOWN}, {Out, 0}, {In, MOUSEEVENTF_LEFTUP}},
       1},
  };
  for (const Target& t : targets) {
    HWND w = Win(*t.control);
    ASSERT_NE(w, nullptr) << t.name;
    RECT r;
    GetClientRect(w, &r);
    // Beside it: a few pixels right of it, on its parent's own surface, which takes no capture.
    const POINT in = ScreenOf(w, r.right / 2, r.bottom / 2);
    // Three pixels beyond the edge is still free of neighbours: for the speed button it is x 102
    // on the panel, and the next button starts at 110.
    const POINT out = ScreenOf(w, r.right + 3, r.bottom / 2);
    for (const Gesture& g : gestures) {
      // Throws away lines left from before, so that the count belongs to this gesture alone.
      Log();
      for (const Step& step : g.steps) {
        const POINT p = step.at == In ? in : out;
        MouseTo(p.x, p.y);
        if (step.flag) Button(step.flag);
      }
      int clicks = 0;
      // Moves may add lines of their own, so the target's lines are counted and the whole log is
      // not compared.
      for (const std::string& line : Log())
        if (line.rfind(t.click, 0) == 0) ++clicks;
      EXPECT_EQ(clicks, g.clicks) << t.name << ": " << g.what;
      // The capture must be gone however the gesture ended, a release outside included, or later
      // input would still go to this control.
      EXPECT_EQ(GetCapture(), nullptr) << t.name << ": " << g.what;
    }
  }
}

}  // namespace
