/*
 * Lets the user pick a port address and writes it to the shared engine state. Showing the form
 * copies the state into the radio group; only Button1 copies the selection back, and both buttons
 * close the window.
 */
#include "form3.h"

#include "placement.h"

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

  PlaceControl(RadioGroup1,
               {.left = 0, .top = 0, .width = 321, .height = 81, .caption = "Адрес LPT-порта"});
  // The order must match PortChoices, because an item's index is used directly as the array index.
  RadioGroup1.SetItems({"0x378 (LPT1)", "0x278 (LPT2)", "0x3BC (LPT3)"});
  RadioGroup1.SetColumns(1);

  PlaceControl(Button2, {.left = 160, .top = 168, .width = 75, .height = 25, .caption = "Cancel"});

  PlaceControl(Button1, {.left = 240, .top = 168, .width = 75, .height = 25, .caption = "OK"});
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
  // An address of 0x278 equals PortChoices[1], so item 1 is selected; an unlisted address leaves
  // the selection untouched.
  for (int i = 0; i < int(PortChoices.size()); ++i)
    if (state_->PortAddress == PortChoices[i]) RadioGroup1.SetItemIndex(i);
}

void TForm3::Button1Click(ui::Object&) {
  const int i = RadioGroup1.ItemIndex();
  // An index outside the array, such as -1 for no selection, stores nothing, yet the form still
  // closes.
  if (i >= 0 && i < int(PortChoices.size())) state_->PortAddress = PortChoices[i];
  Close();
}

void TForm3::Button2Click(ui::Object&) { Close(); }

}  // namespace kivrel
