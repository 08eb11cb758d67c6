// The page "Уровень" of the main window: where the level bar starts and grows, whether it lights
// or darkens the lamps, its sensitivity and its floor.
#include <string>

#include "form1.h"

namespace kivrel {

void TForm1::TrackBar2Change(ui::Object&) {
  State().Sens = TrackBar2.Max() - TrackBar2.Position();
  Label7.SetCaption(std::to_string(TrackBar2.Position()));
}

void TForm1::TrackBar3Change(ui::Object&) {
  State().DownLimit = TrackBar3.Position();
  Label8.SetCaption(std::to_string(TrackBar3.Position()));
}

void TForm1::RadioGroup1Click(ui::Object&) { State().RightSide = RadioGroup1.ItemIndex() == 0; }
void TForm1::RadioGroup2Click(ui::Object&) { State().CentreMode = RadioGroup2.ItemIndex() == 0; }
void TForm1::RadioGroup3Click(ui::Object&) { State().BrightMode = RadioGroup3.ItemIndex() == 0; }

}  // namespace kivrel
