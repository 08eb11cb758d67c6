#pragma once
// The plug-in's stored settings by name, for people: every value of the key "\KivrelByTorvan"
// (or one element of a binary value) under a readable name, with its meaning, its unit and the
// range the plug-in's window allows, shown the way the window shows it (a slider position where
// the engine keeps "maximum − position", steps and programs counted from 1, a lamp's band "none"
// where the store keeps 9).
//
// NamedSettings reads and changes those values in a registry (the settings file): a change is
// checked against the window's range and the window's own rules (a band's first bin never above
// its last) before anything is written, so a rejected change leaves the store as it was.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace kivrel::host {

struct SettingChoice {
  std::string_view Text;  // as typed and shown
  int32_t Stored;         // as kept in the store
};

struct SettingInfo {
  enum class Kind {
    Number,   // a whole number, shown = Base + Sign × stored
    Switch,   // on / off (stored 1 / 0; any non-zero reads as on)
    Choice,   // one of Choices
    Pattern,  // a running-fire step: eight characters 0/1, lamps 1..8
    Curve,    // the 576-bin reference curve
  };
  std::string Name;   // e.g. "band3.from"
  std::string Group;  // the part of the window it belongs to
  std::string Value;  // the stored value's name, e.g. "CMU"
  int Index = -1;     // element (int32) of a binary value; -1 for a number value
  int Elements = 0;   // int32 elements of the binary value
  Kind Type = Kind::Number;
  int32_t Min = 0, Max = 0, Step = 1;  // the window's range, as shown
  int32_t Base = 0, Sign = 1;
  std::vector<SettingChoice> Choices;
  std::string Unit;     // "ms", "bin", ... or empty
  std::string Meaning;  // one line
  int32_t Missing = 0;  // stored value the plug-in uses when a number value is missing
  std::string Key;      // the registry key; empty = the plug-in's ("\\KivrelByTorvan")
};

// Every named setting, in the order `kivrel settings show` lists them.
const std::vector<SettingInfo>& SettingTable();
const SettingInfo* FindSetting(std::string_view name);

// The window shows a band's bins as hertz: bin × 38.
inline constexpr int32_t HertzPerBin = 38;

class NamedSettings {
 public:
  // Reads from (and writes to) the plug-in's key of `registry`; nothing is read yet.
  explicit NamedSettings(platform::Registry& registry);

  // The value as shown: "on", "120", "LPT1 (0x378)", "10000001", a curve summary.
  std::string Show(const SettingInfo& setting);
  // The stored number behind a number, switch or choice (missing values as the plug-in reads
  // them).
  int32_t Stored(const SettingInfo& setting);
  // False when the stored value lies outside what the window allows (a hand-edited file).
  bool InRange(const SettingInfo& setting);

  // Applies "NAME=VALUE" assignments all at once: each is checked, then the window's rules
  // across values; on any error nothing is written and `*error` says what and why.
  bool Set(const std::vector<std::string>& assignments, std::string* error);

  // The readable table of every value, with a line per lamp and a curve summary; for a terminal
  // `width` columns wide (0 = no limit) a meaning that would not fit goes on a line of its own.
  std::string Report(int width = 0);

 private:
  std::vector<int32_t>& Values(const std::string& valueName, int elements);
  bool Assign(const SettingInfo& setting, std::string_view text, std::string* error);
  std::string CurveSummary();

  platform::Registry& registry_;
  // Values read so far (numbers as one element), and which of them were changed.
  std::map<std::string, std::vector<int32_t>> cache_;
  std::map<std::string, bool> numberValue_;
  std::map<std::string, bool> changed_;
};

}  // namespace kivrel::host
