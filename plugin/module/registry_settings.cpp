#include "registry_settings.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace kivrel {

namespace {

// A value as the 32-bit integers it holds: one for a number, the table's entries for a binary.
using Words = std::vector<int32_t>;

// Binary values hold little-endian signed 32-bit integers.
std::vector<uint8_t> ToBytes(const Words& values) {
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
void Overlay(Words& values, const std::vector<uint8_t>& stored) {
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

// ---- Tables as words, in their stored layout ---------------------------------------------------

template <std::size_t N>
constexpr std::size_t WordCount(const std::array<int32_t, N>&) {
  return N;
}

template <std::size_t N, std::size_t M>
constexpr std::size_t WordCount(const std::array<std::array<int32_t, M>, N>&) {
  return N * M;
}

template <std::size_t N>
std::size_t Put(Words& out, std::size_t at, const std::array<int32_t, N>& a) {
  std::copy(a.begin(), a.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  return at + N;
}

template <std::size_t N, std::size_t M>
std::size_t Put(Words& out, std::size_t at, const std::array<std::array<int32_t, M>, N>& columns) {
  for (const auto& column : columns) at = Put(out, at, column);
  return at;
}

// The tables one after the other, as one binary value holds them.
template <class... Tables>
Words ToWords(const Tables&... tables) {
  Words words((WordCount(tables) + ...));
  std::size_t at = 0;
  ((at = Put(words, at, tables)), ...);
  return words;
}

template <std::size_t N>
std::size_t Take(const Words& in, std::size_t at, std::array<int32_t, N>& a) {
  std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), N, a.begin());
  return at + N;
}

template <std::size_t N, std::size_t M>
std::size_t Take(const Words& in, std::size_t at, std::array<std::array<int32_t, M>, N>& columns) {
  for (auto& column : columns) at = Take(in, at, column);
  return at;
}

template <class... Tables>
void FromWords(const Words& words, Tables&... tables) {
  std::size_t at = 0;
  ((at = Take(words, at, tables)), ...);
}

// ---- The table of stored values ----------------------------------------------------------------

enum class ValueKind { Int, Bool, Bin };

// What the save writes from: the state, and ComboBox3's item, which no state variable holds.
struct SaveSource {
  const EngineState& State;
  int32_t RunningFiresItem;
};

// Where a value lives, for the three operations.
struct Place {
  // The words the save writes; null for a value the save never writes.
  Words (*Saved)(const SaveSource&);
  // Puts the value read into the record; null for a value the load never reads.
  void (*Loaded)(StoredSettings&, const Words&);
  // Binaries: the destination's current words, which the first run writes and a read overlays.
  Words (*Current)(const EngineState&) = nullptr;
  // Binaries: gives the state its first-run contents before the first run writes them; null
  // writes the table as it stands.
  void (*FirstRun)(EngineState&) = nullptr;
};

struct Setting {
  std::string_view Name;
  ValueKind Kind;
  // Numbers: the first-run value, which also stands in for a number that is missing or stored
  // as another kind. Binaries take theirs from Place::FirstRun.
  int32_t FirstRun;
  Place Where;
  // The load takes the next value first (the calibration period before the mode).
  bool LoadedAfterNext = false;
};

// A number kept in one field of the record and one variable of the state.
template <auto Field, auto Variable>
constexpr Place Number{
    [](const SaveSource& from) { return Words{static_cast<int32_t>(from.State.*Variable)}; },
    [](StoredSettings& to, const Words& w) {
      using T = std::remove_reference_t<decltype(to.*Field)>;
      if constexpr (std::is_same_v<T, bool>)
        to.*Field = w[0] != 0;
      else
        to.*Field = static_cast<T>(w[0]);
    }};

// A binary holding one table of the state, kept in one field of the record.
template <auto Field, auto Table, void (*FirstRun)(EngineState&) = nullptr>
constexpr Place Binary{[](const SaveSource& from) { return ToWords(from.State.*Table); },
                       [](StoredSettings& to, const Words& w) { FromWords(w, to.*Field); },
                       [](const EngineState& s) { return ToWords(s.*Table); }, FirstRun};

void FirstRunLampBands(EngineState& s) { s.LampBand = first_run::LampBand; }
void FirstRunSteps(EngineState& s) {
  for (auto& column : s.Steps) column.fill(0);
}

// The reference curve. While calibration runs, ThresholdCurve is the calibrated curve and the
// user's own is kept aside in SavedCurve: that one is saved.
constexpr Place Curve{[](const SaveSource& from) {
                        const EngineState& s = from.State;
                        return ToWords(s.UseAuto != 0 ? s.SavedCurve : s.ThresholdCurve);
                      },
                      [](StoredSettings& to, const Words& w) { FromWords(w, to.Config); },
                      [](const EngineState& s) { return ToWords(s.ThresholdCurve); },
                      [](EngineState& s) { s.ThresholdCurve.fill(FullScale); }};

// The bands: eight starts, then eight ends. Bands 1..3 are set one by one, bands 4..8 are
// narrow ones 20 bins apart near the top.
constexpr Place Bands{
    [](const SaveSource& from) { return ToWords(from.State.BandFrom, from.State.BandTo); },
    [](StoredSettings& to, const Words& w) { FromWords(w, to.CMU.From, to.CMU.To); },
    [](const EngineState& s) { return ToWords(s.BandFrom, s.BandTo); },
    [](EngineState& s) {
      s.BandFrom[0] = 0;
      s.BandTo[0] = 5;
      s.BandFrom[1] = 7;
      s.BandTo[1] = 158;
      s.BandFrom[2] = 161;
      s.BandTo[2] = 185;
      for (int32_t band = 4; band <= BandCount; ++band) {
        s.BandFrom[band - 1] = 488 + 20 * (band - 4);
        s.BandTo[band - 1] = s.BandFrom[band - 1] + 2;
      }
    }};

// The running-fire programs: five first steps, then five last steps.
constexpr Place Programs{
    [](const SaveSource& from) { return ToWords(from.State.RunFrom, from.State.RunTo); },
    [](StoredSettings& to, const Words& w) { FromWords(w, to.Interval.From, to.Interval.To); },
    [](const EngineState& s) { return ToWords(s.RunFrom, s.RunTo); },
    [](EngineState& s) {
      s.RunFrom.fill(1);
      s.RunTo.fill(1);
    }};

// The selected program is ComboBox3's item, not a state variable.
constexpr Place RunningFiresItem{
    [](const SaveSource& from) { return Words{from.RunningFiresItem}; },
    [](StoredSettings& to, const Words& w) { to.RunningFires = w[0]; }};

// Kept for whatever reads it outside the plug-in: written at first run, never read or saved.
constexpr Place FirstRunOnly{nullptr, nullptr};

// The display period only an outside edit changes: read, never saved.
constexpr Place DisplayPeriod{nullptr, [](StoredSettings& to, const Words& w) { to.Timer = w[0]; }};

// The port's data register: a number, of which the address takes the low 16 bits.
constexpr Place PortAddress{
    [](const SaveSource& from) { return Words{int32_t(from.State.PortAddress)}; },
    [](StoredSettings& to, const Words& w) {
      to.Data = static_cast<uint16_t>(static_cast<uint32_t>(w[0]) & 0xFFFFu);
    }};

using S = StoredSettings;
using E = EngineState;

// Every value of the key in its stored order, which the first run and the save write in.
const Setting Settings[] = {
    {"Config", ValueKind::Bin, 0, Curve},
    {"Duration", ValueKind::Int, first_run::Duration, Number<&S::Duration, &E::Duration>},
    {"Kivrel", ValueKind::Bool, first_run::Kivrel, Number<&S::Kivrel, &E::BrightMode>},
    {"RL", ValueKind::Bool, first_run::RL, Number<&S::RL, &E::RightSide>},
    {"CE", ValueKind::Bool, first_run::CE, Number<&S::CE, &E::CentreMode>},
    {"Sens", ValueKind::Int, first_run::Sens, Number<&S::Sens, &E::Sens>},
    {"DownLimit", ValueKind::Int, first_run::DownLimit, Number<&S::DownLimit, &E::DownLimit>},
    {"UseAuto", ValueKind::Int, first_run::UseAuto, Number<&S::UseAuto, &E::UseAuto>, true},
    {"Auto", ValueKind::Int, first_run::Auto, Number<&S::Auto, &E::AutoPeriod>},
    {"Level", ValueKind::Int, first_run::Level, Number<&S::Level, &E::Level>},
    {"Save", ValueKind::Bool, first_run::Save, Number<&S::Save, &E::SaveOnOff>},
    {"EffectLevel", ValueKind::Bool, first_run::EffectLevel,
     Number<&S::EffectLevel, &E::EffectLevel>},
    {"EffectCMU", ValueKind::Bool, first_run::EffectCMU, Number<&S::EffectCMU, &E::EffectCMU>},
    {"EffectStreamy", ValueKind::Bool, first_run::EffectStreamy,
     Number<&S::EffectStreamy, &E::EffectStreamy>},
    {"EffectInversion", ValueKind::Bool, first_run::EffectInversion,
     Number<&S::EffectInversion, &E::EffectInversion>},
    {"CMU", ValueKind::Bin, 0, Bands},
    {"Freq", ValueKind::Bin, 0, Binary<&S::Freq, &E::LampBand, FirstRunLampBands>},
    {"SensCMU", ValueKind::Bin, 0, Binary<&S::SensCMU, &E::BandSens>},
    {"Steps", ValueKind::Bin, 0, Binary<&S::Steps, &E::Steps, FirstRunSteps>},
    {"Interval", ValueKind::Bin, 0, Programs},
    {"Speed", ValueKind::Int, first_run::Speed, Number<&S::Speed, &E::Speed>},
    {"Job1", ValueKind::Int, first_run::Job1, FirstRunOnly},
    {"RunningFires", ValueKind::Int, first_run::RunningFires, RunningFiresItem},
    {"Graphics", ValueKind::Bool, first_run::Graphics, Number<&S::Graphics, &E::ShowGraphics>},
    {"Timer", ValueKind::Int, first_run::Timer, DisplayPeriod},
    {"Data", ValueKind::Int, first_run::Data, PortAddress},
};

// Writes every value, going on past a refused write; false when any was refused.
class Writer {
 public:
  explicit Writer(platform::RegistryKey& key) : key_(key) {}
  void Write(const Setting& setting, const Words& words) {
    const bool written =
        setting.Kind == ValueKind::Bin
            ? key_.WriteBinary(setting.Name, ToBytes(words))
            : key_.WriteDword(setting.Name, static_cast<uint32_t>(NumberOf(setting, words[0])));
    ok_ = written && ok_;
  }
  bool Ok() const { return ok_; }

 private:
  static int32_t NumberOf(const Setting& setting, int32_t v) {
    return setting.Kind == ValueKind::Bool ? (v != 0 ? 1 : 0) : v;
  }
  platform::RegistryKey& key_;
  bool ok_ = true;
};

// The value as the load takes it: a binary over the destination's current words, a number or
// its first-run value.
Words Read(platform::RegistryKey& key, const Setting& setting, const EngineState& state) {
  if (setting.Kind == ValueKind::Bin) {
    Words words = setting.Where.Current(state);
    if (const std::optional<std::vector<uint8_t>> stored = key.ReadBinary(setting.Name))
      Overlay(words, *stored);
    return words;
  }
  const std::optional<uint32_t> v = key.ReadDword(setting.Name);
  const int32_t number = v ? static_cast<int32_t>(*v) : setting.FirstRun;
  return Words{setting.Kind == ValueKind::Bool ? int32_t(number != 0) : number};
}

}  // namespace

bool CreateSettingsIfMissing(EngineState& state, platform::Registry& registry) {
  if (registry.KeyExists(SettingsKeyPath)) return false;
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return false;
  Writer w(*key);
  for (const Setting& setting : Settings) {
    if (setting.Kind != ValueKind::Bin) {
      w.Write(setting, Words{setting.FirstRun});
      continue;
    }
    if (setting.Where.FirstRun != nullptr) setting.Where.FirstRun(state);
    w.Write(setting, setting.Where.Current(state));
  }
  return true;
}

std::optional<StoredSettings> ReadStoredSettings(const EngineState& state,
                                                 platform::Registry& registry) {
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return std::nullopt;
  StoredSettings s;
  auto load = [&](const Setting& setting) {
    if (setting.Where.Loaded != nullptr) setting.Where.Loaded(s, Read(*key, setting, state));
  };
  constexpr std::size_t count = std::size(Settings);
  for (std::size_t i = 0; i < count; ++i) {
    if (Settings[i].LoadedAfterNext && i + 1 < count) {
      load(Settings[i + 1]);
      load(Settings[i]);
      ++i;
    } else {
      load(Settings[i]);
    }
  }
  return s;
}

bool SaveSettings(const EngineState& state, platform::Registry& registry,
                  int32_t runningFiresItem) {
  std::unique_ptr<platform::RegistryKey> key = registry.OpenKey(SettingsKeyPath, true);
  if (!key) return false;
  Writer w(*key);
  const SaveSource from{state, runningFiresItem};
  for (const Setting& setting : Settings)
    if (setting.Where.Saved != nullptr) w.Write(setting, setting.Where.Saved(from));
  return w.Ok();
}

}  // namespace kivrel
