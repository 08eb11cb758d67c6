#include "unit1.h"

#include <array>
#include <stdexcept>

namespace companion {

namespace {

// Creates the INI file object for one load or save and releases it at the end, also when an
// error ends it. Whatever the slot held before comes back, so a save that ran inside another
// one (from an event raised while it runs) cannot pull the object out from under it.
class IniSession {
 public:
  IniSession(std::unique_ptr<TIniFile>& slot, platform::IniFileSystem& files,
             const std::string& path)
      : slot_(slot), previous_(std::move(slot)) {
    slot_ = std::make_unique<TIniFile>(files, path);
  }
  ~IniSession() { slot_ = std::move(previous_); }
  IniSession(const IniSession&) = delete;
  IniSession& operator=(const IniSession&) = delete;

 private:
  std::unique_ptr<TIniFile>& slot_;
  std::unique_ptr<TIniFile> previous_;
};

void StyleLabel(ui::SkinLabel& label, int left, int top, int width, int height, const char* caption,
                int fontHeight) {
  // The laid-out sizes hold whatever font the system substitutes, so a wider one cannot push a
  // label over the check boxes.
  label.SetAutoSize(false);
  label.SetBounds(left, top, width, height);
  label.SetCaption(caption);
  label.SetFontName("Arial");
  label.SetFontHeight(fontHeight);
  label.SetTransparent(true);
}

// "U1", "F9", "bsSkinSlider12": built by appending, which the cross compiler's overlap
// analysis does not misread as it does a chain of string additions.
std::string Numbered(const char* prefix, int n) {
  std::string name(prefix);
  name.append(std::to_string(n));
  return name;
}

}  // namespace

TForm1::TForm1(ui::Application& app, TForm1Services services)
    : ui::Form(app),
      services_(std::move(services)),
      sliders_{&bsSkinSlider1, &bsSkinSlider2,  &bsSkinSlider3,  &bsSkinSlider4,
               &bsSkinSlider5, &bsSkinSlider6,  &bsSkinSlider7,  &bsSkinSlider8,
               &bsSkinSlider9, &bsSkinSlider10, &bsSkinSlider11, &bsSkinSlider12},
      checkBoxes_{&bsSkinCheckRadioBox1, &bsSkinCheckRadioBox2, &bsSkinCheckRadioBox3,
                  &bsSkinCheckRadioBox4} {
  if (services_.IniFiles == nullptr) throw std::invalid_argument("TForm1 needs INI files");

  SetName("Form1");
  SetCaption("LPT-Kivrel");
  SetBorderStyle(ui::bsNone);
  SetBorderIcons(0);
  SetSkinned(true);
  SetPosition(ui::poDesigned);
  SetLeft(191);
  SetTop(113);
  SetClientSize(275, 116);
  SetColour(ui::clSkyBlue);
  ui::Font font;  // "MS Sans Serif", 11 pixels
  SetFont(font);

  StyleLabel(bsSkinStdLabel2, 124, 1, 37, 12, "Уровень", 9);
  bsSkinStdLabel2.SetAlignment(ui::taCenter);

  bsSkinPanel1.SetBounds(1, 13, 169, 62);
  bsSkinPanel2.SetBounds(176, 13, 97, 62);
  for (ui::SkinPanel* panel : {&bsSkinPanel1, &bsSkinPanel2}) {
    panel->SetBorderStyle(ui::bsSingle);
    panel->SetShowCaption(false);
  }

  for (int k = 1; k <= 12; ++k) {
    ui::SkinSlider& slider = *sliders_[k - 1];
    const int left = k <= 8 ? -3 + 20 * (k - 1) : -2 + 24 * (k - 9);
    slider.SetBounds(left, -4, 25, 69);
    slider.SetOrientation(ui::trVertical);
    slider.SetMinValue(0);
    slider.SetMaxValue(300);
    slider.SetShowTicks(true);
    slider.SetSmoothThumb(true);
    slider.OnChange = ui::Bind(this, &TForm1::bsSkinSlider1Change);
  }

  StyleLabel(bsSkinStdLabel1, 10, 78, 254, 10, ChannelNumbersCaption, 8);
  StyleLabel(bsSkinStdLabel4, 76, 96, 102, 12, "Использовать как фон -", 9);

  const std::array<int, 4> boxLeft = {182, 206, 230, 252};
  for (int j = 0; j < 4; ++j) {
    ui::SkinCheckBox& box = *checkBoxes_[j];
    box.SetBounds(boxLeft[j], 92, 17, 20);
    box.SetCaption("");
    box.SetFlat(true);
    box.OnClick = ui::Bind(this, &TForm1::bsSkinSlider1Change);
  }

  OnCreate = ui::Bind(this, &TForm1::FormCreate);
  // The window may go from the application's own teardown, where nothing else would catch an
  // error of the save; it is shown like any other.
  OnDestroy = [this](ui::Object& sender) { App().Dispatch([&] { FormDestroy(sender); }); };
  OnHitTest = ui::Bind(this, &TForm1::WMNCHitTest);
}

void TForm1::FormCreate(ui::Object&) {
  for (ui::SkinLabel* label : {&bsSkinStdLabel1, &bsSkinStdLabel2, &bsSkinStdLabel4}) {
    label->SetFontColour(LabelColour);
  }

  if (services_.MakeConnection) LptConnection = services_.MakeConnection();

  IniSession session(SetupIni, *services_.IniFiles, services_.IniPath);
  SetLeft(StrToInt(SetupIni->ReadString("Pos", "Left", "")));
  SetTop(StrToInt(SetupIni->ReadString("Pos", "Top", "")));

  for (int k = 1; k <= 12; ++k) {
    const int level = StrToInt(SetupIni->ReadString("Uroven", Numbered("U", k), ""));
    sliders_[k - 1]->SetValue(level);
  }

  std::array<int, 4> flags{};
  for (int j = 0; j < 4; ++j) {
    flags[j] = StrToInt(SetupIni->ReadString("Fon", Numbered("F", j + 9), ""));
  }
  for (int j = 0; j < 4; ++j) {
    if (flags[j] == 1) checkBoxes_[j]->SetChecked(true);
  }

  SetupIni.reset();
  levelsLoaded_ = true;
}

void TForm1::bsSkinSlider1Change(ui::Object&) {
  if (levelsLoaded_) SaveLevels();
}

void TForm1::SaveLevels() {
  IniSession session(SetupIni, *services_.IniFiles, services_.IniPath);
  for (int k = 1; k <= 12; ++k) {
    SetupIni->WriteString("Uroven", Numbered("U", k), IntToStr(sliders_[k - 1]->Value()));
  }
  for (int j = 0; j < 4; ++j) {
    SetupIni->WriteString("Fon", Numbered("F", j + 9), checkBoxes_[j]->Checked() ? "1" : "0");
  }
}

void TForm1::FormDestroy(ui::Object&) {
  IniSession session(SetupIni, *services_.IniFiles, services_.IniPath);
  SetupIni->WriteString("Pos", "Top", IntToStr(Top()));
  SetupIni->WriteString("Pos", "Left", IntToStr(Left()));
}

void TForm1::WMNCHitTest(ui::Object&, int, int, ui::HitTest& result) {
  if (result == ui::HitTest::Client) result = ui::HitTest::Caption;
}

TForm1& StartLptKivrel(ui::Application& app, TForm1Services services) {
  app.SetTitle(ApplicationTitle);
  TForm1& form = app.CreateForm<TForm1>(std::move(services));
  if (app.MainForm() == nullptr) app.SetMainForm(&form);
  return form;
}

}  // namespace companion
