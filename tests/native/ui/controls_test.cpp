// The event rules of the controls: which changes raise events from code and from the user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "ui/ui.h"

namespace {

// Stands in for the real message box service. ADD_FAILURE marks the test as failed without ending
// it, so the remaining checks still run and report.
class NoBoxes : public platform::MessageBoxService {
 public:
  void Show(std::string_view text, std::string_view, platform::MessageIcon) override {
    ADD_FAILURE() << "unexpected message box: " << text;
  }
};

// Members are constructed in the order they are declared, and each takes its parent as argument. A
// parent must therefore stand before its children: Panel1 before TrackBar1, PageControl1 before
// its sheets, TabSheet2 before Label1.
struct Gallery : ui::Form {
  explicit Gallery(ui::Application& app) : ui::Form(app) {}
  ui::Panel Panel1{this};
  ui::TrackBar TrackBar1{&Panel1};
  ui::CheckBox CheckBox1{this};
  ui::RadioGroup RadioGroup1{this};
  ui::ComboBox ComboBox1{this};
  ui::CheckListBox CheckListBox1{this};
  ui::StringGrid StringGrid1{this};
  ui::Edit Edit1{this};
  ui::UpDown UpDown1{this};
  ui::PageControl PageControl1{this};
  ui::TabSheet TabSheet1{&PageControl1};
  ui::TabSheet TabSheet2{&PageControl1};
  ui::Label Label1{&TabSheet2};
  ui::Button Button1{this};
  ui::SkinSlider Slider1{this};
  ui::SkinCheckBox SkinCheck1{this};
  ui::Image Image1{this};
};

// GoogleTest builds a new fixture for each test, so the controls start fresh and events starts
// empty. boxes is declared before app because app is constructed from it, and app before form
// because form refers to what CreateForm returns.
struct ControlsFixture : ::testing::Test {
  NoBoxes boxes;
  ui::Application app{boxes};
  Gallery& form = app.CreateForm<Gallery>();
  std::vector<std::string> events;
  // The name is captured by value, since the argument is usually a temporary that is gone by the
  // time the event fires. The fixture is captured by pointer, so the handler is usable just while
  // the fixture lives.
  ui::NotifyEvent Record(const std::string& name) {
    return [this, name](ui::Object&) { events.push_back(name); };
  }
};

// --- Track bar

struct TrackCase {
  const char* name;
  int min, max, start;
  // Chooses the route: true goes through UserSetPosition, false through SetPosition.
  bool user;
  int set;
  int expectPosition;
  int expectEvents;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from ControlsFixture.
class UiTrackBar : public ControlsFixture, public ::testing::WithParamInterface<TrackCase> {};

// Range and start position are set before OnChange is attached, so the count covers just the one
// move under test.
TEST_P(UiTrackBar, ClampsAndChangesOnlyOnChange) {
  const TrackCase& k = GetParam();
  ui::TrackBar& t = form.TrackBar1;
  t.SetRange(k.min, k.max);
  t.SetPosition(k.start);
  int changes = 0;
  t.OnChange = [&](ui::Object& sender) {
    EXPECT_EQ(&sender, &t);
    EXPECT_EQ(t.Position(), k.expectPosition);  // the new position is in place when it fires
    ++changes;
  };
  if (k.user)
    t.UserSetPosition(k.set);
  else
    t.SetPosition(k.set);
  EXPECT_EQ(t.Position(), k.expectPosition);
  EXPECT_EQ(changes, k.expectEvents);
}

// What counts is the position after clamping, not the value asked for. In 0..19, a request for 40
// from 3 lands on 19 and fires once; the same request from 19 lands on 19 again and fires nothing.
// The last argument turns each case's name into the test's name, so names must be unique within
// the suite and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiTrackBar,
    ::testing::Values(TrackCase{"codeMoves", 0, 500, 500, false, 250, 250, 1},
                      TrackCase{"codeSame", 0, 500, 500, false, 500, 500, 0},
                      TrackCase{"codeAboveClampsToMax", 0, 19, 3, false, 40, 19, 1},
                      TrackCase{"codeAboveWhileAtMax", 0, 19, 19, false, 40, 19, 0},
                      TrackCase{"codeBelowClampsToMin", 1, 30, 5, false, 0, 1, 1},
                      TrackCase{"codeBelowWhileAtMin", 1, 30, 1, false, 0, 1, 0},
                      TrackCase{"userMoves", 0, 100, 100, true, 37, 37, 1},
                      TrackCase{"userSame", 0, 100, 37, true, 37, 37, 0},
                      TrackCase{"userClamped", 1, 50, 50, true, 99, 50, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlsFixture, TrackBarRangeChangeClampsThePositionWithAnEvent) {
  ui::TrackBar& t = form.TrackBar1;
  t.SetMax(500);
  t.SetPosition(400);
  t.OnChange = Record("change");
  t.SetMax(100);
  EXPECT_EQ(t.Position(), 100);
  t.SetMin(200);  // max follows min
  EXPECT_EQ(t.Max(), 200);
  EXPECT_EQ(t.Position(), 200);
  // One event for each range change: the first moves the position from 400 to 100, the second from
  // 100 to 200. Moving the maximum along with the minimum adds no event of its own.
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(ControlsFixture, TrackBarSetFromItsOwnHandlerSettles) {
  // A handler that moves its own bar back runs once more with the clamped position.
  ui::TrackBar& t = form.TrackBar1;
  t.SetRange(0, 575);
  std::vector<int> seen;
  t.OnChange = [&](ui::Object&) {
    seen.push_back(t.Position());
    // The condition ends the recursion: the second run sees 300, which is not above 300, and sets
    // nothing. Recording the position before this step keeps the order 400, 300.
    if (t.Position() > 300) t.SetPosition(300);
  };
  t.UserSetPosition(400);
  EXPECT_EQ(seen, (std::vector<int>{400, 300}));
  EXPECT_EQ(t.Position(), 300);
}

// --- Check box and radio group: code acts as a click

struct ToggleCase {
  const char* name;
  bool user;
  bool start;
  // Read for the code route alone; a user click has no target state and flips whatever start was.
  bool set;
  int expectEvents;
};

class UiCheckBox : public ControlsFixture, public ::testing::WithParamInterface<ToggleCase> {};

// The start state is set before OnClick is attached, because SetChecked raises a click itself when
// it changes the state.
TEST_P(UiCheckBox, ClickFiresWhenTheStateChangesFromCodeOrUser) {
  const ToggleCase& k = GetParam();
  form.CheckBox1.SetChecked(k.start);
  form.CheckBox1.OnClick = Record("click");
  if (k.user)
    form.CheckBox1.UserClick();
  else
    form.CheckBox1.SetChecked(k.set);
  EXPECT_EQ(form.CheckBox1.Checked(), k.user ? !k.start : k.set);
  EXPECT_EQ(int(events.size()), k.expectEvents);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiCheckBox,
                         ::testing::Values(ToggleCase{"codeOn", false, false, true, 1},
                                           ToggleCase{"codeOff", false, true, false, 1},
                                           ToggleCase{"codeSameOn", false, true, true, 0},
                                           ToggleCase{"codeSameOff", false, false, false, 0},
                                           ToggleCase{"userFromOff", true, false, false, 1},
                                           ToggleCase{"userFromOn", true, true, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// An index of -1 means that no item is selected.
struct RadioCase {
  const char* name;
  int start;
  int set;
  bool user;
  int expectIndex;
  int expectEvents;
};

class UiRadioGroup : public ControlsFixture, public ::testing::WithParamInterface<RadioCase> {};

// With three items the valid indexes are 0 to 2, and the start selection is made before the
// handler is attached so that it is not counted.
TEST_P(UiRadioGroup, ClickFiresWhenTheSelectionChanges) {
  const RadioCase& k = GetParam();
  ui::RadioGroup& g = form.RadioGroup1;
  g.SetItems({"0x378 (LPT1)", "0x278 (LPT2)", "0x3BC (LPT3)"});
  g.SetItemIndex(k.start);
  g.OnClick = Record("click");
  if (k.user)
    g.UserSelect(k.set);
  else
    g.SetItemIndex(k.set);
  EXPECT_EQ(g.ItemIndex(), k.expectIndex);
  EXPECT_EQ(int(events.size()), k.expectEvents);
}

// Code and user differ on an index outside the list. From code, 7 is clamped to 2 and -5 to -1,
// each with a click because the selection changed. From the user, 3 is refused: the index stays 0
// and nothing fires.
INSTANTIATE_TEST_SUITE_P(Cases, UiRadioGroup,
                         ::testing::Values(RadioCase{"codeSelects", -1, 1, false, 1, 1},
                                           RadioCase{"codeSame", 1, 1, false, 1, 0},
                                           RadioCase{"codeClears", 2, -1, false, -1, 1},
                                           RadioCase{"codeTooHighClamps", 0, 7, false, 2, 1},
                                           RadioCase{"codeTooLowClamps", 1, -5, false, -1, 1},
                                           RadioCase{"userSelects", 0, 2, true, 2, 1},
                                           RadioCase{"userSame", 2, 2, true, 2, 0},
                                           RadioCase{"userOutside", 0, 3, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Combo box and check list: silent from code

TEST_F(ControlsFixture, ComboBoxIsSilentFromCodeAndChangesOnEveryUserPick) {
  ui::ComboBox& c = form.ComboBox1;
  c.SetStyle(ui::csDropDownList);
  c.SetItems({"1", "2", "3", "4", "5", "6", "7", "8", "0"});
  c.OnChange = Record("change");
  c.SetItemIndex(3);
  // Index 8 is the ninth and last item, whose text is "0"; the text follows the index even though
  // no event is raised.
  c.SetItemIndex(8);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(c.Text(), "0");
  c.UserSelect(8);  // the same item picked again
  c.UserSelect(2);
  c.UserSelect(9);  // outside: nothing
  c.UserSelect(-1);
  // The two events come from picking 8 again and from picking 2. Unlike the radio group, a
  // repeated pick counts here, while 9 and -1 lie outside the nine items and are dropped.
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(c.ItemIndex(), 2);
  EXPECT_EQ(c.Text(), "3");
  // An index beyond the list clears the selection and the text instead of being clamped to the
  // last item, as the radio group would do.
  c.SetItemIndex(42);
  EXPECT_EQ(c.ItemIndex(), -1);
  EXPECT_EQ(c.Text(), "");
}

TEST_F(ControlsFixture, CheckListIsSilentFromCodeAndFiresOnUserToggles) {
  ui::CheckListBox& l = form.CheckListBox1;
  l.SetItems({"Уровень", "ЦМУ", "Бегущие огни", "Инвертирование"});
  l.SetColumns(2);
  std::vector<bool> seenAtEvent;
  // Reads the item's state from inside the handler, which shows that the toggle has already taken
  // effect when the event fires. Code left item 2 checked, so the two toggles are seen as false,
  // then true.
  l.OnClickCheck = [&](ui::Object&) { seenAtEvent.push_back(l.Checked(2)); };
  l.SetChecked(2, true);
  l.SetChecked(0, true);
  EXPECT_TRUE(seenAtEvent.empty());
  EXPECT_TRUE(l.UserToggle(2));
  EXPECT_TRUE(l.UserToggle(2));
  // The result tells whether there was such an item to toggle. With four items, 4 and -1 are
  // outside, return false and raise no event.
  EXPECT_FALSE(l.UserToggle(4));
  EXPECT_FALSE(l.UserToggle(-1));
  EXPECT_EQ(seenAtEvent, (std::vector<bool>{false, true}));
  EXPECT_TRUE(l.Checked(0));
  EXPECT_FALSE(l.Checked(17));
  l.SetChecked(17, true);  // ignored
  EXPECT_EQ(l.Count(), 4);
}

// --- String grid

struct GridFixture : ControlsFixture {
  // Refers to the grid that the form owns, so it stays valid for the whole test.
  ui::StringGrid& g = form.StringGrid1;
  // Runs before each test body. A cell of 15 pixels plus its grid line gives a pitch of 16, so the
  // height of 112 holds exactly 112 / 16 = 7 rows; the scrolling expectations below rest on these
  // sizes.
  void SetUp() override {
    // The step grid: 9 x 50 cells of 15 x 15 with grid lines, 161 x 112, no border.
    g.SetBounds(0, 0, 161, 112);
    g.SetBorderStyle(ui::bsNone);
    g.SetColCount(9);
    g.SetRowCount(50);
    g.SetDefaultColWidth(15);
    g.SetDefaultRowHeight(15);
    // Notes the current cell as "col,row" at the moment of the event, so the tests also see that
    // the cell has moved before the click fires.
    g.OnClick = [this](ui::Object&) {
      events.push_back(std::to_string(g.Col()) + "," + std::to_string(g.Row()));
    };
  }
};

using UiStringGrid = GridFixture;

// Columns run from 0 to 8 and rows from 0 to 49, so column 9 and row 50 are the first ones
// outside; clicks there leave no event.
TEST_F(UiStringGrid, ClickFiresAfterEveryCellClickAlsoOnTheCurrentCell) {
  g.UserClickCell(3, 4);
  g.UserClickCell(3, 4);
  g.UserClickCell(0, 0);
  g.UserClickCell(9, 0);   // outside
  g.UserClickCell(0, 50);  // outside
  EXPECT_EQ(events, (std::vector<std::string>{"3,4", "3,4", "0,0"}));
}

struct KeyCase {
  const char* name;
  int col, row;
  ui::Key key;
  ui::ShiftState shift;
  int expectCol, expectRow;
  // Serves both as the expected result of UserKey and as the expected number of clicks, one or
  // none.
  bool expectClick;
};

class UiStringGridKeys : public GridFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UiStringGridKeys, ClickFiresWhenAKeyMovesTheCurrentCell) {
  const KeyCase& k = GetParam();
  // SetUp has already attached the recorder, so these two calls would show up in events if setting
  // the cell from code raised a click.
  g.SetCol(k.col);
  g.SetRow(k.row);
  EXPECT_TRUE(events.empty());  // setting the current cell from code is silent
  EXPECT_EQ(g.UserKey(k.key, k.shift), k.expectClick);
  EXPECT_EQ(g.Col(), k.expectCol);
  EXPECT_EQ(g.Row(), k.expectRow);
  EXPECT_EQ(events.size(), k.expectClick ? 1u : 0u);
  // The current row is scrolled into view.
  EXPECT_GE(g.Row(), g.TopRow());
  // Matters where the target lies beyond the first page. In "downScrolls" row 6 is the last of the
  // seven visible rows, so reaching row 7 needs a top row of at least 1; for "ctrlEnd", row 49
  // needs a top row of at least 43.
  EXPECT_LT(g.Row(), g.TopRow() + g.VisibleRowCount());
}

// A key that cannot move the cell, at an edge or because it is no movement key, returns false and
// raises nothing. PageDown moves by the seven visible rows, from 3 to 10. End stays in its row,
// while with Ctrl it goes to the last cell, 8,49.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiStringGridKeys,
    ::testing::Values(KeyCase{"right", 1, 1, ui::Key::Right, 0, 2, 1, true},
                      KeyCase{"left", 1, 1, ui::Key::Left, 0, 0, 1, true},
                      KeyCase{"down", 1, 1, ui::Key::Down, 0, 1, 2, true},
                      KeyCase{"up", 1, 1, ui::Key::Up, 0, 1, 0, true},
                      KeyCase{"leftAtEdge", 0, 5, ui::Key::Left, 0, 0, 5, false},
                      KeyCase{"rightAtEdge", 8, 5, ui::Key::Right, 0, 8, 5, false},
                      KeyCase{"upAtTop", 4, 0, ui::Key::Up, 0, 4, 0, false},
                      KeyCase{"downAtBottom", 4, 49, ui::Key::Down, 0, 4, 49, false},
                      KeyCase{"downScrolls", 2, 6, ui::Key::Down, 0, 2, 7, true},
                      KeyCase{"home", 5, 3, ui::Key::Home, 0, 0, 3, true},
                      KeyCase{"end", 5, 3, ui::Key::End, 0, 8, 3, true},
                      KeyCase{"ctrlEnd", 5, 3, ui::Key::End, ui::ssCtrl, 8, 49, true},
                      KeyCase{"pageDown", 5, 3, ui::Key::PageDown, 0, 5, 10, true},
                      KeyCase{"pageUpAtTop", 5, 0, ui::Key::PageUp, 0, 5, 0, false},
                      KeyCase{"tabIsNotAMove", 5, 3, ui::Key::Tab, 0, 5, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiStringGrid, ShowsSevenRowsAndScrollsWithoutClicks) {
  EXPECT_EQ(g.VisibleRowCount(), 7);
  g.UserScroll(20);
  EXPECT_EQ(g.TopRow(), 20);
  g.UserScroll(1000);
  // 50 rows less the 7 visible ones gives 43 as the highest top row, so 1000 is cut to that.
  EXPECT_EQ(g.TopRow(), 43);  // the last page stays full
  EXPECT_TRUE(events.empty());
  int col = -1, row = -1;
  // x 20 / 16 falls in column 1; y 40 / 16 falls in the third visible row, index 2, and 43 + 2 =
  // 45.
  ASSERT_TRUE(g.CellAt(20, 40, col, row));  // 16-pixel pitch
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 45);
  // The reverse of the lookup above: column 1 starts at 16 and row 45 at (45 - 43) * 16 = 32. The
  // rectangle spans 15 pixels each way, leaving out the grid line.
  EXPECT_EQ(g.CellRect(1, 45), (ui::Rect{16, 32, 31, 47}));
  EXPECT_TRUE(g.CellRect(1, 10).IsEmpty());  // scrolled out of view
}

TEST_F(UiStringGrid, CellsKeepTheirTextsAndIgnoreOutsideWrites) {
  g.SetCell(8, 49, "1");
  g.SetCell(9, 0, "x");
  g.SetCell(-1, 0, "x");
  EXPECT_EQ(g.Cell(8, 49), "1");
  EXPECT_EQ(g.Cell(9, 0), "");
  EXPECT_EQ(g.Cell(0, -3), "");
  g.SetRowCount(60);
  EXPECT_EQ(g.Cell(8, 49), "1");
  // Shrinking to three columns puts column 8 outside, where reading gives an empty text; adding
  // rows before that left the cell as it was.
  g.SetColCount(3);
  EXPECT_EQ(g.Cell(8, 49), "");
  // The current column is clamped to the last one that remains, index 2.
  g.SetCol(8);
  EXPECT_EQ(g.Col(), 2);
}

// --- Edit with up-down buttons

TEST_F(ControlsFixture, UpDownWritesItsPositionIntoTheEditWhichRaisesChange) {
  ui::Edit& e = form.Edit1;
  ui::UpDown& u = form.UpDown1;
  // Read-only stops the user's typing but not writes from code, so the up-down buttons can still
  // change the text.
  e.SetReadOnly(true);
  u.SetMin(100);
  u.SetMax(10000);
  u.SetIncrement(100);
  u.SetThousands(false);
  std::vector<std::string> texts;
  e.OnChange = [&](ui::Object&) { texts.push_back(e.Text()); };
  // Associating writes the current position into the edit at once. The position is already 100
  // because of the minimum, and OnChange is attached beforehand so that this first write is
  // recorded.
  u.SetAssociate(&e);
  EXPECT_EQ(e.Text(), "100");
  u.SetPosition(2500);
  u.UserClick(ui::btNext);
  u.UserClick(ui::btPrev);
  u.UserClick(ui::btPrev);
  u.SetPosition(20000);
  u.UserClick(ui::btNext);  // at the top: stays, no change of text
  e.UserSetText("5");       // read-only: ignored
  // In order: the association, the set to 2500, one step up, two steps down, and 20000 clamped to
  // 10000. The last step up and the user's typing leave the text alone and add nothing.
  EXPECT_EQ(texts, (std::vector<std::string>{"100", "2500", "2600", "2500", "2400", "10000"}));
  // Turning the separator on rewrites the shown text straight away, without a new position.
  u.SetThousands(true);
  EXPECT_EQ(e.Text(), "10,000");
}

TEST_F(ControlsFixture, UpDownStartsFromTheNumberTheEditShows) {
  ui::Edit& e = form.Edit1;
  ui::UpDown& u = form.UpDown1;
  u.SetMin(100);
  u.SetMax(10000);
  u.SetIncrement(100);
  u.SetThousands(false);
  u.SetAssociate(&e);
  // Writes the text alone, without going through the up-down control. The next click takes 700
  // from the edit as its starting point and steps by 100 to 800.
  e.SetText("700");  // the settings load writes the edit
  u.UserClick(ui::btNext);
  EXPECT_EQ(u.Position(), 800);
  EXPECT_EQ(e.Text(), "800");
  e.SetText("junk");
  // "junk" is not a number, so the step starts from the control's own position instead: 800 + 100
  // = 900.
  u.UserClick(ui::btNext);
  EXPECT_EQ(u.Position(), 900);
}

// --- Skinned slider and check box

struct SliderCase {
  const char* name;
  int start, set;
  bool user;
  int expectValue, expectEvents;
};

class UiSkinSlider : public ControlsFixture, public ::testing::WithParamInterface<SliderCase> {};

// The upper limit and the start value are set before OnChange is attached, so neither is counted.
TEST_P(UiSkinSlider, ClampsAndChangesOnEveryChangeButNotOnTheSameValue) {
  const SliderCase& k = GetParam();
  ui::SkinSlider& s = form.Slider1;
  s.SetMaxValue(300);
  s.SetValue(k.start);
  s.OnChange = Record("change");
  if (k.user)
    s.UserSetValue(k.set);
  else
    s.SetValue(k.set);
  EXPECT_EQ(s.Value(), k.expectValue);
  EXPECT_EQ(int(events.size()), k.expectEvents);
}

// The range here is 0 to 300, and the value after clamping decides: -5 from 50 gives 0 with one
// event, while -5 from 0 stays 0 and is silent.
INSTANTIATE_TEST_SUITE_P(Cases, UiSkinSlider,
                         ::testing::Values(SliderCase{"code", 0, 120, false, 120, 1},
                                           SliderCase{"codeSame", 120, 120, false, 120, 0},
                                           SliderCase{"codeAbove", 0, 500, false, 300, 1},
                                           SliderCase{"codeBelow", 50, -5, false, 0, 1},
                                           SliderCase{"codeBelowAtMin", 0, -5, false, 0, 0},
                                           SliderCase{"user", 10, 11, true, 11, 1},
                                           SliderCase{"userSame", 11, 11, true, 11, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Differs from the plain check box, where setting the same state from code is silent. The handler
// stores the state it finds, so the list shows both the number of clicks and the state at each.
TEST_F(ControlsFixture, SkinCheckBoxClickFiresOnEverySettingEvenUnchanged) {
  ui::SkinCheckBox& b = form.SkinCheck1;
  std::vector<bool> states;
  b.OnClick = [&](ui::Object&) { states.push_back(b.Checked()); };
  b.SetChecked(false);  // unchanged: still a click
  b.SetChecked(true);
  b.SetChecked(true);
  b.UserClick();  // a left click toggles, once
  EXPECT_EQ(states, (std::vector<bool>{false, true, true, false}));
}

// --- Page control, labels, buttons, disabled controls

TEST_F(ControlsFixture, PageControlSelectsSilentlyFromCodeAndChangesOnUserPick) {
  ui::PageControl& p = form.PageControl1;
  p.SetBounds(0, 0, 300, 150);
  p.OnChange = Record("change");
  EXPECT_EQ(p.ActivePage(), &form.TabSheet1);  // the first page until told otherwise
  p.SetActivePage(&form.TabSheet2);
  EXPECT_EQ(p.ActivePageIndex(), 1);
  EXPECT_TRUE(events.empty());
  p.UserSelectPage(0);
  p.UserSelectPage(0);  // already active: nothing
  p.UserSelectPage(5);
  // The single event comes from the first pick, which moves from the second page to the first.
  // Index 5 is outside the two pages and is ignored.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(p.ActivePage(), &form.TabSheet1);
  // The label sits on the second sheet, so it is hidden while the first is active.
  EXPECT_FALSE(form.Label1.Showing());
  EXPECT_EQ(form.TabSheet1.BoundsRect(), p.DisplayRect());
  // -1 deselects every page, after which the active page is null.
  p.SetActivePageIndex(-1);
  EXPECT_EQ(p.ActivePage(), nullptr);
}

TEST_F(ControlsFixture, DisabledControlsTakeNoUserInput) {
  form.RadioGroup1.SetItems({"a", "b"});
  form.RadioGroup1.OnClick = Record("radio");
  form.TrackBar1.OnChange = Record("track");
  form.Label1.OnClick = Record("label");
  // Three ways of being disabled are covered: the radio group itself, the track bar through its
  // parent panel, and the label through the page control two levels above it.
  form.RadioGroup1.SetEnabled(false);
  form.Panel1.SetEnabled(false);  // the track bar's parent
  form.PageControl1.SetEnabled(false);
  form.RadioGroup1.UserSelect(1);
  form.TrackBar1.UserSetPosition(5);
  form.Label1.UserClick();
  EXPECT_TRUE(events.empty());
  // Being disabled through the panel holds back user input alone; a change from code still moves
  // the bar and raises its event.
  form.TrackBar1.SetPosition(5);  // code still works
  EXPECT_EQ(events, (std::vector<std::string>{"track"}));
}

TEST_F(ControlsFixture, ImageMakesItsPictureAtItsSizeOnFirstDrawing) {
  ui::Image& i = form.Image1;
  i.SetBounds(0, 48, 272, 26);
  EXPECT_FALSE(i.HasPicture());
  ui::Bitmap lamps(272, 26);
  lamps.Canvas().Brush.Colour = ui::clBlack;
  lamps.Canvas().FillRect({0, 0, 271, 25});
  // Asking for the canvas is what creates the picture, at the control's own 272 x 26.
  i.Canvas().Draw(0, 0, lamps);
  EXPECT_EQ(i.Picture().Width(), 272);
  EXPECT_EQ(i.Picture().Height(), 26);
  // The black fill leaves out its right and bottom edges, so its last pixel is (270, 24); column
  // 271 keeps the white of a new bitmap.
  EXPECT_EQ(i.Picture().Pixel(270, 24), ui::clBlack);
  EXPECT_EQ(i.Picture().Pixel(271, 24), ui::clWhite);
}

TEST_F(ControlsFixture, FontsFollowTheParentUntilSetAndAlignmentPlacesPanels) {
  form.SetClientSize(599, 501);
  form.SetFontHeight(11);
  form.Panel1.SetHeight(228);
  form.Panel1.SetAlign(ui::alBottom);
  // Aligned to the bottom, the panel takes the full client width of 599 and keeps its height, so
  // its top is 501 - 228 = 273.
  EXPECT_EQ(form.Panel1.BoundsRect(), (ui::Rect{0, 273, 599, 501}));
  // The track bar is a child of the panel, so the form's font reaches it through two levels.
  EXPECT_EQ(form.TrackBar1.Font().Name, "MS Sans Serif");
  form.SetFontName("Arial");
  EXPECT_EQ(form.TrackBar1.Font().Name, "Arial");
  // Setting the colour alone detaches the whole font: the label keeps the name it had at that
  // moment, Arial, when the form's font changes next.
  form.Label1.SetFontColour(ui::clRed);
  form.SetFontName("MS Sans Serif");
  EXPECT_EQ(form.Label1.Font().Name, "Arial");  // its own font now
  EXPECT_EQ(form.Label1.Font().Colour, ui::clRed);
  EXPECT_FALSE(form.Label1.ParentFont());
}

}  // namespace
