#include "form1.h"

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "curve_editor.h"
#include "engine.h"
#include "form2.h"
#include "form3.h"
#include "running_fires.h"
#include "spectrum_display.h"

namespace kivrel {
namespace {

constexpr int HertzPerBin = 38;

// Where the engine writes when the window was given no port.
class DiscardPortOutput final : public platform::PortOutput {
 public:
  void WriteByte(uint16_t, uint8_t) override {}
};
DiscardPortOutput discardPort;

std::vector<std::string> Numbers(int first, int last) {
  std::vector<std::string> items;
  for (int i = first; i <= last; ++i) items.push_back(std::to_string(i));
  return items;
}

void PlaceLabel(ui::Label& label, const char* name, int left, int top, const char* caption) {
  label.SetName(name);
  label.SetBounds(left, top, 0, 13);
  label.SetCaption(caption);
}

// A label of fixed width whose text the window changes.
void PlaceValueLabel(ui::Label& label, const char* name, int left, int top, int width,
                     ui::Alignment alignment, const char* caption) {
  label.SetName(name);
  label.SetAutoSize(false);
  label.SetAlignment(alignment);
  label.SetBounds(left, top, width, 13);
  label.SetCaption(caption);
}

void PlaceTrackBar(ui::TrackBar& bar, const char* name, int left, int top, int width, int min,
                   int max, int position) {
  bar.SetName(name);
  bar.SetBounds(left, top, width, 24);
  bar.SetRange(min, max);
  bar.SetPosition(position);
}

void PlaceList(ui::ComboBox& box, const char* name, int left, int top, int width,
               std::vector<std::string> items) {
  box.SetName(name);
  box.SetBounds(left, top, width, 21);
  box.SetStyle(ui::csDropDownList);
  box.SetItems(std::move(items));
}

int BandOf(const ui::ComboBox& box) {
  const int b = box.ItemIndex();
  return b >= 0 && b < BandCount ? b : -1;
}

}  // namespace

TForm1::TForm1(ui::Application& app, EngineState& state, Form1Services services)
    : ui::Form(app), state_(&state), services_(std::move(services)) {
  SetName("Form1");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons(ui::biSystemMenu | ui::biMinimize);
  SetClientSize(599, 501);
  SetPosition(ui::poDesktopCenter);
  SetColour(ui::clBtnFace);
  SetFontName("MS Sans Serif");
  SetFontHeight(11);
  SetIcon(Form1IconId);

  // ---- Settings panel ----------------------------------------------------------------------
  Panel2.SetName("Panel2");
  Panel2.SetBounds(0, 273, 599, 228);
  Panel2.SetAlign(ui::alBottom);
  Panel2.SetBevelOuter(ui::bvNone);
  Panel2.SetBevelInner(ui::bvNone);
  Panel2.SetShowCaption(false);
  Bevel2.SetName("Bevel2");
  Bevel2.SetBounds(0, 0, 599, 2);
  Bevel2.SetShape(ui::bsTopLine);
  Bevel2.SetStyle(ui::bsRaised);

  GroupBox4.SetName("GroupBox4");
  GroupBox4.SetBounds(5, 7, 273, 78);
  GroupBox4.SetCaption("Использовать эффекты");
  CheckListBox1.SetName("CheckListBox1");
  CheckListBox1.SetBounds(2, 14, 269, 34);
  CheckListBox1.SetBorderStyle(ui::bsNone);
  CheckListBox1.SetColumns(2);
  CheckListBox1.SetItems({"Уровень", "ЦМУ", "Бегущие огни", "Инвертирование"});
  Image1.SetName("Image1");
  Image1.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);

  GroupBox2.SetName("GroupBox2");
  GroupBox2.SetBounds(5, 86, 273, 112);
  GroupBox2.SetCaption("Автонастройка");
  RadioGroup4.SetName("RadioGroup4");
  RadioGroup4.SetBounds(6, 12, 81, 74);
  RadioGroup4.SetItems({"Нет", "Уровень", "Спектр"});
  PlaceLabel(Label3, "Label3", 96, 16, "Обновлять");
  PlaceLabel(Label28, "Label28", 96, 30, "через, мс.");
  Edit1.SetName("Edit1");
  Edit1.SetBounds(160, 28, 41, 16);
  Edit1.SetReadOnly(true);
  Edit1.SetBorderStyle(ui::bsNone);
  Edit1.SetFontHeight(13);
  UpDown1.SetName("UpDown1");
  UpDown1.SetBounds(201, 24, 15, 21);
  UpDown1.SetMin(100);
  UpDown1.SetMax(10000);
  UpDown1.SetIncrement(100);
  UpDown1.SetThousands(false);
  UpDown1.SetPosition(100);
  UpDown1.SetAssociate(&Edit1);
  Edit1.SetText("100");
  PlaceLabel(Label10, "Label10", 96, 50, "Уровень:");
  PlaceValueLabel(Label9, "Label9", 152, 50, 24, ui::taLeftJustify, "20");
  PlaceTrackBar(TrackBar4, "TrackBar4", 90, 64, 178, 0, 19, 0);
  CheckBox2.SetName("CheckBox2");
  CheckBox2.SetBounds(4, 90, 136, 17);
  CheckBox2.SetCaption("Сохранять при откл.");
  CheckBox3.SetName("CheckBox3");
  CheckBox3.SetBounds(140, 90, 131, 17);
  CheckBox3.SetCaption("Отображать графику");

  GroupBox1.SetName("GroupBox1");
  GroupBox1.SetBounds(279, 7, 315, 50);
  GroupBox1.SetCaption("Длительность свечения ламп");
  PlaceTrackBar(TrackBar1, "TrackBar1", 4, 18, 236, 0, 500, 0);
  PlaceValueLabel(Label1, "Label1", 242, 24, 24, ui::taRightJustify, "500");
  PlaceLabel(Label2, "Label2", 266, 24, " мс.");

  GroupBox5.SetName("GroupBox5");
  GroupBox5.SetBounds(279, 57, 315, 169);
  GroupBox5.SetCaption("Настройка эффектов");
  PageControl1.SetName("PageControl1");
  PageControl1.SetBounds(4, 15, 307, 150);
  PageControl1.SetMultiLine(true);

  // ---- Page "Уровень" ----------------------------------------------------------------------
  TabSheet1.SetName("TabSheet1");
  TabSheet1.SetCaption("Уровень");
  RadioGroup2.SetName("RadioGroup2");
  RadioGroup2.SetBounds(2, 0, 96, 56);
  RadioGroup2.SetItems({"Центр", "Край"});
  RadioGroup1.SetName("RadioGroup1");
  RadioGroup1.SetBounds(101, 0, 96, 56);
  RadioGroup1.SetItems({"Справа", "Слева"});
  RadioGroup3.SetName("RadioGroup3");
  RadioGroup3.SetBounds(200, 0, 96, 56);
  RadioGroup3.SetItems({"Свет", "Тень"});
  PlaceLabel(Label5, "Label5", 6, 60, "Чувствительность:");
  PlaceValueLabel(Label7, "Label7", 112, 60, 24, ui::taLeftJustify, "100");
  PlaceTrackBar(TrackBar2, "TrackBar2", 2, 74, 146, 0, 100, 0);
  PlaceLabel(Label6, "Label6", 154, 60, "Нижний предел:");
  PlaceValueLabel(Label8, "Label8", 252, 60, 24, ui::taLeftJustify, "100");
  PlaceTrackBar(TrackBar3, "TrackBar3", 150, 74, 146, 0, 100, 0);

  // ---- Page "ЦМУ" ---------------------------------------------------------------------------
  TabSheet2.SetName("TabSheet2");
  TabSheet2.SetCaption("ЦМУ");
  PlaceLabel(Label11, "Label11", 4, 2, "Частота");
  PlaceList(ComboBox2, "ComboBox2", 4, 16, 44, Numbers(1, 8));
  PlaceLabel(Label24, "Label24", 56, 2, "Чувствительность:");
  PlaceValueLabel(Label27, "Label27", 158, 2, 20, ui::taLeftJustify, "0");
  PlaceTrackBar(TrackBar6, "TrackBar6", 52, 16, 118, 1, BandSensMaxDefault, 1);
  PlaceLabel(Label12, "Label12", 182, 2, "Диапозон");
  PlaceLabel(Label14, "Label14", 176, 16, "От");
  PlaceLabel(Label15, "Label15", 206, 16, "До");
  PlaceValueLabel(Label16, "Label16", 172, 30, 24, ui::taCenter, "0");
  Label16.SetFontColour(ui::clBlack);
  PlaceValueLabel(Label17, "Label17", 200, 30, 24, ui::taCenter, "0");
  PlaceValueLabel(Label13, "Label13", 228, 30, 40, ui::taRightJustify, "0");
  Label13.SetFontColour(ui::clBlue);
  PlaceLabel(Label18, "Label18", 270, 30, "Гц");
  Label18.SetFontColour(ui::clBlue);
  PlaceTrackBar(TrackBar5, "TrackBar5", 0, 46, 299, 0, Bins - 1, 1);
  Bevel1.SetName("Bevel1");
  Bevel1.SetBounds(4, 72, 291, 2);
  Bevel1.SetShape(ui::bsTopLine);
  PlaceLabel(Label23, "Label23", 4, 76, "Выберите частоту для каждой лампы:");
  StringGrid1.SetName("StringGrid1");
  StringGrid1.SetBounds(4, 92, 8 * 29 + 8, 22);
  StringGrid1.SetColCount(LampCount);
  StringGrid1.SetRowCount(1);
  StringGrid1.SetFixedCols(0);
  StringGrid1.SetFixedRows(0);
  StringGrid1.SetDefaultColWidth(29);
  StringGrid1.SetDefaultRowHeight(20);
  StringGrid1.SetBorderStyle(ui::bsNone);
  StringGrid1.SetScrollBars(ui::ssNone);
  StringGrid1.SetOptions(ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine |
                         ui::goHorzLine);
  PlaceList(ComboBox1, "ComboBox1", 250, 92, 40, [] {
    auto items = Numbers(1, 8);
    items.push_back("0");
    return items;
  }());

  // ---- Page "Бегущие огни" ----------------------------------------------------------------
  TabSheet3.SetName("TabSheet3");
  TabSheet3.SetCaption("Бегущие огни");
  StringGrid2.SetName("StringGrid2");
  StringGrid2.SetBounds(0, 0, 161, 112);
  StringGrid2.SetColCount(1 + LampCount);
  StringGrid2.SetRowCount(StepCount);
  StringGrid2.SetFixedCols(0);
  StringGrid2.SetFixedRows(0);
  StringGrid2.SetDefaultColWidth(15);
  StringGrid2.SetDefaultRowHeight(15);
  StringGrid2.SetBorderStyle(ui::bsNone);
  StringGrid2.SetScrollBars(ui::ssVertical);
  StringGrid2.SetOptions(ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine |
                         ui::goHorzLine);
  PlaceLabel(Label19, "Label19", 164, 4, "Использовать интервал:");
  PlaceList(ComboBox3, "ComboBox3", 164, 20, 40, Numbers(1, ProgramCount));
  PlaceValueLabel(Label20, "Label20", 206, 24, 20, ui::taRightJustify, "0");
  PlaceLabel(Label22, "Label22", 229, 24, "-");
  PlaceValueLabel(Label21, "Label21", 236, 24, 20, ui::taLeftJustify, "0");
  PlaceLabel(Label25, "Label25", 164, 50, "Скорость:");
  PlaceValueLabel(Label26, "Label26", 222, 50, 24, ui::taLeftJustify, "0");
  PlaceTrackBar(TrackBar7, "TrackBar7", 160, 64, 139, SpeedMin, SpeedMax, 1);

  PageControl1.SetActivePage(&TabSheet2);

  SpeedButton2.SetName("SpeedButton2");
  SpeedButton2.SetBounds(5, 200, 94, 22);
  SpeedButton2.SetFlat(true);
  SpeedButton2.SetCaption("Настройки");
  SpeedButton1.SetName("SpeedButton1");
  SpeedButton1.SetBounds(101, 200, 94, 22);
  SpeedButton1.SetFlat(true);
  SpeedButton1.SetCaption("О программе");

  // ---- Timers -------------------------------------------------------------------------------
  Timer1.SetName("Timer1");
  Timer1.SetEnabled(false);
  Timer2.SetName("Timer2");
  Timer2.SetInterval(EngineTickMs);
  Timer3.SetName("Timer3");
  Timer3.SetInterval(DisplayTickMs);

  // ---- Events, wired once every control holds its design value ------------------------------
  OnCreate = ui::Bind(this, &TForm1::FormCreate);
  OnMouseDown = ui::Bind(this, &TForm1::FormMouseDown);
  OnMouseMove = ui::Bind(this, &TForm1::FormMouseMove);
  TrackBar1.OnChange = ui::Bind(this, &TForm1::TrackBar1Change);
  TrackBar2.OnChange = ui::Bind(this, &TForm1::TrackBar2Change);
  TrackBar3.OnChange = ui::Bind(this, &TForm1::TrackBar3Change);
  TrackBar4.OnChange = ui::Bind(this, &TForm1::TrackBar4Change);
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
  Label16.OnClick = ui::Bind(this, &TForm1::Label16Click);
  Label17.OnClick = ui::Bind(this, &TForm1::Label17Click);
  Label20.OnClick = ui::Bind(this, &TForm1::Label20Click);
  Label21.OnClick = ui::Bind(this, &TForm1::Label21Click);
  StringGrid2.OnClick = ui::Bind(this, &TForm1::StringGrid2Click);
  SpeedButton1.OnClick = ui::Bind(this, &TForm1::SpeedButton1Click);
  SpeedButton2.OnClick = ui::Bind(this, &TForm1::SpeedButton2Click);
  Timer1.OnTimer = ui::Bind(this, &TForm1::Timer1Timer);
  Timer2.OnTimer = ui::Bind(this, &TForm1::Timer2Timer);
  Timer3.OnTimer = ui::Bind(this, &TForm1::Timer3Timer);
}

TForm1::~TForm1() = default;

// ---- Window ------------------------------------------------------------------------------------

void TForm1::FormCreate(ui::Object&) { SetCaption(Form1Caption); }

void TForm1::Timer2Timer(ui::Object&) {
  if (services_.BeforeEngineTick) services_.BeforeEngineTick();
  platform::PortOutput& port = services_.Port != nullptr ? *services_.Port : discardPort;
  EngineTick(State(), port, TrackBar6.Max());
}

void TForm1::Timer3Timer(ui::Object&) { DisplayTick(); }

void TForm1::DisplayTick() { kivrel::DisplayTick(State(), Canvas(), Image1); }

void TForm1::DrawLampIndicators(uint8_t lampByte) {
  kivrel::DrawLampIndicators(State(), Image1, lampByte);
}

void TForm1::BlankGraph() { BlankGraphArea(Canvas()); }

void TForm1::FormMouseDown(ui::Object&, ui::MouseButton, ui::ShiftState, int, int y) {
  CurveMouseDown(State(), y);
}

void TForm1::FormMouseMove(ui::Object&, ui::ShiftState shift, int x, int y) {
  if (const auto cursor = CurveMouseMove(State(), shift, x, y)) SetCursor(*cursor);
}

// ---- Lamp hold, Level page, auto-calibration ---------------------------------------------------

void TForm1::TrackBar1Change(ui::Object&) {
  EngineState& s = State();
  s.Duration = TrackBar1.Position();
  for (int32_t& t : s.LampTimers)
    if (t > s.Duration) t = s.Duration;
  Label1.SetCaption(std::to_string(TrackBar1.Position()));
}

void TForm1::TrackBar2Change(ui::Object&) {
  State().Sens = TrackBar2.Max() - TrackBar2.Position();
  Label7.SetCaption(std::to_string(TrackBar2.Position()));
}

void TForm1::TrackBar3Change(ui::Object&) {
  State().DownLimit = TrackBar3.Position();
  Label8.SetCaption(std::to_string(TrackBar3.Position()));
}

void TForm1::TrackBar4Change(ui::Object&) {
  State().Level = TrackBar4.Max() - TrackBar4.Position() + 1;
  Label9.SetCaption(std::to_string(TrackBar4.Position()));
}

void TForm1::RadioGroup1Click(ui::Object&) { State().RightSide = RadioGroup1.ItemIndex() == 0; }
void TForm1::RadioGroup2Click(ui::Object&) { State().CentreMode = RadioGroup2.ItemIndex() == 0; }
void TForm1::RadioGroup3Click(ui::Object&) { State().BrightMode = RadioGroup3.ItemIndex() == 0; }

void TForm1::RadioGroup4Click(ui::Object&) { SwitchAutoMode(State(), RadioGroup4.ItemIndex()); }

void TForm1::Edit1Change(ui::Object&) {
  // The edit is read-only and only ever holds a whole number; anything else is not a period.
  const std::string& text = Edit1.Text();
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size()) State().AutoPeriod = value;
}

void TForm1::CheckBox2Click(ui::Object&) { State().SaveOnOff = CheckBox2.Checked(); }

void TForm1::CheckBox3Click(ui::Object&) {
  EngineState& s = State();
  s.ShowGraphics = CheckBox3.Checked();
  Timer3.SetEnabled(s.ShowGraphics);
  if (!s.ShowGraphics) {
    BlankGraph();
    DrawLampIndicators(0);
  }
}

void TForm1::CheckListBox1ClickCheck(ui::Object&) {
  EngineState& s = State();
  const bool wasStreamy = s.EffectStreamy;
  s.EffectLevel = CheckListBox1.Checked(0);
  s.EffectCMU = CheckListBox1.Checked(1);
  s.EffectStreamy = CheckListBox1.Checked(2);
  s.EffectInversion = CheckListBox1.Checked(3);
  FollowRunningFires(Timer1, wasStreamy, s.EffectStreamy);
}

// ---- Page "ЦМУ" -------------------------------------------------------------------------------

void TForm1::ComboBox2Change(ui::Object&) {
  EngineState& s = State();
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  if (s.BandEditEnd == 0) {
    s.BandEditEnd = 1;
    Label16.SetFontColour(ui::clRed);
  }
  TrackBar6.SetPosition(s.BandSens[b]);
  if (s.BandEditEnd == 1) TrackBar5.SetPosition(s.BandFrom[b]);
  if (s.BandEditEnd == 2) TrackBar5.SetPosition(s.BandTo[b]);
  Label16.SetCaption(std::to_string(s.BandFrom[b]));
  Label17.SetCaption(std::to_string(s.BandTo[b]));
}

void TForm1::Label16Click(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  Label16.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clBlack);
  Label16.SetFontColour(ui::clRed);
  State().BandEditEnd = 1;
  TrackBar5.SetPosition(State().BandFrom[b]);
}

void TForm1::Label17Click(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  Label16.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clRed);
  State().BandEditEnd = 2;
  TrackBar5.SetPosition(State().BandTo[b]);
}

void TForm1::TrackBar5Change(ui::Object&) {
  EngineState& s = State();
  const int b = BandOf(ComboBox2);
  if (b >= 0 && s.BandEditEnd == 1) {
    s.BandFrom[b] = TrackBar5.Position();
    if (s.BandFrom[b] > s.BandTo[b]) s.BandFrom[b] = s.BandTo[b];
    // Moves the slider back when the end was stopped at the other end; that runs this handler
    // once more with the stopped position.
    TrackBar5.SetPosition(s.BandFrom[b]);
    Label16.SetCaption(std::to_string(s.BandFrom[b]));
  } else if (b >= 0 && s.BandEditEnd == 2) {
    s.BandTo[b] = TrackBar5.Position();
    if (s.BandTo[b] < s.BandFrom[b]) s.BandTo[b] = s.BandFrom[b];
    TrackBar5.SetPosition(s.BandTo[b]);
    Label17.SetCaption(std::to_string(s.BandTo[b]));
  }
  Label13.SetCaption(std::to_string(TrackBar5.Position() * HertzPerBin));
}

void TForm1::TrackBar6Change(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  State().BandSens[b] = TrackBar6.Position();
  Label27.SetCaption(std::to_string(State().BandSens[b]));
}

void TForm1::ComboBox1Change(ui::Object&) {
  const int item = ComboBox1.ItemIndex();
  if (item < 0 || item >= ComboBox1.Count()) return;
  const int c0 = StringGrid1.Col();
  if (c0 < 0 || c0 >= LampCount) return;
  StringGrid1.SetCell(c0, 0, ComboBox1.Item(item));
  State().LampBand[c0] = item + 1;
}

// ---- Dialogs -----------------------------------------------------------------------------------

namespace {

// Shows a dialog the application owns modally and destroys it when it closes, with the state's
// reference to it set exactly while it exists.
template <class F>
void RunDialog(ui::Application& app, F*& reference, F& dialog) {
  reference = &dialog;
  struct Cleanup {
    ui::Application& App;
    F*& Reference;
    F& Dialog;
    ~Cleanup() {
      Reference = nullptr;
      App.DestroyForm(Dialog);
    }
  } cleanup{app, reference, dialog};
  dialog.ShowModal();
}

}  // namespace

void TForm1::SpeedButton1Click(ui::Object&) {
  if (State().Form2 != nullptr) return;
  RunDialog(App(), State().Form2, App().CreateForm<TForm2>(services_.Shell));
}

void TForm1::SpeedButton2Click(ui::Object&) {
  if (State().Form3 != nullptr) return;
  RunDialog(App(), State().Form3, App().CreateForm<TForm3>(State()));
}

}  // namespace kivrel
