#pragma once
// The plug-in's main window: the live graph on top (painted by the display tick), every setting of
// the lamp engine below, and the three window timers that drive the engine, the running fires and
// the display. Every control keeps its designer name and is public, because the settings load fills
// them from the registry; every handler writes the engine state at once.
//
// The window runs unchanged on the headless backend (tests, the Linux runner) and with native
// peers. Handlers take the sender like the form library's; tests and the load may call them with
// any object.
#include <cstdint>
#include <functional>

#include "engine_state.h"
#include "platform/port_output.h"
#include "platform/shell.h"
#include "plugin_title.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"

namespace kivrel {

// What the window needs from outside. Port: where the engine tick writes (PortReady still decides
// whether it does); null means nowhere. Shell: opens the About window's links; null opens nothing.
// BeforeEngineTick: run by the engine timer just before each tick (the plug-in takes in a spectrum
// handed over from another thread there); may be empty.
struct Form1Services {
  platform::PortOutput* Port = nullptr;
  platform::Shell* Shell = nullptr;
  std::function<void()> BeforeEngineTick;
};

inline constexpr int Form1IconId = 1;  // the window's own icon in the DLL's resources
inline constexpr uint32_t EngineTickMs = 1;
inline constexpr uint32_t DisplayTickMs = 15;  // until the load sets the stored period

class TForm1 : public ui::Form {
 public:
  TForm1(ui::Application& app, EngineState& state, Form1Services services);
  ~TForm1() override;

  EngineState& State() const { return *state_; }
  const Form1Services& Services() const { return services_; }

  // ---- Operations the settings load and the plug-in's Init use ------------------------------

  // Paints the eight lamp indicators for the byte into LampBitmap and copies them into Image1;
  // nothing without LampBitmap.
  void DrawLampIndicators(uint8_t lampByte);
  // Fills the graph area (578 x 252 at GraphLeft, GraphTop) with the window's button-face colour.
  void BlankGraph();
  // The display tick: display arrays, both bitmaps, the copy onto the window. Nothing without
  // both bitmaps.
  void DisplayTick();

  // ---- Handlers ------------------------------------------------------------------------------
  void FormCreate(ui::Object& sender);
  void FormMouseDown(ui::Object& sender, ui::MouseButton button, ui::ShiftState shift, int x,
                     int y);
  void FormMouseMove(ui::Object& sender, ui::ShiftState shift, int x, int y);
  void TrackBar1Change(ui::Object& sender);
  void TrackBar2Change(ui::Object& sender);
  void TrackBar3Change(ui::Object& sender);
  void TrackBar4Change(ui::Object& sender);
  void TrackBar5Change(ui::Object& sender);
  void TrackBar6Change(ui::Object& sender);
  void TrackBar7Change(ui::Object& sender);
  void RadioGroup1Click(ui::Object& sender);
  void RadioGroup2Click(ui::Object& sender);
  void RadioGroup3Click(ui::Object& sender);
  void RadioGroup4Click(ui::Object& sender);
  void Edit1Change(ui::Object& sender);
  void CheckBox2Click(ui::Object& sender);
  void CheckBox3Click(ui::Object& sender);
  void CheckListBox1ClickCheck(ui::Object& sender);
  void ComboBox1Change(ui::Object& sender);
  void ComboBox2Change(ui::Object& sender);
  void ComboBox3Change(ui::Object& sender);
  void Label16Click(ui::Object& sender);
  void Label17Click(ui::Object& sender);
  void Label20Click(ui::Object& sender);
  void Label21Click(ui::Object& sender);
  void StringGrid2Click(ui::Object& sender);
  void SpeedButton1Click(ui::Object& sender);
  void SpeedButton2Click(ui::Object& sender);
  void Timer1Timer(ui::Object& sender);
  void Timer2Timer(ui::Object& sender);
  void Timer3Timer(ui::Object& sender);

 private:
  EngineState* state_;
  Form1Services services_;

 public:
  // ---- Controls, parents before children ------------------------------------------------------
  // Settings panel along the bottom.
  ui::Named<ui::Panel> Panel2{this, "Panel2"};
  ui::Named<ui::Bevel> Bevel2{&Panel2, "Bevel2"};

  ui::Named<ui::GroupBox> GroupBox4{&Panel2, "GroupBox4"};  // "Использовать эффекты"
  ui::Named<ui::CheckListBox> CheckListBox1{&GroupBox4, "CheckListBox1"};
  ui::Named<ui::Image> Image1{&GroupBox4, "Image1"};

  ui::Named<ui::GroupBox> GroupBox2{&Panel2, "GroupBox2"};  // "Автонастройка"
  ui::Named<ui::RadioGroup> RadioGroup4{&GroupBox2, "RadioGroup4"};
  ui::Named<ui::Label> Label3{&GroupBox2, "Label3"};
  ui::Named<ui::Label> Label28{&GroupBox2, "Label28"};
  ui::Named<ui::Edit> Edit1{&GroupBox2, "Edit1"};
  ui::Named<ui::UpDown> UpDown1{&GroupBox2, "UpDown1"};
  ui::Named<ui::Label> Label10{&GroupBox2, "Label10"};
  ui::Named<ui::Label> Label9{&GroupBox2, "Label9"};
  ui::Named<ui::TrackBar> TrackBar4{&GroupBox2, "TrackBar4"};
  ui::Named<ui::CheckBox> CheckBox2{&GroupBox2, "CheckBox2"};
  ui::Named<ui::CheckBox> CheckBox3{&GroupBox2, "CheckBox3"};

  ui::Named<ui::GroupBox> GroupBox1{&Panel2, "GroupBox1"};  // "Длительность свечения ламп"
  ui::Named<ui::TrackBar> TrackBar1{&GroupBox1, "TrackBar1"};
  ui::Named<ui::Label> Label1{&GroupBox1, "Label1"};
  ui::Named<ui::Label> Label2{&GroupBox1, "Label2"};

  ui::Named<ui::GroupBox> GroupBox5{&Panel2, "GroupBox5"};  // "Настройка эффектов"
  ui::Named<ui::PageControl> PageControl1{&GroupBox5, "PageControl1"};

  // Page "Уровень".
  ui::Named<ui::TabSheet> TabSheet1{&PageControl1, "TabSheet1"};
  ui::Named<ui::RadioGroup> RadioGroup2{&TabSheet1, "RadioGroup2"};
  ui::Named<ui::RadioGroup> RadioGroup1{&TabSheet1, "RadioGroup1"};
  ui::Named<ui::RadioGroup> RadioGroup3{&TabSheet1, "RadioGroup3"};
  ui::Named<ui::Label> Label5{&TabSheet1, "Label5"};
  ui::Named<ui::Label> Label7{&TabSheet1, "Label7"};
  ui::Named<ui::TrackBar> TrackBar2{&TabSheet1, "TrackBar2"};
  ui::Named<ui::Label> Label6{&TabSheet1, "Label6"};
  ui::Named<ui::Label> Label8{&TabSheet1, "Label8"};
  ui::Named<ui::TrackBar> TrackBar3{&TabSheet1, "TrackBar3"};

  // Page "ЦМУ".
  ui::Named<ui::TabSheet> TabSheet2{&PageControl1, "TabSheet2"};
  ui::Named<ui::Label> Label11{&TabSheet2, "Label11"};
  ui::Named<ui::ComboBox> ComboBox2{&TabSheet2, "ComboBox2"};
  ui::Named<ui::Label> Label24{&TabSheet2, "Label24"};
  ui::Named<ui::Label> Label27{&TabSheet2, "Label27"};
  ui::Named<ui::TrackBar> TrackBar6{&TabSheet2, "TrackBar6"};
  ui::Named<ui::Label> Label12{&TabSheet2, "Label12"};
  ui::Named<ui::Label> Label14{&TabSheet2, "Label14"};
  ui::Named<ui::Label> Label15{&TabSheet2, "Label15"};
  ui::Named<ui::Label> Label16{&TabSheet2, "Label16"};
  ui::Named<ui::Label> Label17{&TabSheet2, "Label17"};
  ui::Named<ui::Label> Label13{&TabSheet2, "Label13"};
  ui::Named<ui::Label> Label18{&TabSheet2, "Label18"};
  ui::Named<ui::TrackBar> TrackBar5{&TabSheet2, "TrackBar5"};
  ui::Named<ui::Bevel> Bevel1{&TabSheet2, "Bevel1"};
  ui::Named<ui::Label> Label23{&TabSheet2, "Label23"};
  ui::Named<ui::StringGrid> StringGrid1{&TabSheet2, "StringGrid1"};
  ui::Named<ui::ComboBox> ComboBox1{&TabSheet2, "ComboBox1"};

  // Page "Бегущие огни".
  ui::Named<ui::TabSheet> TabSheet3{&PageControl1, "TabSheet3"};
  ui::Named<ui::StringGrid> StringGrid2{&TabSheet3, "StringGrid2"};
  ui::Named<ui::Label> Label19{&TabSheet3, "Label19"};
  ui::Named<ui::ComboBox> ComboBox3{&TabSheet3, "ComboBox3"};
  ui::Named<ui::Label> Label20{&TabSheet3, "Label20"};
  ui::Named<ui::Label> Label22{&TabSheet3, "Label22"};
  ui::Named<ui::Label> Label21{&TabSheet3, "Label21"};
  ui::Named<ui::Label> Label25{&TabSheet3, "Label25"};
  ui::Named<ui::Label> Label26{&TabSheet3, "Label26"};
  ui::Named<ui::TrackBar> TrackBar7{&TabSheet3, "TrackBar7"};

  ui::Named<ui::SpeedButton> SpeedButton2{&Panel2, "SpeedButton2"};  // "Настройки"
  ui::Named<ui::SpeedButton> SpeedButton1{&Panel2, "SpeedButton1"};  // "О программе"

  // Created in this order, so at one moment a running-fire step is taken before the engine tick
  // that ORs it in, and the display shows that tick's result.
  ui::Named<ui::Timer> Timer1{this, "Timer1"};
  ui::Named<ui::Timer> Timer2{this, "Timer2"};
  ui::Named<ui::Timer> Timer3{this, "Timer3"};
};

// The Timer1 rule of the effects list: off -> on starts it, on -> off stops it, else no change.
void FollowRunningFires(ui::Timer& timer, bool wasOn, bool isOn);

}  // namespace kivrel
