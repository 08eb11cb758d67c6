#include "form3.h"

namespace kivrel {

TForm3::TForm3(ui::Application& app, EngineState& state) : ui::Form(app), state_(&state) {
  SetName("Form3");
  SetCaption("Настройки");
  SetBorderStyle(ui::bsDialog);
  SetBorderIcons(ui::biSystemMenu);
  SetBorderWidth(5);
  SetClientSize(322, 200);
  SetPosition(ui::poScreenCenter);
  SetColour(ui::clBtnFace);
  SetFontName("MS Sans Serif");
  SetFontHeight(11);

  RadioGroup1.SetName("RadioGroup1");
  RadioGroup1.SetBounds(0, 0, 321, 81);
  RadioGroup1.SetCaption("Адрес LPT-порта");
  RadioGroup1.SetItems({"0x378 (LPT1)", "0x278 (LPT2)", "0x3BC (LPT3)"});
  RadioGroup1.SetColumns(1);

  Button2.SetName("Button2");
  Button2.SetBounds(160, 168, 75, 25);
  Button2.SetCaption("Cancel");

  Button1.SetName("Button1");
  Button1.SetBounds(240, 168, 75, 25);
  Button1.SetCaption("OK");
  Button1.SetDefault(true);

  Button1.SetTabStop(true);
  RadioGroup1.SetTabStop(true);
  Button2.SetTabStop(true);
  Button1.SetTabOrder(0);
  RadioGroup1.SetTabOrder(1);
  Button2.SetTabOrder(2);

  OnShow = ui::Bind(this, &TForm3::FormShow);
  Button1.OnClick = ui::Bind(this, &TForm3::Button1Click);
  Button2.OnClick = ui::Bind(this, &TForm3::Button2Click);
}

void TForm3::FormShow(ui::Object&) {
  for (int i = 0; i < int(PortChoices.size()); ++i)
    if (state_->PortAddress == PortChoices[i]) RadioGroup1.SetItemIndex(i);
}

void TForm3::Button1Click(ui::Object&) {
  const int i = RadioGroup1.ItemIndex();
  if (i >= 0 && i < int(PortChoices.size())) state_->PortAddress = PortChoices[i];
  Close();
}

void TForm3::Button2Click(ui::Object&) { Close(); }

}  // namespace kivrel
