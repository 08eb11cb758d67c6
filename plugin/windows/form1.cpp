// The main window itself and its settings panel: the timers, the display, the curve under the
// mouse, lamp hold, auto-calibration, the effects list, and the two dialogs. The layout is in
// form1_layout.cpp, the handlers of the three pages in their own files.
#include "form1.h"

#include <charconv>
#include <string>
#include <system_error>

#include "curve_editor.h"
#include "engine.h"
#include "form2.h"
#include "form3.h"
#include "spectrum_display.h"

namespace kivrel {
namespace {

// Where the engine writes when the window was given no port.
class DiscardPortOutput final : public platform::PortOutput {
 public:
  void WriteByte(uint16_t, uint8_t) override {}
};
DiscardPortOutput discardPort;

}  // namespace

TForm1::~TForm1() = default;

// ---- Window ------------------------------------------------------------------------------------

void TForm1::FormCreate(ui::Object&) { SetCaption(PluginTitle); }

void TForm1::Timer2Timer(ui::Object&) {
  if (services_.BeforeEngineTick) services_.BeforeEngineTick();
  platform::PortOutput& port = services_.Port != nullptr ? *services_.Port : discardPort;
  EngineTick(State(), port, TrackBar6.Max());
}

void TForm1::Timer3Timer(ui::Object&) { DisplayTick(); }

void TForm1::DisplayTick() {
  // Where the window system repainted the graph area, the tick copies the whole graph again.
  const ui::Rect graph{GraphLeft, GraphTop, GraphLeft + GraphWidth, GraphTop + GraphHeight};
  if (!ui::Intersect(TakeExposed(), graph).IsEmpty()) State().GraphShown = false;
  kivrel::DisplayTick(State(), Canvas(), Image1);
}

void TForm1::DrawLampIndicators(uint8_t lampByte) {
  kivrel::DrawLampIndicators(State(), Image1, lampByte);
}

void TForm1::BlankGraph() {
  BlankGraphArea(Canvas());
  State().GraphShown = false;
}

void TForm1::FormMouseDown(ui::Object&, ui::MouseButton, ui::ShiftState, int, int y) {
  CurveMouseDown(State(), y);
}

void TForm1::FormMouseMove(ui::Object&, ui::ShiftState shift, int x, int y) {
  if (const auto cursor = CurveMouseMove(State(), shift, x, y)) SetCursor(*cursor);
}

// ---- Lamp hold, auto-calibration, effects, graphics --------------------------------------------

void TForm1::TrackBar1Change(ui::Object&) {
  EngineState& s = State();
  s.Duration = TrackBar1.Position();
  for (int32_t& t : s.LampTimers)
    if (t > s.Duration) t = s.Duration;
  Label1.SetCaption(std::to_string(TrackBar1.Position()));
}

void TForm1::TrackBar4Change(ui::Object&) {
  State().Level = TrackBar4.Max() - TrackBar4.Position() + 1;
  Label9.SetCaption(std::to_string(TrackBar4.Position()));
}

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
