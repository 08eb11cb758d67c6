// A string grid taller than its window: scroll bar, keyboard moves that scroll, and a click
// after scrolling; and an editable edit whose typing reaches the model.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/win32/backend.h"
#include "fakes/recording_message_box.h"
#include "wine_support.h"

namespace {

using ui::win32::WindowOf;

using RecordingBoxes = platform::fake::RecordingMessageBox;

// Drives a string grid and an edit through window messages and checks that the model and the
// windows agree. GridTest makes and shows one Tall form per test, then pumps messages so its
// windows can settle before a test touches them. Two tests send scroll, mouse, key and character
// messages to the controls' handles, while the form's handlers log what the model reports in
// clicks and edits. The last one reads pixels from the captured screen instead.
class Tall : public ui::Form {
 public:
  explicit Tall(ui::Application& app) : ui::Form(app) {
    SetClientSize(300, 260);
    // Each 40-pixel column and 20-pixel row is followed by a one-pixel line, so 5 * 21 = 105
    // pixels hold five of the 20 rows and the grid has to scroll.
    Grid.SetBounds(10, 10, 3 * 41 + 20, 5 * 21);
    Grid.SetColCount(3);
    Grid.SetRowCount(20);
    Grid.SetDefaultColWidth(40);
    Grid.SetDefaultRowHeight(20);
    Grid.SetBorderStyle(ui::bsNone);
    Grid.SetScrollBars(ui::ssVertical);
    for (int r = 0; r < 20; ++r) {
      char text[32];
      std::snprintf(text, sizeof text, "строка %d", r);
      Grid.SetCell(0, r, text);
    }
    // Packs the cell into one number, unambiguous while row numbers stay below 100.
    Grid.OnClick = [this](ui::Object&) { clicks.push_back(Grid.Col() * 100 + Grid.Row()); };
    Name.SetBounds(10, 150, 120, 21);
    Name.OnChange = [this](ui::Object&) { edits.push_back(Name.Text()); };
  }
  std::vector<int> clicks;
  std::vector<std::string> edits;
  ui::StringGrid Grid{this};
  ui::Edit Name{this};
};

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = &app.CreateForm<Tall>();
    form->Show();
    wine_support::PumpMessages(150);
  }
  ui::win32::Win32Backend backend;
  RecordingBoxes boxes;
  // Declared after the boxes and the backend it is given, so it is destroyed before them.
  ui::Application app{boxes, &backend};
  Tall* form = nullptr;
};

TEST_F(GridTest, TheScrollBarScrollsWithoutAClickAndKeysScrollTheCurrentCellIntoView) {
  HWND grid = WindowOf(form->Grid);
  ASSERT_TRUE(GetWindowLongPtrW(grid, GWL_STYLE) & WS_VSCROLL);
  SendMessageW(grid, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  SendMessageW(grid, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(form->Grid.TopRow(), 2);
  EXPECT_TRUE(form->clicks.empty());
  EXPECT_EQ(GetScrollPos(grid, SB_VERT), 2);
  // A click on the first visible row is a click on row 2.
  SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 5));
  SendMessageW(grid, WM_LBUTTONUP, 0, MAKELPARAM(50, 5));
  // x = 50 lies past the 41 pixels of column 0, so the click lands in column 1: 1 * 100 + 2 = 102.
  EXPECT_EQ(form->clicks, std::vector<int>{102});
  // Moving down past the last visible row scrolls it into view.
  form->clicks.clear();
  const int visible = form->Grid.VisibleRowCount();
  for (int i = 0; i < visible; ++i) SendMessageW(grid, WM_KEYDOWN, VK_DOWN, 1);
  // With five rows visible, rows 2 to 6 show at first; the fifth press reaches row 7 and moves the
  // top row by just one, to 3.
  EXPECT_EQ(form->Grid.Row(), 2 + visible);
  EXPECT_EQ(int(form->clicks.size()), visible);
  EXPECT_EQ(form->Grid.TopRow(), 3);
  EXPECT_EQ(GetScrollPos(grid, SB_VERT), 3);
  SendMessageW(grid, WM_KEYDOWN, VK_NEXT, 1);
  EXPECT_GT(form->Grid.Row(), 2 + visible);
}

TEST_F(GridTest, TypingIntoAnEditableEditReachesTheModel) {
  HWND edit = WindowOf(form->Name);
  SetFocus(edit);
  for (wchar_t c : std::wstring(L"Да")) SendMessageW(edit, WM_CHAR, c, 1);
  EXPECT_EQ(form->Name.Text(), "Да");
  EXPECT_EQ(form->edits, (std::vector<std::string>{"Д", "Да"}));
  // Text from code shows, and fires once (not again as typing).
  form->edits.clear();
  form->Name.SetText("Нет");
  wchar_t text[16] = {};
  GetWindowTextW(edit, text, 16);
  EXPECT_STREQ(text, L"Нет");
  EXPECT_EQ(form->edits, std::vector<std::string>{"Нет"});
}

TEST_F(GridTest, CellLinesStandOutFromTheWhiteCells) {
  wine_support::PumpMessages(100);
  HWND grid = WindowOf(form->Grid);
  RECT r;
  GetWindowRect(grid, &r);
  auto screen = wine_support::CaptureScreen();
  ASSERT_TRUE(screen.has_value());
  const ui::Rect cell = form->Grid.CellRect(1, 1);
  const uint32_t line = GetSysColor(COLOR_BTNSHADOW);
  // Only column 0 was given text, so no glyph can cover this pixel. The grid has no border, so its
  // window corner serves as the cell's origin.
  const uint32_t inside = screen->Pixel(r.left + cell.Left + 20, r.top + cell.Top + 2);
  EXPECT_EQ(inside, 0xFFFFFFu) << "a cell that is not current is white";
  // The line right of the cell and the one under it.
  EXPECT_EQ(screen->Pixel(r.left + cell.Right, r.top + cell.Top + 5), line);
  EXPECT_EQ(screen->Pixel(r.left + cell.Left + 20, r.top + cell.Bottom), line);
  // If the two colours were equal, the line checks above would pass with no lines drawn.
  EXPECT_NE(line, inside);
  EXPECT_NE(line, static_cast<uint32_t>(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
