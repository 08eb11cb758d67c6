#include "settings_load.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "form1.h"
#include "registry_settings.h"
#include "running_fires.h"

namespace kivrel {

namespace {

// A slider position computed from a stored number: in 64 bits, so an extreme hand-edited value
// cannot overflow, then brought into the slider's range as a user's drag would be.
int SliderPosition(const ui::TrackBar& bar, int64_t position) {
  return static_cast<int>(std::clamp<int64_t>(position, bar.Min(), bar.Max()));
}

}  // namespace

bool LoadSettings(TForm1& form, EngineState& state, platform::Registry& registry) {
  CreateSettingsIfMissing(state, registry);
  const std::optional<StoredSettings> read = ReadStoredSettings(state, registry);
  if (!read) return false;
  const StoredSettings& v = *read;

  // 1. The reference curve.
  state.ThresholdCurve = v.Config;

  // 2. Hold time: every lamp starts with a full hold.
  state.Duration = v.Duration;
  state.LampTimers.fill(state.Duration);
  form.TrackBar1.SetPosition(state.Duration);
  form.Label1.SetCaption(std::to_string(form.TrackBar1.Position()));

  // 3. The Level effect's three switches.
  state.BrightMode = v.Kivrel;
  state.RightSide = v.RL;
  state.CentreMode = v.CE;
  form.RadioGroup3.SetItemIndex(state.BrightMode ? 0 : 1);
  form.RadioGroup1.SetItemIndex(state.RightSide ? 0 : 1);
  form.RadioGroup2.SetItemIndex(state.CentreMode ? 0 : 1);

  // 4, 5. Step width and lower limit.
  state.Sens = v.Sens;
  form.TrackBar2.SetPosition(
      SliderPosition(form.TrackBar2, int64_t{form.TrackBar2.Max()} - state.Sens));
  state.DownLimit = v.DownLimit;
  form.TrackBar3.SetPosition(state.DownLimit);

  // 6. The period comes before the mode, so that a stored mode starts its first period from it.
  state.AutoPeriod = v.Auto;
  form.Edit1.SetText(std::to_string(state.AutoPeriod));

  // 7. The mode: selecting it runs the mode switch with PrevUseAuto still 0. The radio group
  // offers three modes; a hand-edited number outside them selects the nearest one, so that the
  // group, the engine and the next save agree.
  state.UseAuto = std::clamp(v.UseAuto, 0, 2);
  form.RadioGroup4.SetItemIndex(state.UseAuto);
  state.PrevUseAuto = state.UseAuto;

  // 8. The calibration divisor, shown inverted on its slider.
  state.Level = v.Level;
  form.TrackBar4.SetPosition(
      SliderPosition(form.TrackBar4, int64_t{form.TrackBar4.Max()} - state.Level + 1));

  // 9. Keep the calibrated curve when switching off.
  state.SaveOnOff = v.Save;
  form.CheckBox2.SetChecked(state.SaveOnOff);

  // 10. The effects; checking list items from code runs no handler.
  state.EffectLevel = v.EffectLevel;
  state.EffectCMU = v.EffectCMU;
  state.EffectStreamy = v.EffectStreamy;
  state.EffectInversion = v.EffectInversion;
  form.CheckListBox1.SetChecked(0, state.EffectLevel);
  form.CheckListBox1.SetChecked(1, state.EffectCMU);
  form.CheckListBox1.SetChecked(2, state.EffectStreamy);
  form.CheckListBox1.SetChecked(3, state.EffectInversion);

  // 11-13. Bands, the lamp-band assignment with its grid, band sensitivities.
  state.BandFrom = v.CMU.From;
  state.BandTo = v.CMU.To;
  state.LampBand = v.Freq;
  for (int c = 1; c <= LampCount; ++c) {
    const int32_t band = state.LampBand[c - 1];
    form.StringGrid1.SetCell(c - 1, 0, band == NoBand ? std::string("0") : std::to_string(band));
  }
  state.BandSens = v.SensCMU;

  // 14. The step table and its grid.
  state.Steps = v.Steps;
  for (int s = 0; s < StepCount; ++s) {
    for (int c = 1; c <= LampCount; ++c)
      form.StringGrid2.SetCell(c, s, std::to_string(state.Steps[c - 1][s]));
    form.StringGrid2.SetCell(0, s, std::to_string(s + 1));
  }

  // 15, 16. Programs and speed; running fires play from the start when they are on.
  state.RunFrom = v.Interval.From;
  state.RunTo = v.Interval.To;
  state.Speed = v.Speed;
  form.TrackBar7.SetPosition(state.Speed);
  // The period of the speed the slider shows, as its handler sets it.
  form.Timer1.SetInterval(RunTimerPeriod(state.Speed, form.TrackBar7.Max()));
  if (state.EffectStreamy) form.Timer1.SetEnabled(true);

  // 17. The playing program, selected silently: RunStep stays where it is.
  form.ComboBox3.SetItemIndex(v.RunningFires);

  // 18. Graphics; with graphics off the area is blanked and the indicators drawn off.
  state.ShowGraphics = v.Graphics;
  form.CheckBox3.SetChecked(state.ShowGraphics);
  if (!state.ShowGraphics) {
    form.Timer3.SetEnabled(false);
    form.BlankGraph();
    form.DrawLampIndicators(0);
  }

  // 19. The display period, which only an outside edit changes; a negative number stops it.
  form.Timer3.SetInterval(static_cast<uint32_t>(std::max(0, v.Timer)));

  // 20. The port.
  state.PortAddress = v.Data;
  return true;
}

}  // namespace kivrel
