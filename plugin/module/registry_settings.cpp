#include "registry_settings.h"

#include <algorithm>
#include <vector>

namespace kivrel {

namespace {

// Binary values hold little-endian signed 32-bit integers.
std::vector<uint8_t> ToBytes(const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (int32_t v : values) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(u >> shift));
  }
  return bytes;
}

// The platform reader's rule: the stored bytes replace the destination's leading bytes, and
// never more than the destination holds.
void Overlay(std::vector<int32_t>& values, const std::vector<uint8_t>& stored) {
  std::vector<uint8_t> bytes = ToBytes(values);
  std::copy_n(stored.begin(), std::min(stored.size(), bytes.size()), bytes.begin());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const uint32_t u = static_cast<uint32_t>(bytes[4 * i]) |
                       static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                       static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                       static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    values[i] = static_cast<int32_t>(u);
  }
}

template <std::size_t N>
void Append(std::vector<int32_t>& out, const std::array<int32_t, N>& a) {
  out.insert(out.end(), a.begin(), a.end());
}

template <std::size_t N>
std::size_t Take(const std::vector<int32_t>& in, std::size_t at, std::array<int32_t, N>& a) {
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), N, a.begin());
  return at + N;
}

std::vector<int32_t> BandValues(const std::array<int32_t, BandCount>& from,
                                const std::array<int32_t, BandCount>& to) {
  std::vector<int32_t> v;
  Append(v, from);
  Append(v, to);
  return v;
}

std::vector<int32_t> StepValues(
    const std::array<std::array<int32_t, StepCount>, LampCount>& steps) {
  std::vector<int32_t> v;
  for (const auto& column : steps) Append(v, column);
  return v;
}

std::vector<int32_t> ProgramValues(const std::array<int32_t, ProgramCount>& from,
                                   const std::array<int32_t, ProgramCount>& to) {
  std::vector<int32_t> v;
  Append(v, from);
  Append(v, to);
  return v;
}

template <std::size_t N>
std::vector<int32_t> Values(const std::array<int32_t, N>& a) {
  return std::vector<int32_t>(a.begin(), a.end());
}

class Writer {
 public:
  explicit Writer(platform::RegistryKey& key) : key_(key) {}
  void Int(std::string_view name, int32_t value) {
    ok_ = key_.WriteDword(name, static_cast<uint32_t>(value)) && ok_;
  }
  void Bool(std::string_view name, bool value) { Int(name, value ? 1 : 0); }
  void Bin(std::string_view name, const std::vector<int32_t>& values) {
    const std::vector<uint8_t> bytes = ToBytes(values);
    ok_ = key_.WriteBinary(name, bytes) && ok_;
  }
  bool Ok() const { return ok_; }

 private:
  platform::RegistryKey& key_;
  bool ok_ = true;
};

class Reader {
 public:
  explicit Reader(platform::RegistryKey& key) : key_(key) {}
  int32_t Int(std::string_view name, int32_t firstRun) {
    const std::optional<uint32_t> v = key_.ReadDword(name);
    return v ? static_cast<int32_t>(*v) : firstRun;
  }
  bool Bool(std::string_view name, bool firstRun) { return Int(name, firstRun ? 1 : 0) != 0; }
  // Fills `values` (the destination's current contents) by the reader's rule.
  void Bin(std::string_view name, std::vector<int32_t>& values) {
    if (const std::optional<std::vector<uint8_t>> stored = key_.ReadBinary(name))
      Overlay(values, *stored);
  }

 private:
  platform::RegistryKey& key_;
};

}  // namespace

bool CreateSettingsIfMissing(EngineState& state, platform::Registry& registry) {
  if (registry.KeyExists(SettingsKeyPath)) return false;
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return false;
  Writer w(*key);

  state.ThresholdCurve.fill(FullScale);
  w.Bin("Config", Values(state.ThresholdCurve));
  w.Int("Duration", first_run::Duration);
  w.Bool("Kivrel", first_run::Kivrel);
  w.Bool("RL", first_run::RL);
  w.Bool("CE", first_run::CE);
  w.Int("Sens", first_run::Sens);
  w.Int("DownLimit", first_run::DownLimit);
  w.Int("UseAuto", first_run::UseAuto);
  w.Int("Auto", first_run::Auto);
  w.Int("Level", first_run::Level);
  w.Bool("Save", first_run::Save);
  w.Bool("EffectLevel", first_run::EffectLevel);
  w.Bool("EffectCMU", first_run::EffectCMU);
  w.Bool("EffectStreamy", first_run::EffectStreamy);
  w.Bool("EffectInversion", first_run::EffectInversion);

  state.BandFrom[0] = 0;
  state.BandTo[0] = 5;
  state.BandFrom[1] = 7;
  state.BandTo[1] = 158;
  state.BandFrom[2] = 161;
  state.BandTo[2] = 185;
  for (int32_t band = 4; band <= BandCount; ++band) {
    state.BandFrom[band - 1] = 488 + 20 * (band - 4);
    state.BandTo[band - 1] = state.BandFrom[band - 1] + 2;
  }
  w.Bin("CMU", BandValues(state.BandFrom, state.BandTo));

  state.LampBand = first_run::LampBand;
  w.Bin("Freq", Values(state.LampBand));
  w.Bin("SensCMU", Values(state.BandSens));

  for (auto& column : state.Steps) column.fill(0);
  w.Bin("Steps", StepValues(state.Steps));

  state.RunFrom.fill(1);
  state.RunTo.fill(1);
  w.Bin("Interval", ProgramValues(state.RunFrom, state.RunTo));

  w.Int("Speed", first_run::Speed);
  w.Int("Job1", first_run::Job1);
  w.Int("RunningFires", first_run::RunningFires);
  w.Bool("Graphics", first_run::Graphics);
  w.Int("Timer", first_run::Timer);
  w.Int("Data", first_run::Data);
  return true;
}

std::optional<StoredSettings> ReadStoredSettings(const EngineState& state,
                                                 platform::Registry& registry) {
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return std::nullopt;
  Reader r(*key);
  StoredSettings s;

  std::vector<int32_t> curve = Values(state.ThresholdCurve);
  r.Bin("Config", curve);
  Take(curve, 0, s.Config);

  s.Duration = r.Int("Duration", first_run::Duration);
  s.Kivrel = r.Bool("Kivrel", first_run::Kivrel);
  s.RL = r.Bool("RL", first_run::RL);
  s.CE = r.Bool("CE", first_run::CE);
  s.Sens = r.Int("Sens", first_run::Sens);
  s.DownLimit = r.Int("DownLimit", first_run::DownLimit);
  s.Auto = r.Int("Auto", first_run::Auto);
  s.UseAuto = r.Int("UseAuto", first_run::UseAuto);
  s.Level = r.Int("Level", first_run::Level);
  s.Save = r.Bool("Save", first_run::Save);
  s.EffectLevel = r.Bool("EffectLevel", first_run::EffectLevel);
  s.EffectCMU = r.Bool("EffectCMU", first_run::EffectCMU);
  s.EffectStreamy = r.Bool("EffectStreamy", first_run::EffectStreamy);
  s.EffectInversion = r.Bool("EffectInversion", first_run::EffectInversion);

  std::vector<int32_t> bands = BandValues(state.BandFrom, state.BandTo);
  r.Bin("CMU", bands);
  Take(bands, Take(bands, 0, s.CMU.From), s.CMU.To);

  std::vector<int32_t> freq = Values(state.LampBand);
  r.Bin("Freq", freq);
  Take(freq, 0, s.Freq);

  std::vector<int32_t> sens = Values(state.BandSens);
  r.Bin("SensCMU", sens);
  Take(sens, 0, s.SensCMU);

  std::vector<int32_t> steps = StepValues(state.Steps);
  r.Bin("Steps", steps);
  std::size_t at = 0;
  for (auto& column : s.Steps) at = Take(steps, at, column);

  std::vector<int32_t> programs = ProgramValues(state.RunFrom, state.RunTo);
  r.Bin("Interval", programs);
  Take(programs, Take(programs, 0, s.Interval.From), s.Interval.To);

  s.Speed = r.Int("Speed", first_run::Speed);
  s.RunningFires = r.Int("RunningFires", first_run::RunningFires);
  s.Graphics = r.Bool("Graphics", first_run::Graphics);
  s.Timer = r.Int("Timer", first_run::Timer);
  s.Data = static_cast<uint16_t>(static_cast<uint32_t>(r.Int("Data", first_run::Data)) & 0xFFFFu);
  return s;
}

bool SaveSettings(const EngineState& state, platform::Registry& registry,
                  int32_t runningFiresItem) {
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return false;
  Writer w(*key);
  // While calibration runs, ThresholdCurve is the calibrated curve; the user's own is kept aside.
  w.Bin("Config", Values(state.UseAuto != 0 ? state.SavedCurve : state.ThresholdCurve));
  w.Int("Duration", state.Duration);
  w.Bool("Kivrel", state.BrightMode);
  w.Bool("RL", state.RightSide);
  w.Bool("CE", state.CentreMode);
  w.Int("Sens", state.Sens);
  w.Int("DownLimit", state.DownLimit);
  w.Int("UseAuto", state.UseAuto);
  w.Int("Auto", state.AutoPeriod);
  w.Int("Level", state.Level);
  w.Bool("Save", state.SaveOnOff);
  w.Bool("EffectLevel", state.EffectLevel);
  w.Bool("EffectCMU", state.EffectCMU);
  w.Bool("EffectStreamy", state.EffectStreamy);
  w.Bool("EffectInversion", state.EffectInversion);
  w.Bin("CMU", BandValues(state.BandFrom, state.BandTo));
  w.Bin("Freq", Values(state.LampBand));
  w.Bin("SensCMU", Values(state.BandSens));
  w.Bin("Steps", StepValues(state.Steps));
  w.Bin("Interval", ProgramValues(state.RunFrom, state.RunTo));
  w.Int("Speed", state.Speed);
  w.Int("RunningFires", runningFiresItem);
  w.Bool("Graphics", state.ShowGraphics);
  w.Int("Data", state.PortAddress);
  return w.Ok();
}

}  // namespace kivrel
