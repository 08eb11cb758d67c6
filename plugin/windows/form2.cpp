/*
 * Builds a dialog window in its constructor and answers its three clicks. The constructor sets up
 * the form first, then places the controls through PlaceControl or PlaceLabel, and binds the
 * handlers last. Two labels are styled as links, and their handlers pass a prefixed address to the
 * shell; the button just closes the window.
 */
#include "form2.h"

#include <string>

#include "placement.h"

namespace kivrel {
namespace {

constexpr int LabelFontHeight = 13;

// The window's labels keep the size the designer gave them.
void PlaceLabel(ui::Label& label, const Placement& at) {
  // Auto-sizing goes off before the caption is set, so a long text cannot stretch the label past
  // its given bounds.
  label.SetAutoSize(false);
  label.SetFontHeight(LabelFontHeight);
  PlaceControl(label, at);
}

// Changes only the look; a click does nothing until the constructor binds OnClick.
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

  PlaceLabel(Label1, {.left = 0,
                      .top = 0,
                      .width = 345,
                      .height = 16,
                      .caption = "Plug-in WinAmp vis_Kivrel - ЦМУ через LPT-порт."});
  Label1.SetAlignment(ui::taCenter);
  Label1.SetFontBold(true);
  Label1.SetWordWrap(true);

  PlaceControl(Panel2, {.left = 0, .top = 25, .width = 345, .height = 192, .caption = ""});
  Panel2.SetBevelInner(ui::bvRaised);
  Panel2.SetBevelOuter(ui::bvLowered);
  Panel2.SetShowCaption(false);

  // Labels owned by Panel2 are placed from its corner: top 32 here is about 57 pixels down the
  // form, since the panel starts at 25.
  PlaceLabel(Label7, {.left = 4,
                      .top = 32,
                      .width = 335,
                      .height = 32,
                      .caption = "Если у Вас возникнут какие то вопросы по работе программы, "
                                 "направляейте их по адресу"});
  Label7.SetWordWrap(true);

  PlaceLabel(Label12,
             {.left = 4, .top = 64, .width = 122, .height = 16, .caption = ContactAddress});
  MakeLink(Label12);

  PlaceLabel(Label11,
             {.left = 4, .top = 93, .width = 111, .height = 16, .caption = "Сайт программы:"});

  PlaceLabel(Label10, {.left = 120, .top = 93, .width = 105, .height = 16, .caption = SiteHost});
  MakeLink(Label10);

  PlaceControl(Button1, {.left = 271, .top = 224, .width = 75, .height = 25, .caption = "Ok"});
  Button1.SetTabStop(true);

  Button1.OnClick = ui::Bind(this, &TForm2::Button1Click);
  Label12.OnClick = ui::Bind(this, &TForm2::Label12Click);
  Label10.OnClick = ui::Bind(this, &TForm2::Label10Click);
}

void TForm2::Button1Click(ui::Object&) { Close(); }

void TForm2::Label12Click(ui::Object&) {
  // The constant is the bare address, as the label shows it, so the scheme is added here to tell
  // the shell what kind of target it gets.
  if (shell_ != nullptr) shell_->Open(std::string("mailto:") + ContactAddress);
}

void TForm2::Label10Click(ui::Object&) {
  if (shell_ != nullptr) shell_->Open(std::string("http://") + SiteHost);
}

}  // namespace kivrel
