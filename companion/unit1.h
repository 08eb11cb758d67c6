#pragma once
// Unit1: the companion's one window. Twelve vertical level sliders (channels 1 to 12, 0..300)
// and four check boxes that mark channels 9 to 12 as background; every change is written to
// the INI file at once, the window position at exit, and both are read back at start. The
// window also constructs the port connection, which installs the driver when needed and
// probes the ports; nothing looks at it afterwards.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "inifiles.h"
#include "lptio.h"
#include "platform/ini_file.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/skin.h"

namespace companion {

// Where the program keeps its settings on Windows.
inline constexpr const char* SetupIniPath = "C:\\Program Files\\Winamp\\Plugins\\Setup.ini";
inline constexpr const char* ApplicationTitle = "LPTKivrel";
// The channel numbers under the sliders, spaced to stand below them.
inline constexpr const char* ChannelNumbersCaption =
    "1        2        3        4        5        6        7        8                 9        10"
    "        11        12";
inline constexpr ui::Colour LabelColour = ui::Rgb(225, 104, 20);

// What the window needs from the outside world.
struct TForm1Services {
  platform::IniFileSystem* IniFiles = nullptr;
  std::string IniPath = SetupIniPath;
  // Constructs the port connection. The window keeps what it returns for the rest of the
  // process and never destroys it: the device stays open until the process ends.
  std::function<TLptPortConnection*()> MakeConnection;
};

class TForm1 : public ui::Form {
 public:
  TForm1(ui::Application& app, TForm1Services services);

  void FormCreate(ui::Object& sender);
  void FormDestroy(ui::Object& sender);
  void bsSkinSlider1Change(ui::Object& sender);
  void SaveLevels();
  // Answers a press on the window's own surface (background and labels) as one on a title
  // bar, so the borderless window can be dragged by its body.
  void WMNCHitTest(ui::Object& sender, int x, int y, ui::HitTest& result);

  // Set once FormCreate has loaded everything; changes are saved only then.
  bool LevelsLoaded() const { return levelsLoaded_; }
  TLptPortConnection* Connection() const { return LptConnection; }
  const std::array<ui::SkinSlider*, 12>& Sliders() const { return sliders_; }
  const std::array<ui::SkinCheckBox*, 4>& CheckBoxes() const { return checkBoxes_; }

  ui::Named<ui::SkinLabel> bsSkinStdLabel2{this, "bsSkinStdLabel2"};
  ui::Named<ui::SkinPanel> bsSkinPanel1{this, "bsSkinPanel1"};
  ui::Named<ui::SkinSlider> bsSkinSlider1{&bsSkinPanel1, "bsSkinSlider1"};
  ui::Named<ui::SkinSlider> bsSkinSlider2{&bsSkinPanel1, "bsSkinSlider2"};
  ui::Named<ui::SkinSlider> bsSkinSlider3{&bsSkinPanel1, "bsSkinSlider3"};
  ui::Named<ui::SkinSlider> bsSkinSlider4{&bsSkinPanel1, "bsSkinSlider4"};
  ui::Named<ui::SkinSlider> bsSkinSlider5{&bsSkinPanel1, "bsSkinSlider5"};
  ui::Named<ui::SkinSlider> bsSkinSlider6{&bsSkinPanel1, "bsSkinSlider6"};
  ui::Named<ui::SkinSlider> bsSkinSlider7{&bsSkinPanel1, "bsSkinSlider7"};
  ui::Named<ui::SkinSlider> bsSkinSlider8{&bsSkinPanel1, "bsSkinSlider8"};
  ui::Named<ui::SkinPanel> bsSkinPanel2{this, "bsSkinPanel2"};
  ui::Named<ui::SkinSlider> bsSkinSlider9{&bsSkinPanel2, "bsSkinSlider9"};
  ui::Named<ui::SkinSlider> bsSkinSlider10{&bsSkinPanel2, "bsSkinSlider10"};
  ui::Named<ui::SkinSlider> bsSkinSlider11{&bsSkinPanel2, "bsSkinSlider11"};
  ui::Named<ui::SkinSlider> bsSkinSlider12{&bsSkinPanel2, "bsSkinSlider12"};
  ui::Named<ui::SkinLabel> bsSkinStdLabel1{this, "bsSkinStdLabel1"};
  ui::Named<ui::SkinLabel> bsSkinStdLabel4{this, "bsSkinStdLabel4"};
  ui::Named<ui::SkinCheckBox> bsSkinCheckRadioBox1{this, "bsSkinCheckRadioBox1"};
  ui::Named<ui::SkinCheckBox> bsSkinCheckRadioBox2{this, "bsSkinCheckRadioBox2"};
  ui::Named<ui::SkinCheckBox> bsSkinCheckRadioBox3{this, "bsSkinCheckRadioBox3"};
  ui::Named<ui::SkinCheckBox> bsSkinCheckRadioBox4{this, "bsSkinCheckRadioBox4"};

 private:
  TForm1Services services_;
  TLptPortConnection* LptConnection = nullptr;
  // Holds the INI file object during one load or save only.
  std::unique_ptr<TIniFile> SetupIni;
  bool levelsLoaded_ = false;
  std::array<ui::SkinSlider*, 12> sliders_;
  std::array<ui::SkinCheckBox*, 4> checkBoxes_;
};

// The program's start: the application title, then the window as the main form (its creation
// runs FormCreate). The caller runs the application's loop.
TForm1& StartLptKivrel(ui::Application& app, TForm1Services services);

}  // namespace companion
