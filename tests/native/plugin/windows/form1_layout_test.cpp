// The main window as created: window properties, where every container stands, the captions and
// items as the user reads them, the ranges and design values, the pages and the timers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/recording_message_box.h"
#include "form1.h"
#include "ui/application.h"

namespace kivrel {
namespace {

// Members are built in declaration order, and the last one relies on it: CreateForm is called on
// app and is handed state, so both must already exist. GoogleTest builds a new fixture for each
// test, so a form shown or closed in one test is never seen by another.
struct Form1Layout : ::testing::Test {
  platform::fake::RecordingMessageBox messages;
  ui::Application app{messages};
  EngineState state;
  TForm1& form = app.CreateForm<TForm1>(state, Form1Services{});
};

TEST_F(Form1Layout, WindowProperties) {
  EXPECT_EQ(form.Caption(), "vis_Kivrel v1.2 by TORVAN-DQS");  // set by FormCreate
  // The 599 by 501 client size comes back as Panel2's right and bottom edges and in the centring
  // arithmetic, so a resize has to change all three places.
  EXPECT_EQ(form.ClientWidth(), 599);
  EXPECT_EQ(form.ClientHeight(), 501);
  EXPECT_EQ(form.BorderStyle(), ui::bsSingle);
  EXPECT_EQ(form.BorderIcons(), ui::biSystemMenu | ui::biMinimize);
  EXPECT_EQ(form.Position(), ui::poDesktopCenter);
  EXPECT_EQ(form.Colour(), ui::clBtnFace);
  EXPECT_EQ(form.Font().Name, "MS Sans Serif");
  EXPECT_EQ(form.Font().Height, 11);
  EXPECT_NE(form.Icon(), 0);
}

TEST_F(Form1Layout, CreationWritesNoEngineState) {
  // The load fills the state; building the window must not, or its design values would leak in.
  EngineState fresh;
  // The comparison is with a default-constructed EngineState rather than literals, so a changed
  // default does not break the test; only a write made while the window is created does.
  EXPECT_EQ(state.Duration, fresh.Duration);
  EXPECT_EQ(state.Speed, fresh.Speed);
  EXPECT_EQ(state.AutoPeriod, fresh.AutoPeriod);
  EXPECT_EQ(state.BandSens, fresh.BandSens);
  EXPECT_EQ(state.UseAuto, fresh.UseAuto);
}

TEST_F(Form1Layout, CentredOnTheDesktopWhenFirstShown) {
  form.Show();
  // Integer division rounds down: 425 / 2 gives 212 here and 267 / 2 gives 133 for the top. The
  // sums use the client size, with nothing added for a frame or title bar, on a 1024 by 768
  // desktop.
  EXPECT_EQ(form.Left(), (1024 - 599) / 2);
  EXPECT_EQ(form.Top(), (768 - 501) / 2);
}

TEST_F(Form1Layout, ClosingOnlyHidesTheWindow) {
  form.Show();
  form.UserClose();
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Destroyed());
  // Time passes before the forms are counted, so a removal put off until after UserClose would
  // show up as well.
  app.RunFor(10);
  // An ASSERT, because the Show below goes through the form reference, which would dangle if the
  // application had dropped the window.
  ASSERT_EQ(app.Forms().size(), 1u);
  form.Show();
  EXPECT_TRUE(form.Visible());
}

TEST_F(Form1Layout, ContainersStandWhereDesigned) {
  // Controls are held by reference and parents compared by address. Bounds are left, top, right
  // and bottom edges within the parent, not sizes: Panel2 runs from 273 to 501, so it is 228 high,
  // and its children end at 226 at the lowest.
  struct Case {
    const ui::Control& control;
    const ui::Control* parent;
    ui::Rect bounds;
  } cases[] = {
      {form.Panel2, &form, {0, 273, 599, 501}},
      {form.GroupBox4, &form.Panel2, {5, 7, 278, 85}},
      {form.GroupBox2, &form.Panel2, {5, 86, 278, 198}},
      {form.GroupBox1, &form.Panel2, {279, 7, 594, 57}},
      {form.GroupBox5, &form.Panel2, {279, 57, 594, 226}},
      {form.SpeedButton2, &form.Panel2, {5, 200, 99, 222}},
      {form.SpeedButton1, &form.Panel2, {101, 200, 195, 222}},
      {form.Image1, &form.GroupBox4, {0, 48, 272, 74}},
      {form.StringGrid2, &form.TabSheet3, {0, 0, 161, 112}},
  };
  // All rows share the same two checks, so the control's name in the message is what tells which
  // row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(c.control.Parent(), c.parent) << c.control.Name();
    EXPECT_EQ(c.control.BoundsRect(), c.bounds) << c.control.Name();
  }
  EXPECT_EQ(form.Panel2.Align(), ui::alBottom);
  EXPECT_EQ(form.Bevel2.Parent(), &form.Panel2);
  EXPECT_EQ(form.Bevel2.Top(), 0);
  EXPECT_TRUE(form.SpeedButton1.Flat());
  EXPECT_TRUE(form.SpeedButton2.Flat());
  EXPECT_EQ(form.CheckListBox1.Parent(), &form.GroupBox4);
  EXPECT_EQ(form.PageControl1.Parent(), &form.GroupBox5);
}

TEST_F(Form1Layout, NoControlLiesOnTheGraph) {
  // The graph area is everything above Panel2, whose top is 273. Sampling every 4 rows reaches row
  // 272 exactly, and every 7 columns reaches 595, so a control at least 7 wide and 4 high inside
  // the area cannot slip between the points. ASSERT stops at the first hit instead of reporting
  // thousands of points.
  for (int y = 0; y <= 272; y += 4)
    for (int x = 0; x < 599; x += 7) ASSERT_EQ(form.ControlAt(x, y), &form) << x << "," << y;
}

TEST_F(Form1Layout, PagesInOrderWithTheColourMusicPageShown) {
  // The count must hold before pages 0 to 2 are fetched by index, hence ASSERT.
  ASSERT_EQ(form.PageControl1.PageCount(), 3);
  EXPECT_EQ(form.PageControl1.Page(0), &form.TabSheet1);
  EXPECT_EQ(form.PageControl1.Page(1), &form.TabSheet2);
  EXPECT_EQ(form.PageControl1.Page(2), &form.TabSheet3);
  EXPECT_EQ(form.TabSheet1.Caption(), "Уровень");
  EXPECT_EQ(form.TabSheet2.Caption(), "ЦМУ");
  EXPECT_EQ(form.TabSheet3.Caption(), "Бегущие огни");
  EXPECT_EQ(form.PageControl1.ActivePage(), &form.TabSheet2);
  EXPECT_TRUE(form.PageControl1.MultiLine());
}

TEST_F(Form1Layout, CaptionsAsTheUserReadsThem) {
  // Text is compared exactly, so the leading space in Label2 counts. The numbers are captions as
  // created, before any settings are loaded; Edit1's 100 equals the lower end of UpDown1, which is
  // tied to it.
  struct Case {
    const ui::Control& control;
    const char* caption;
  } cases[] = {
      {form.GroupBox4, "Использовать эффекты"},
      {form.GroupBox2, "Автонастройка"},
      {form.GroupBox1, "Длительность свечения ламп"},
      {form.GroupBox5, "Настройка эффектов"},
      {form.SpeedButton2, "Настройки"},
      {form.SpeedButton1, "О программе"},
      {form.Label1, "500"},
      {form.Label2, " мс."},
      {form.Label3, "Обновлять"},
      {form.Label28, "через, мс."},
      {form.Edit1, "100"},
      {form.Label10, "Уровень:"},
      {form.Label9, "20"},
      {form.CheckBox2, "Сохранять при откл."},
      {form.CheckBox3, "Отображать графику"},
      {form.Label5, "Чувствительность:"},
      {form.Label7, "100"},
      {form.Label6, "Нижний предел:"},
      {form.Label8, "100"},
      {form.Label11, "Частота"},
      {form.Label24, "Чувствительность:"},
      {form.Label27, "0"},
      {form.Label12, "Диапозон"},
      {form.Label14, "От"},
      {form.Label15, "До"},
      {form.Label16, "0"},
      {form.Label17, "0"},
      {form.Label13, "0"},
      {form.Label18, "Гц"},
      {form.Label23, "Выберите частоту для каждой лампы:"},
      {form.Label19, "Использовать интервал:"},
      {form.Label20, "0"},
      {form.Label22, "-"},
      {form.Label21, "0"},
      {form.Label25, "Скорость:"},
      {form.Label26, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.control.Caption(), c.caption) << c.control.Name();
}

TEST_F(Form1Layout, ItemsOfTheListsInOrder) {
  using Items = std::vector<std::string>;
  // Order matters beyond looks, because items are addressed by index: the running fires tests
  // switch their effect on by toggling item 2, the third one here.
  EXPECT_EQ(form.CheckListBox1.Items(),
            (Items{"Уровень", "ЦМУ", "Бегущие огни", "Инвертирование"}));
  EXPECT_EQ(form.CheckListBox1.Columns(), 2);
  EXPECT_EQ(form.CheckListBox1.BorderStyle(), ui::bsNone);
  EXPECT_EQ(form.RadioGroup4.Items(), (Items{"Нет", "Уровень", "Спектр"}));
  EXPECT_EQ(form.RadioGroup2.Items(), (Items{"Центр", "Край"}));
  EXPECT_EQ(form.RadioGroup1.Items(), (Items{"Справа", "Слева"}));
  EXPECT_EQ(form.RadioGroup3.Items(), (Items{"Свет", "Тень"}));
  EXPECT_EQ(form.ComboBox2.Items(), (Items{"1", "2", "3", "4", "5", "6", "7", "8"}));
  // The last entry is "0" at index 8, so the rule that the text is the index plus one holds only
  // for the first eight.
  EXPECT_EQ(form.ComboBox1.Items(), (Items{"1", "2", "3", "4", "5", "6", "7", "8", "0"}));
  // Index 0 to 4 is also the program index into RunFrom and RunTo, so item "3" stands for
  // RunFrom[2].
  EXPECT_EQ(form.ComboBox3.Items(), (Items{"1", "2", "3", "4", "5"}));
  for (const ui::ComboBox* box : {&form.ComboBox1, &form.ComboBox2, &form.ComboBox3}) {
    EXPECT_EQ(box->Style(), ui::csDropDownList) << box->Name();
    // An index of -1 means nothing is selected: no program or lamp is chosen until the load or the
    // user picks one.
    EXPECT_EQ(box->ItemIndex(), -1) << box->Name();
  }
  // The left-to-right order of the three radio groups on the Level page.
  EXPECT_LT(form.RadioGroup2.Left(), form.RadioGroup1.Left());
  EXPECT_LT(form.RadioGroup1.Left(), form.RadioGroup3.Left());
}

TEST_F(Form1Layout, RangesAndDesignPositions) {
  // TrackBar7's 1 to 50 are the speeds that RunTimerPeriod turns into 1000 ms down to 20 ms, so
  // its ends should move together with that formula.
  struct Case {
    const ui::TrackBar& bar;
    int min, max, position;
  } cases[] = {
      {form.TrackBar1, 0, 500, 0}, {form.TrackBar2, 0, 100, 100}, {form.TrackBar3, 0, 100, 100},
      {form.TrackBar4, 0, 19, 0},  {form.TrackBar5, 0, 575, 1}, {form.TrackBar6, 1, 30, 1},
      {form.TrackBar7, 1, 50, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bar.Min(), c.min) << c.bar.Name();
    EXPECT_EQ(c.bar.Max(), c.max) << c.bar.Name();
    EXPECT_EQ(c.bar.Position(), c.position) << c.bar.Name();
  }
  EXPECT_EQ(form.UpDown1.Min(), 100);
  EXPECT_EQ(form.UpDown1.Max(), 10000);
  EXPECT_EQ(form.UpDown1.Increment(), 100);
  // Without a thousands separator the text of 1000 stays plain digits.
  EXPECT_FALSE(form.UpDown1.Thousands());
  EXPECT_EQ(form.UpDown1.Associate(), &form.Edit1);
  // The user cannot type into the box, so by hand its value changes only through UpDown1, in steps
  // of 100 from 100 to 10000.
  EXPECT_TRUE(form.Edit1.ReadOnly());
  EXPECT_EQ(form.Edit1.BorderStyle(), ui::bsNone);
  EXPECT_EQ(form.Edit1.Font().Height, 13);
}

TEST_F(Form1Layout, GridsAndLabelColours) {
  EXPECT_EQ(form.StringGrid1.ColCount(), 8);
  EXPECT_EQ(form.StringGrid1.RowCount(), 1);
  EXPECT_EQ(form.StringGrid1.DefaultColWidth(), 29);
  EXPECT_EQ(form.StringGrid1.DefaultRowHeight(), 20);
  // Column 0 is the step column, used to set interval ends, and columns 1 to 8 are the lamps, so
  // cell (3, 5) shows Steps[2][5]. The 50 rows are steps 0 to 49; at 15 pixels each they need 750,
  // far more than the grid's height of 112, so the rest is reached by scrolling.
  EXPECT_EQ(form.StringGrid2.ColCount(), 9);
  EXPECT_EQ(form.StringGrid2.RowCount(), 50);
  EXPECT_EQ(form.StringGrid2.DefaultColWidth(), 15);
  EXPECT_EQ(form.StringGrid2.DefaultRowHeight(), 15);
  for (const ui::StringGrid* g : {&form.StringGrid1, &form.StringGrid2}) {
    // Fixed cells cannot be selected, and StringGrid2 needs clicks in column 0 and row 0.
    EXPECT_EQ(g->FixedCols(), 0) << g->Name();
    EXPECT_EQ(g->FixedRows(), 0) << g->Name();
    EXPECT_EQ(g->BorderStyle(), ui::bsNone) << g->Name();
    // With inline editing off, a lamp cell changes by being clicked or entered with the arrow
    // keys, never by typed text.
    EXPECT_EQ(g->Options() & ui::goEditing, 0u) << g->Name();
  }
  // Comparing the masked value with both flags demands both lines; a test for non-zero would pass
  // with one.
  EXPECT_EQ(form.StringGrid2.Options() & (ui::goVertLine | ui::goHorzLine),
            ui::goVertLine | ui::goHorzLine);
  EXPECT_EQ(form.Label16.Font().Colour, ui::clBlack);
  EXPECT_EQ(form.Label17.Font().Colour, ui::clWindowText);
  // Label20 and Label21 start in the same neutral colour because no interval end is chosen yet;
  // clicking one turns it red and the other black.
  EXPECT_EQ(form.Label20.Font().Colour, ui::clWindowText);
  EXPECT_EQ(form.Label21.Font().Colour, ui::clWindowText);
  EXPECT_EQ(form.Label13.Font().Colour, ui::clBlue);
  EXPECT_EQ(form.Label18.Font().Colour, ui::clBlue);
  EXPECT_EQ(form.Label13.Alignment(), ui::taRightJustify);
  EXPECT_EQ(form.Label20.Alignment(), ui::taRightJustify);
  EXPECT_EQ(form.Label20.Width(), 20);
  EXPECT_EQ(form.Label21.Width(), 20);
  EXPECT_GE(form.Label16.Width(), 15);
  EXPECT_EQ(form.Label16.Alignment(), ui::taCenter);
  EXPECT_EQ(form.Label17.Alignment(), ui::taCenter);
}

TEST_F(Form1Layout, TimersAtCreation) {
  // Timer1 stays off until the running fires effect is ticked. The other two run from creation, so
  // RunFor also advances them: the 10 ms in the closing test spans ten Timer2 periods but not one
  // of Timer3.
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_TRUE(form.Timer2.Enabled());
  EXPECT_EQ(form.Timer2.Interval(), 1u);
  EXPECT_TRUE(form.Timer3.Enabled());
  EXPECT_EQ(form.Timer3.Interval(), 15u);
}

}  // namespace
}  // namespace kivrel
