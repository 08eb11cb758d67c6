#pragma once
// The port address dialog: which of the three standard parallel ports the lamps are wired to.
// "OK" stores the choice in PortAddress at once; "Cancel", the close button and an address that is
// none of the three (set outside the plug-in) leave PortAddress as it was. Esc does nothing.
#include <array>
#include <cstdint>

#include "engine_state.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace kivrel {

// The addresses of RadioGroup1's items 0, 1, 2.
inline constexpr std::array<uint16_t, 3> PortChoices{0x378, 0x278, 0x3BC};

class TForm3 : public ui::Form {
 public:
  TForm3(ui::Application& app, EngineState& state);

  void FormShow(ui::Object& sender);
  void Button1Click(ui::Object& sender);
  void Button2Click(ui::Object& sender);

 private:
  EngineState* state_;

 public:
  ui::Named<ui::RadioGroup> RadioGroup1{this, "RadioGroup1"};
  ui::Named<ui::Button> Button2{this, "Button2"};
  ui::Named<ui::Button> Button1{this, "Button1"};
};

}  // namespace kivrel
