#pragma once
// The About window: the plug-in's name, a contact address and the program's site, both opened
// through the shell when clicked. Shown modally from the main window and destroyed when closed.
#include "platform/shell.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace kivrel {

inline constexpr const char* ContactAddress = "kivrel@example.org";
inline constexpr const char* SiteHost = "kivrel.example.org";
inline constexpr int Form2IconId = 2;  // the About window's own icon in the DLL's resources

class TForm2 : public ui::Form {
 public:
  // A null shell opens nothing.
  TForm2(ui::Application& app, platform::Shell* shell);

  void Button1Click(ui::Object& sender);
  void Label12Click(ui::Object& sender);
  void Label10Click(ui::Object& sender);

 private:
  platform::Shell* shell_;

 public:
  ui::Named<ui::Label> Label1{this, "Label1"};
  ui::Named<ui::Panel> Panel2{this, "Panel2"};
  ui::Named<ui::Label> Label7{&Panel2, "Label7"};
  ui::Named<ui::Label> Label12{&Panel2, "Label12"};
  ui::Named<ui::Label> Label11{&Panel2, "Label11"};
  ui::Named<ui::Label> Label10{&Panel2, "Label10"};
  ui::Named<ui::Button> Button1{this, "Button1"};
};

}  // namespace kivrel
