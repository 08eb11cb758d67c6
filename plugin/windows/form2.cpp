#include "form2.h"

#include <string>

namespace kivrel {
namespace {

constexpr int LabelFontHeight = 13;

void PlaceLabel(ui::Label& label, const char* name, int left, int top, int width, int height) {
  label.SetName(name);
  label.SetAutoSize(false);
  label.SetBounds(left, top, width, height);
  label.SetFontHeight(LabelFontHeight);
}

void MakeLink(ui::Label& label) {
  label.SetFontColour(ui::clBlue);
  label.SetCursor(ui::crHandPoint);
}

}  // namespace

TForm2::TForm2(ui::Application& app, platform::Shell* shell) : ui::Form(app), shell_(shell) {
  SetName("Form2");
  SetCaption("О программе");
  SetBorderStyle(ui::bsDialog);
  SetBorderIcons(ui::biSystemMenu);
  SetBorderWidth(5);
  SetClientSize(347, 251);
  SetIcon(Form2IconId);
  SetPosition(ui::poScreenCenter);
  SetColour(ui::clBtnFace);
  SetFontName("MS Sans Serif");
  SetFontHeight(11);

  PlaceLabel(Label1, "Label1", 0, 0, 345, 16);
  Label1.SetAlignment(ui::taCenter);
  Label1.SetFontBold(true);
  Label1.SetWordWrap(true);
  Label1.SetCaption("Plug-in WinAmp vis_Kivrel - ЦМУ через LPT-порт.");

  Panel2.SetName("Panel2");
  Panel2.SetBounds(0, 25, 345, 192);
  Panel2.SetBevelInner(ui::bvRaised);
  Panel2.SetBevelOuter(ui::bvLowered);
  Panel2.SetCaption("");
  Panel2.SetShowCaption(false);

  PlaceLabel(Label7, "Label7", 4, 32, 335, 32);
  Label7.SetWordWrap(true);
  Label7.SetCaption(
      "Если у Вас возникнут какие то вопросы по работе программы, направляейте их по адресу");

  PlaceLabel(Label12, "Label12", 4, 64, 122, 16);
  MakeLink(Label12);
  Label12.SetCaption(ContactAddress);

  PlaceLabel(Label11, "Label11", 4, 93, 111, 16);
  Label11.SetCaption("Сайт программы:");

  PlaceLabel(Label10, "Label10", 120, 93, 105, 16);
  MakeLink(Label10);
  Label10.SetCaption(SiteHost);

  Button1.SetName("Button1");
  Button1.SetBounds(271, 224, 75, 25);
  Button1.SetCaption("Ok");
  Button1.SetTabStop(true);

  Button1.OnClick = ui::Bind(this, &TForm2::Button1Click);
  Label12.OnClick = ui::Bind(this, &TForm2::Label12Click);
  Label10.OnClick = ui::Bind(this, &TForm2::Label10Click);
}

void TForm2::Button1Click(ui::Object&) { Close(); }

void TForm2::Label12Click(ui::Object&) {
  if (shell_ != nullptr) shell_->Open(std::string("mailto:") + ContactAddress);
}

void TForm2::Label10Click(ui::Object&) {
  if (shell_ != nullptr) shell_->Open(std::string("http://") + SiteHost);
}

}  // namespace kivrel
