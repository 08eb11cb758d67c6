// The page "ЦМУ" of the main window: each band's range of bins and sensitivity, and which band
// each lamp follows.
#include <string>

#include "form1.h"

namespace kivrel {
namespace {

// Whole hertz, used just for the caption in Label13: bin 575 shows as 575 * 38 = 21850.
constexpr int HertzPerBin = 38;

// An unselected list or an index past the band arrays gives -1, which the handlers test before
// they index anything.
int BandOf(const ui::ComboBox& box) {
  const int b = box.ItemIndex();
  return b >= 0 && b < BandCount ? b : -1;
}

}  // namespace

void TForm1::ComboBox2Change(ui::Object&) {
  EngineState& s = State();
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  // 0 means that no end has been picked yet, so the first band chosen starts with its lower end.
  if (s.BandEditEnd == 0) {
    s.BandEditEnd = 1;
    Label16.SetFontColour(ui::clRed);
  }
  TrackBar6.SetPosition(s.BandSens[b]);
  if (s.BandEditEnd == 1) TrackBar5.SetPosition(s.BandFrom[b]);
  if (s.BandEditEnd == 2) TrackBar5.SetPosition(s.BandTo[b]);
  // Both captions are set here because TrackBar5Change writes just the end being edited, and does
  // not run if the slider stays where it is.
  Label16.SetCaption(std::to_string(s.BandFrom[b]));
  Label17.SetCaption(std::to_string(s.BandTo[b]));
}

void TForm1::Label16Click(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  Label16.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clBlack);
  Label16.SetFontColour(ui::clRed);
  // Must come before the slider moves, as TrackBar5Change stores the position in the end named
  // here. With a band of 100..200 and the upper end still selected, moving to 100 would set BandTo
  // to 100.
  State().BandEditEnd = 1;
  TrackBar5.SetPosition(State().BandFrom[b]);
}

void TForm1::Label17Click(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  Label16.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clBlack);
  Label17.SetFontColour(ui::clRed);
  State().BandEditEnd = 2;
  TrackBar5.SetPosition(State().BandTo[b]);
}

void TForm1::TrackBar5Change(ui::Object&) {
  EngineState& s = State();
  const int b = BandOf(ComboBox2);
  if (b >= 0 && s.BandEditEnd == 1) {
    s.BandFrom[b] = TrackBar5.Position();
    // With BandTo at 200, a start dragged to 250 becomes 200, so a band can shrink to one bin but
    // cannot turn round.
    if (s.BandFrom[b] > s.BandTo[b]) s.BandFrom[b] = s.BandTo[b];
    // Moves the slider back when the end was stopped at the other end; that runs this handler
    // once more with the stopped position.
    TrackBar5.SetPosition(s.BandFrom[b]);
    Label16.SetCaption(std::to_string(s.BandFrom[b]));
  } else if (b >= 0 && s.BandEditEnd == 2) {
    s.BandTo[b] = TrackBar5.Position();
    if (s.BandTo[b] < s.BandFrom[b]) s.BandTo[b] = s.BandFrom[b];
    TrackBar5.SetPosition(s.BandTo[b]);
    Label17.SetCaption(std::to_string(s.BandTo[b]));
  }
  Label13.SetCaption(std::to_string(TrackBar5.Position() * HertzPerBin));
}

void TForm1::TrackBar6Change(ui::Object&) {
  const int b = BandOf(ComboBox2);
  if (b < 0) return;
  State().BandSens[b] = TrackBar6.Position();
  Label27.SetCaption(std::to_string(State().BandSens[b]));
}

void TForm1::ComboBox1Change(ui::Object&) {
  const int item = ComboBox1.ItemIndex();
  if (item < 0 || item >= ComboBox1.Count()) return;
  const int c0 = StringGrid1.Col();
  if (c0 < 0 || c0 >= LampCount) return;
  StringGrid1.SetCell(c0, 0, ComboBox1.Item(item));
  // Index 0..7 gives bands 1..8, and the last entry, shown as "0", is stored as 9.
  State().LampBand[c0] = item + 1;
}

}  // namespace kivrel
