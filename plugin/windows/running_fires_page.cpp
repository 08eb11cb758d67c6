/*
 * Edits the step table and the range of steps of each program, and controls the timer that runs
 * them. A click on Label20 or Label21 chooses through RunEditEnd which end of the range is edited;
 * later clicks in grid column 0 set that end for the program selected in ComboBox3.
 */
#include <string>

#include "form1.h"
#include "running_fires.h"

namespace kivrel {

// Acts only when the two flags differ, so an unchanged state leaves the timer as it is.
void FollowRunningFires(ui::Timer& timer, bool wasOn, bool isOn) {
  if (!wasOn && isOn) timer.SetEnabled(true);
  if (wasOn && !isOn) timer.SetEnabled(false);
}

// ---- The page "Бегущие огни" of the main window ----------------------------------------------

void TForm1::Timer1Timer(ui::Object&) { RunTick(State(), ComboBox3.ItemIndex()); }

void TForm1::StringGrid2Click(ui::Object&) {
  EngineState& s = State();
  const int c = StringGrid2.Col();
  const int r = StringGrid2.Row();
  if (r < 0 || r >= StepCount) return;
  if (c >= 1 && c <= LampCount) {
    // Lamp columns start at 1, so column 3, row 4 is Steps[2][4]; the cell text and the step
    // change together.
    int32_t& step = s.Steps[c - 1][r];
    if (step == 0) {
      StringGrid2.SetCell(c, r, "1");
      step = 1;
    } else {
      StringGrid2.SetCell(c, r, "0");
      step = 0;
    }
    return;
  }
  if (c != 0) return;
  const int i = ComboBox3.ItemIndex();
  if (i < 0 || i >= ProgramCount) return;
  if (s.RunEditEnd == 1) {
    s.RunFrom[i] = r;
    // The start may not pass the end: with RunTo at 5, a click on row 8 stores 5 and the label
    // shows 6.
    if (s.RunFrom[i] > s.RunTo[i]) s.RunFrom[i] = s.RunTo[i];
    Label20.SetCaption(std::to_string(int64_t(s.RunFrom[i]) + 1));
  } else if (s.RunEditEnd == 2) {
    s.RunTo[i] = r;
    if (s.RunTo[i] < s.RunFrom[i]) s.RunTo[i] = s.RunFrom[i];
    Label21.SetCaption(std::to_string(int64_t(s.RunTo[i]) + 1));
  }
}

void TForm1::Label20Click(ui::Object&) {
  Label21.SetFontColour(ui::clBlack);
  Label20.SetFontColour(ui::clRed);
  State().RunEditEnd = 1;
}

void TForm1::Label21Click(ui::Object&) {
  Label20.SetFontColour(ui::clBlack);
  Label21.SetFontColour(ui::clRed);
  State().RunEditEnd = 2;
}

void TForm1::ComboBox3Change(ui::Object&) {
  EngineState& s = State();
  const int i = ComboBox3.ItemIndex();
  if (i < 0 || i >= ProgramCount) return;
  Label20.SetCaption(std::to_string(int64_t(s.RunFrom[i]) + 1));
  Label21.SetCaption(std::to_string(int64_t(s.RunTo[i]) + 1));
  // Choosing a program also moves RunStep to the start of its range.
  s.RunStep = ClampStep(s.RunFrom[i]);
}

void TForm1::TrackBar7Change(ui::Object&) {
  EngineState& s = State();
  s.Speed = TrackBar7.Position();
  Label26.SetCaption(std::to_string(s.Speed));
  Timer1.SetInterval(RunTimerPeriod(s.Speed, TrackBar7.Max()));
}

}  // namespace kivrel
