// The main window as the designer lays it out: every control's design values, the pages, the
// timers, then the event wiring once every control holds its design value.
#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "form1.h"
#include "placement.h"
#include "running_fires.h"

namespace kivrel {
namespace {

constexpr int LabelHeight = 13;
constexpr int TrackBarHeight = 24;
constexpr int ListHeight = 21;

// Both ends are included, so Numbers(1, 8) gives "1" to "8", and first > last gives an empty list.
// An entry's index is its number minus first, which the handlers count on when they turn an index
// into a band.
std::vector<std::string> Numbers(int first, int last) {
  std::vector<std::string> items;
  for (int i = first; i <= last; ++i) items.push_back(std::to_string(i));
  return items;
}

// A label that sizes itself to its caption.
struct LabelPlacement {
  int left = 0;
  int top = 0;
  const char* caption = "";
};

// The width of 0 is just a start: auto-size stays on here, so the label takes its width from the
// caption.
void PlaceLabel(ui::Label& label, const LabelPlacement& at) {
  label.SetBounds(at.left, at.top, 0, LabelHeight);
  label.SetCaption(at.caption);
}

// A label of fixed width whose text the window changes.
struct ValueLabelPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  ui::Alignment alignment = ui::taLeftJustify;
  const char* caption = "";
};

// Auto-size goes off first, or the label would shrink to its text and the given width and
// alignment would have no effect.
void PlaceValueLabel(ui::Label& label, const ValueLabelPlacement& at) {
  label.SetAutoSize(false);
  label.SetAlignment(at.alignment);
  label.SetBounds(at.left, at.top, at.width, LabelHeight);
  label.SetCaption(at.caption);
}

// The calls name just the fields that differ from these defaults. Designated initialisers must
// follow the order of declaration, so moving a field here breaks the calls that name it.
struct TrackBarPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int min = 0;
  int max = 10;
  int position = 0;
};

// The range goes in before the position, so that the position is set against the bounds it belongs
// to, such as 100 within 0..100.
void PlaceTrackBar(ui::TrackBar& bar, const TrackBarPlacement& at) {
  bar.SetBounds(at.left, at.top, at.width, TrackBarHeight);
  bar.SetRange(at.min, at.max);
  bar.SetPosition(at.position);
}

// A drop-down list the user picks from but cannot type into.
struct ListPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  std::vector<std::string> items;
};

// Taken by value so that the items can be moved into the box. No entry is selected here; BandOf
// and ComboBox1Change both turn away an index below 0.
void PlaceList(ui::ComboBox& box, ListPlacement at) {
  box.SetBounds(at.left, at.top, at.width, ListHeight);
  box.SetStyle(ui::csDropDownList);
  box.SetItems(std::move(at.items));
}

// The grids of the pages: plain cells with lines between, no fixed row or column, no border.
struct GridPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int cols = 1;
  int rows = 1;
  int colWidth = 0;
  int rowHeight = 0;
  ui::ScrollStyle scrollBars = ui::ssNone;
};

void PlaceGrid(ui::StringGrid& grid, const GridPlacement& at) {
  grid.SetBounds(at.left, at.top, at.width, at.height);
  grid.SetColCount(at.cols);
  grid.SetRowCount(at.rows);
  // With nothing fixed, column 0 and row 0 are ordinary cells. StringGrid1 needs this: its first
  // lamp is column 0 and its one row is row 0.
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetDefaultColWidth(at.colWidth);
  grid.SetDefaultRowHeight(at.rowHeight);
  grid.SetBorderStyle(ui::bsNone);
  grid.SetScrollBars(at.scrollBars);
  grid.SetOptions(ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine);
}

}  // namespace

// The controls already exist when the body starts, built by their initialisers in the class; the
// body gives them their design values. The window keeps a pointer to the state, so the EngineState
// must outlive it. The state is neither read nor written here, so the controls show design values
// until something loads the stored ones.
TForm1::TForm1(ui::Application& app, EngineState& state, Form1Services services)
    : ui::Form(app), state_(&state), services_(std::move(services)) {
  SetName("Form1");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu | ui::biMinimize);
  // The height is the 273 rows above the panel plus the panel's own 228. The curve area, which
  // ends at x 585 and y 259, fits in the upper part.
  SetClientSize(599, 501);
  SetPosition(ui::poDesktopCenter);
  SetColour(ui::clBtnFace);
  SetFontName("MS Sans Serif");
  SetFontHeight(11);
  SetIcon(Form1IconId);

  // ---- Settings panel ----------------------------------------------------------------------
  PlaceControl(Panel2, {.left = 0, .top = 273, .width = 599, .height = 228});
  // Bottom alignment agrees with the design bounds, since 273 + 228 = 501, the client height.
  Panel2.SetAlign(ui::alBottom);
  Panel2.SetBevelOuter(ui::bvNone);
  Panel2.SetBevelInner(ui::bvNone);
  Panel2.SetShowCaption(false);
  PlaceControl(Bevel2, {.left = 0, .top = 0, .width = 599, .height = 2});
  Bevel2.SetShape(ui::bsTopLine);
  Bevel2.SetStyle(ui::bsRaised);

  PlaceControl(
      GroupBox4,
      {.left = 5, .top = 7, .width = 273, .height = 78, .caption = "Использовать эффекты"});
  PlaceControl(CheckListBox1, {.left = 2, .top = 14, .width = 269, .height = 34});
  CheckListBox1.SetBorderStyle(ui::bsNone);
  CheckListBox1.SetColumns(2);
  // The order is fixed by CheckListBox1ClickCheck, which reads the entries by index: 0 sets
  // EffectLevel, 1 EffectCMU, 2 EffectStreamy and 3 EffectInversion. Swapping two captions would
  // swap the effects they switch.
  CheckListBox1.SetItems({"Уровень", "ЦМУ", "Бегущие огни", "Инвертирование"});
  // Starts where the list ends, 14 + 34 = 48, and takes its size from the lamp bitmap's constants,
  // so the indicators copied into it fit exactly.
  PlaceControl(Image1,
               {.left = 0, .top = 48, .width = LampBitmapWidth, .height = LampBitmapHeight});

  PlaceControl(GroupBox2,
               {.left = 5, .top = 86, .width = 273, .height = 112, .caption = "Автонастройка"});
  PlaceControl(RadioGroup4, {.left = 6, .top = 12, .width = 81, .height = 74});
  // RadioGroup4Click passes the index to SwitchAutoMode as the mode, so the order of these
  // captions is part of the meaning.
  RadioGroup4.SetItems({"Нет", "Уровень", "Спектр"});
  PlaceLabel(Label3, {.left = 96, .top = 16, .caption = "Обновлять"});
  PlaceLabel(Label28, {.left = 96, .top = 30, .caption = "через, мс."});
  PlaceControl(Edit1, {.left = 160, .top = 28, .width = 41, .height = 16});
  // The user changes the period through UpDown1, not by typing, which keeps the text a whole
  // number for Edit1Change.
  Edit1.SetReadOnly(true);
  Edit1.SetBorderStyle(ui::bsNone);
  Edit1.SetFontHeight(13);
  PlaceControl(UpDown1, {.left = 201, .top = 24, .width = 15, .height = 21});
  UpDown1.SetMin(100);
  UpDown1.SetMax(10000);
  UpDown1.SetIncrement(100);
  // Edit1Change accepts the text just when the whole of it parses as a number. With a thousands
  // separator, 1000 would be turned away and AutoPeriod would keep its old value.
  UpDown1.SetThousands(false);
  UpDown1.SetPosition(100);
  UpDown1.SetAssociate(&Edit1);
  Edit1.SetText("100");
  PlaceLabel(Label10, {.left = 96, .top = 50, .caption = "Уровень:"});
  PlaceValueLabel(Label9, {.left = 152, .top = 50, .width = 24, .caption = "20"});
  // TrackBar4Change turns the scale round, Level = 19 - position + 1, so position 0 gives 20 and
  // position 19 gives 1. The level thus stays above 0; a new maximum here would shift the levels
  // of the old positions.
  PlaceTrackBar(TrackBar4, {.left = 90, .top = 64, .width = 178, .min = 0, .max = 19});
  PlaceControl(
      CheckBox2,
      {.left = 4, .top = 90, .width = 136, .height = 17, .caption = "Сохранять при откл."});
  PlaceControl(
      CheckBox3,
      {.left = 140, .top = 90, .width = 131, .height = 17, .caption = "Отображать графику"});

  PlaceControl(
      GroupBox1,
      {.left = 279, .top = 7, .width = 315, .height = 50, .caption = "Длительность свечения ламп"});
  PlaceTrackBar(TrackBar1, {.left = 4, .top = 18, .width = 236, .min = 0, .max = 500});
  // Right-aligned and ending at 242 + 24 = 266, where the unit label starts, so the number stays
  // next to its unit whatever its length.
  PlaceValueLabel(
      Label1,
      {.left = 242, .top = 24, .width = 24, .alignment = ui::taRightJustify, .caption = "500"});
  PlaceLabel(Label2, {.left = 266, .top = 24, .caption = " мс."});

  PlaceControl(
      GroupBox5,
      {.left = 279, .top = 57, .width = 315, .height = 169, .caption = "Настройка эффектов"});
  PlaceControl(PageControl1, {.left = 4, .top = 15, .width = 307, .height = 150});
  PageControl1.SetMultiLine(true);

  // ---- Page "Уровень" ----------------------------------------------------------------------
  TabSheet1.SetCaption("Уровень");
  PlaceControl(RadioGroup2, {.left = 2, .top = 0, .width = 96, .height = 56});
  RadioGroup2.SetItems({"Центр", "Край"});
  PlaceControl(RadioGroup1, {.left = 101, .top = 0, .width = 96, .height = 56});
  RadioGroup1.SetItems({"Справа", "Слева"});
  PlaceControl(RadioGroup3, {.left = 200, .top = 0, .width = 96, .height = 56});
  RadioGroup3.SetItems({"Свет", "Тень"});
  PlaceLabel(Label5, {.left = 6, .top = 60, .caption = "Чувствительность:"});
  PlaceValueLabel(Label7, {.left = 112, .top = 60, .width = 24, .caption = "100"});
  // Design positions as the value labels show them, so that a stored value that leaves the
  // slider where it stands (and so changes nothing) still finds the label true.
  PlaceTrackBar(TrackBar2,
                {.left = 2, .top = 74, .width = 146, .min = 0, .max = 100, .position = 100});
  PlaceLabel(Label6, {.left = 154, .top = 60, .caption = "Нижний предел:"});
  PlaceValueLabel(Label8, {.left = 252, .top = 60, .width = 24, .caption = "100"});
  PlaceTrackBar(TrackBar3,
                {.left = 150, .top = 74, .width = 146, .min = 0, .max = 100, .position = 100});

  // ---- Page "ЦМУ" ---------------------------------------------------------------------------
  TabSheet2.SetCaption("ЦМУ");
  PlaceLabel(Label11, {.left = 4, .top = 2, .caption = "Частота"});
  // The index is used directly in the band arrays: the entry shown as 3 is index 2 of BandFrom,
  // BandTo and BandSens.
  PlaceList(ComboBox2, {.left = 4, .top = 16, .width = 44, .items = Numbers(1, 8)});
  PlaceLabel(Label24, {.left = 56, .top = 2, .caption = "Чувствительность:"});
  PlaceValueLabel(Label27, {.left = 158, .top = 2, .width = 20, .caption = "0"});
  // The maximum is more than a limit for the user: Timer2Timer hands TrackBar6.Max() to EngineTick
  // on each tick, so changing it also changes what the engine receives. The minimum of 1 keeps the
  // slider from giving a sensitivity of 0.
  PlaceTrackBar(
      TrackBar6,
      {.left = 52, .top = 16, .width = 118, .min = 1, .max = BandSensMaxDefault, .position = 1});
  PlaceLabel(Label12, {.left = 182, .top = 2, .caption = "Диапозон"});
  PlaceLabel(Label14, {.left = 176, .top = 16, .caption = "От"});
  PlaceLabel(Label15, {.left = 206, .top = 16, .caption = "До"});
  PlaceValueLabel(Label16,
                  {.left = 172, .top = 30, .width = 24, .alignment = ui::taCenter, .caption = "0"});
  // Black marks an end that is not being edited. The page's handlers turn the chosen end red and
  // rely on the other being black.
  Label16.SetFontColour(ui::clBlack);
  PlaceValueLabel(Label17,
                  {.left = 200, .top = 30, .width = 24, .alignment = ui::taCenter, .caption = "0"});
  PlaceValueLabel(
      Label13,
      {.left = 228, .top = 30, .width = 40, .alignment = ui::taRightJustify, .caption = "0"});
  Label13.SetFontColour(ui::clBlue);
  PlaceLabel(Label18, {.left = 270, .top = 30, .caption = "Гц"});
  Label18.SetFontColour(ui::clBlue);
  // A position is a bin number, so the range stops at Bins - 1 = 575, the last bin.
  // TrackBar5Change stores the position in the band without checking it against the spectrum
  // again.
  PlaceTrackBar(TrackBar5,
                {.left = 0, .top = 46, .width = 299, .min = 0, .max = Bins - 1, .position = 1});
  PlaceControl(Bevel1, {.left = 4, .top = 72, .width = 291, .height = 2});
  Bevel1.SetShape(ui::bsTopLine);
  PlaceLabel(Label23, {.left = 4, .top = 76, .caption = "Выберите частоту для каждой лампы:"});
  // The width is eight columns of 29 plus one pixel of grid line for each, 240 in all, so the
  // lamps show without a scroll bar.
  PlaceGrid(StringGrid1, {.left = 4,
                          .top = 92,
                          .width = 8 * 29 + 8,
                          .height = 22,
                          .cols = LampCount,
                          .rows = 1,
                          .colWidth = 29,
                          .rowHeight = 20});
  // The "0" has to stay last: ComboBox1Change stores the index plus one, so an entry put before
  // the numbers would shift each band by one.
  std::vector<std::string> lampBands = Numbers(1, 8);
  lampBands.push_back("0");  // the lamp follows no band
  PlaceList(ComboBox1, {.left = 250, .top = 92, .width = 40, .items = std::move(lampBands)});

  // ---- Page "Бегущие огни" ----------------------------------------------------------------
  TabSheet3.SetCaption("Бегущие огни");
  // There is one column more than there are lamps. With eight lamps, nine columns of 15 and their
  // lines take 144 of the 161 pixels, which leaves 17 for the vertical scroll bar; the height of
  // 112 shows seven rows of 15 with their lines.
  PlaceGrid(StringGrid2, {.left = 0,
                          .top = 0,
                          .width = 161,
                          .height = 112,
                          .cols = 1 + LampCount,
                          .rows = StepCount,
                          .colWidth = 15,
                          .rowHeight = 15,
                          .scrollBars = ui::ssVertical});
  PlaceLabel(Label19, {.left = 164, .top = 4, .caption = "Использовать интервал:"});
  PlaceList(ComboBox3, {.left = 164, .top = 20, .width = 40, .items = Numbers(1, ProgramCount)});
  // Right-aligned up to 226, with the dash at 229 and Label21 left-aligned from 236, so both
  // numbers keep close to the dash whether they have one digit or two.
  PlaceValueLabel(
      Label20,
      {.left = 206, .top = 24, .width = 20, .alignment = ui::taRightJustify, .caption = "0"});
  PlaceLabel(Label22, {.left = 229, .top = 24, .caption = "-"});
  PlaceValueLabel(Label21, {.left = 236, .top = 24, .width = 20, .caption = "0"});
  PlaceLabel(Label25, {.left = 164, .top = 50, .caption = "Скорость:"});
  PlaceValueLabel(Label26, {.left = 222, .top = 50, .width = 24, .caption = "0"});
  PlaceTrackBar(
      TrackBar7,
      {.left = 160, .top = 64, .width = 139, .min = SpeedMin, .max = SpeedMax, .position = 1});

  PageControl1.SetActivePage(&TabSheet2);

  PlaceControl(SpeedButton2,
               {.left = 5, .top = 200, .width = 94, .height = 22, .caption = "Настройки"});
  SpeedButton2.SetFlat(true);
  PlaceControl(SpeedButton1,
               {.left = 101, .top = 200, .width = 94, .height = 22, .caption = "О программе"});
  SpeedButton1.SetFlat(true);

  // ---- Timers -------------------------------------------------------------------------------
  Timer1.SetEnabled(false);
  Timer2.SetInterval(EngineTickMs);
  // CheckBox3Click switches this timer on and off with the graphics, while the engine's Timer2
  // goes on driving the lamps.
  Timer3.SetInterval(DisplayTickMs);

  // ---- Events, wired once every control holds its design value ------------------------------
  OnCreate = ui::Bind(this, &TForm1::FormCreate);
  // Wired any earlier, the setters above could run handlers and write design values over the
  // engine state: Edit1.SetText("100") would set AutoPeriod to 100. The bound pointer is good for
  // as long as the controls are, because they are members of this form.
  OnMouseDown = ui::Bind(this, &TForm1::FormMouseDown);
  OnMouseMove = ui::Bind(this, &TForm1::FormMouseMove);
  TrackBar1.OnChange = ui::Bind(this, &TForm1::TrackBar1Change);
  TrackBar2.OnChange = ui::Bind(this, &TForm1::TrackBar2Change);
  TrackBar3.OnChange = ui::Bind(this, &TForm1::TrackBar3Change);
  TrackBar4.OnChange = ui::Bind(this, &TForm1::TrackBar4Change);
  // From here on a SetPosition in code runs the handler just as a drag does, provided the position
  // changes. The page handlers depend on this when they move TrackBar5 and TrackBar6 to a band's
  // values.
  TrackBar5.OnChange = ui::Bind(this, &TForm1::TrackBar5Change);
  TrackBar6.OnChange = ui::Bind(this, &TForm1::TrackBar6Change);
  TrackBar7.OnChange = ui::Bind(this, &TForm1::TrackBar7Change);
  RadioGroup1.OnClick = ui::Bind(this, &TForm1::RadioGroup1Click);
  RadioGroup2.OnClick = ui::Bind(this, &TForm1::RadioGroup2Click);
  RadioGroup3.OnClick = ui::Bind(this, &TForm1::RadioGroup3Click);
  RadioGroup4.OnClick = ui::Bind(this, &TForm1::RadioGroup4Click);
  Edit1.OnChange = ui::Bind(this, &TForm1::Edit1Change);
  CheckBox2.OnClick = ui::Bind(this, &TForm1::CheckBox2Click);
  CheckBox3.OnClick = ui::Bind(this, &TForm1::CheckBox3Click);
  CheckListBox1.OnClickCheck = ui::Bind(this, &TForm1::CheckListBox1ClickCheck);
  ComboBox1.OnChange = ui::Bind(this, &TForm1::ComboBox1Change);
  ComboBox2.OnChange = ui::Bind(this, &TForm1::ComboBox2Change);
  ComboBox3.OnChange = ui::Bind(this, &TForm1::ComboBox3Change);
  // These labels act as buttons: a click chooses which end of the band TrackBar5 edits.
  Label16.OnClick = ui::Bind(this, &TForm1::Label16Click);
  Label17.OnClick = ui::Bind(this, &TForm1::Label17Click);
  Label20.OnClick = ui::Bind(this, &TForm1::Label20Click);
  Label21.OnClick = ui::Bind(this, &TForm1::Label21Click);
  StringGrid2.OnClick = ui::Bind(this, &TForm1::StringGrid2Click);
  SpeedButton1.OnClick = ui::Bind(this, &TForm1::SpeedButton1Click);
  SpeedButton2.OnClick = ui::Bind(this, &TForm1::SpeedButton2Click);
  // The order of these three lines does not matter; which timer goes first at one moment follows
  // from their declaration in the class.
  Timer1.OnTimer = ui::Bind(this, &TForm1::Timer1Timer);
  Timer2.OnTimer = ui::Bind(this, &TForm1::Timer2Timer);
  Timer3.OnTimer = ui::Bind(this, &TForm1::Timer3Timer);
}

}  // namespace kivrel
