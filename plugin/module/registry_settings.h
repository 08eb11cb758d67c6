#pragma once
// The plug-in's settings in the registry key "\KivrelByTorvan" of the current user: the
// first-run defaults, reading every stored value, and the save at Quit. One table in the source
// lists every value with its kind, first-run value and where it lives, and drives all three.
// Putting read values into the window's controls (whose handlers then set the engine state) is
// the settings load's part.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine_state.h"
#include "platform/registry.h"

namespace kivrel {

inline constexpr std::string_view SettingsKeyPath = "\\KivrelByTorvan";

// One field per value that Load reads, named after the value; comments name the destination.
// ("Job1" is only ever written, at first run.)
struct StoredSettings {
  BinArray Config{};  // ThresholdCurve
  int32_t Duration = 0;
  bool Kivrel = false;  // BrightMode
  bool RL = false;      // RightSide
  bool CE = false;      // CentreMode
  int32_t Sens = 0;
  int32_t DownLimit = 0;
  int32_t UseAuto = 0;
  int32_t Auto = 0;  // AutoPeriod
  int32_t Level = 0;
  bool Save = false;  // SaveOnOff
  bool EffectLevel = false;
  bool EffectCMU = false;
  bool EffectStreamy = false;
  bool EffectInversion = false;
  struct Bands {
    std::array<int32_t, BandCount> From{};  // BandFrom
    std::array<int32_t, BandCount> To{};    // BandTo
    bool operator==(const Bands&) const = default;
  } CMU;
  std::array<int32_t, LampCount> Freq{};     // LampBand
  std::array<int32_t, BandCount> SensCMU{};  // BandSens
  std::array<std::array<int32_t, StepCount>, LampCount> Steps{};
  struct Programs {
    std::array<int32_t, ProgramCount> From{};  // RunFrom
    std::array<int32_t, ProgramCount> To{};    // RunTo
    bool operator==(const Programs&) const = default;
  } Interval;
  int32_t Speed = 0;
  int32_t RunningFires = 0;  // item index of ComboBox3
  bool Graphics = false;     // ShowGraphics
  int32_t Timer = 0;         // Timer3 interval, ms
  uint16_t Data = 0;         // PortAddress (the stored number's low 16 bits)

  bool operator==(const StoredSettings&) const = default;
};

// The numeric first-run values, which also stand in for a number that is missing or stored as
// another kind.
namespace first_run {
inline constexpr int32_t Duration = 0;
inline constexpr bool Kivrel = true;
inline constexpr bool RL = true;
inline constexpr bool CE = true;
inline constexpr int32_t Sens = 10;
inline constexpr int32_t DownLimit = 10;
inline constexpr int32_t UseAuto = 1;
inline constexpr int32_t Auto = 300;
inline constexpr int32_t Level = 14;
inline constexpr bool Save = true;
inline constexpr bool EffectLevel = false;
inline constexpr bool EffectCMU = true;
inline constexpr bool EffectStreamy = false;
inline constexpr bool EffectInversion = true;
inline constexpr int32_t Speed = 25;
inline constexpr int32_t Job1 = 10;
inline constexpr int32_t RunningFires = 0;
inline constexpr bool Graphics = true;
inline constexpr int32_t Timer = 15;
inline constexpr int32_t Data = 888;  // 0x378, LPT1
inline constexpr std::array<int32_t, BandCount> BandFrom{0, 7, 161, 488, 508, 528, 548, 568};
inline constexpr std::array<int32_t, BandCount> BandTo{5, 158, 185, 490, 510, 530, 550, 570};
inline constexpr std::array<int32_t, LampCount> LampBand{1, 1, 9, 2, 2, 9, 3, 3};
}  // namespace first_run

// First run: when the key does not exist, creates it, sets ThresholdCurve, BandFrom/BandTo,
// LampBand, Steps, RunFrom/RunTo to their first-run contents and writes all 26 values. True when
// the key was created. When it cannot be created the state is left alone (Init then runs with
// the settings at zero, as with any key that cannot be opened).
bool CreateSettingsIfMissing(EngineState& state, platform::Registry& registry);

// Opens the key (creating it when missing), reads every value in the load's order and closes
// it. Binary values start from the state's current arrays: a shorter stored value replaces only
// the leading bytes, a longer one only as many bytes as the destination holds, and a missing one
// (or one of another kind) none. A number that is missing or of another kind reads as its
// first-run value. nullopt when the key cannot be opened: nothing is loaded.
std::optional<StoredSettings> ReadStoredSettings(const EngineState& state,
                                                 platform::Registry& registry);

// Opens the key (creating it when missing) and writes the 24 saved values in order; "Config"
// holds SavedCurve while auto-calibration is on (the user's own curve), else ThresholdCurve.
// runningFiresItem is ComboBox3's item index. False when the key cannot be opened (nothing is
// saved) or a write was refused (the other values are still written).
bool SaveSettings(const EngineState& state, platform::Registry& registry, int32_t runningFiresItem);

}  // namespace kivrel
