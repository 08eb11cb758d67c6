// Settings by name: every stored value has a name, values read back as the window shows them,
// changes are checked against the window's ranges and rules, and a rejected batch writes nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "presets.h"
#include "settings_file.h"
#include "settings_names.h"

namespace kivrel::host {
namespace {

// Exercises settings by name against stores held in memory, so that names, shown text and stored
// numbers are tied together from both sides. A NamedSettings is built over a SettingsFile and Set
// writes through to that store, so accepted changes are read back from the key or through a second
// NamedSettings, and refused ones by comparing ToText before and after. Each FirstRun call loads
// the preset anew, so no test sees another's changes. Its load check is an EXPECT because a gtest
// ASSERT needs a function returning void.
std::unique_ptr<SettingsFile> FirstRun() {
  std::string error;
  auto store = LoadPreset("first-run", &error);
  EXPECT_TRUE(store) << error;
  return store;
}

TEST(SettingsNames, EveryStoredValueTheLoadReadsHasAName) {
  // Stored value names go in a set because several settings can share one binary value: the
  // elements of CMU hold both ends of the bands. Setting names must be unique, hence the check on
  // insert below.
  std::set<std::string> named;
  std::set<std::string> names;
  for (const SettingInfo& s : SettingTable()) {
    named.insert(s.Value);
    EXPECT_TRUE(names.insert(s.Name).second) << s.Name << " twice";
    EXPECT_FALSE(s.Meaning.empty()) << s.Name;
  }
  auto store = FirstRun();
  // The check runs one way: a value in the preset's first key without a name fails, while a name
  // whose value lies elsewhere passes. The names are checked by their total instead, which the sum
  // below puts at 115.
  for (const SettingsFile::Value& v : store->Keys()[0].Values) {
    if (v.Name == "Job1") continue;  // never read by the plug-in
    EXPECT_TRUE(named.count(v.Name)) << "\"" << v.Name << "\" has no name";
  }
  // The plug-in's values, then the Linux program's own three (the silence gate).
  EXPECT_EQ(names.size(), 5u + 5 + 4 + 3 * 8 + 8 + 2 + 2 * 5 + 50 + 4 + 3);
}

TEST(SettingsNames, TheFirstRunValuesReadAsTheWindowShowsThem) {
  auto store = FirstRun();
  NamedSettings named(*store);
  // Shown text is derived, not stored. A band end is its bin times 38, so bin 158 reads as 6004
  // Hz, and a sensitivity stored as 10 reads as 100 - 10 = 90.
  struct Row {
    const char* Name;
    const char* Shown;
  } rows[] = {
      {"hold", "0"},                // Duration 0
      {"level.sensitivity", "90"},  // Sens 10: TrackBar2 at 100 - 10
      {"level.lower-limit", "10"},  // DownLimit 10
      {"auto.level", "6"},          // Level 14: TrackBar4 at 20 - 14
      {"auto.mode", "level"},       // UseAuto 1
      {"auto.period", "300"},
      {"effect.inversion", "on"},
      {"effect.level", "off"},
      {"level.grow", "centre"},
      {"band2.from", "7 (266 Hz)"},  // shown as bin x 38 Hz, as the window does
      {"band2.to", "158 (6004 Hz)"},
      {"band4.from", "488 (18544 Hz)"},
      {"band1.sensitivity", "0 (never lights)"},
      {"lamp1.band", "1"},
      {"lamp3.band", "none"},  // stored 9
      {"fires.program", "1"},  // item index 0
      {"program3.to", "2"},    // stored step 1, shown counted from 1
      {"step1", "00000000"},
      {"port", "LPT1 (0x378)"},
      {"graph-period", "15"},
      {"curve", "flat 250"},
  };
  for (const Row& r : rows) {
    const SettingInfo* s = FindSetting(r.Name);
    // ASSERT, since the pointer is dereferenced on the next line.
    ASSERT_NE(s, nullptr) << r.Name;
    EXPECT_EQ(named.Show(*s), r.Shown) << r.Name;
  }
}

// Each accepted text and the stored number it becomes; each refused text names the range.
TEST(SettingsNames, SetStoresTheDerivedValueAndRefusesWhatTheWindowCannot) {
  // Rows sit on both sides of a limit where there is one: band8.to takes 575 and refuses 576. A
  // binary index counts from 0 over pairs of ends, so program5.to is element (5 - 1) x 2 + 1 = 9,
  // and its step 50 is stored as 49.
  struct Row {
    const char* Assignment;
    const char* Value;  // stored value name
    int Index;          // element of a binary value, -1 for a number
    // The mark for refusal can't be -1, because fires.program=none really stores -1.
    int64_t Stored;     // -1000 = refused
  } rows[] = {
      {"level.sensitivity=0", "Sens", -1, 100},
      {"level.sensitivity=100", "Sens", -1, 0},
      {"level.sensitivity=101", "Sens", -1, -1000},
      {"auto.level=0", "Level", -1, 20},
      {"auto.level=19", "Level", -1, 1},
      {"auto.level=20", "Level", -1, -1000},
      {"hold=500", "Duration", -1, 500},
      {"hold=-1", "Duration", -1, -1000},
      {"hold=ten", "Duration", -1, -1000},
      {"auto.period=10000", "Auto", -1, 10000},
      {"auto.period=150", "Auto", -1, -1000},  // steps of 100
      {"auto.mode=Spectrum", "UseAuto", -1, 2},
      {"auto.mode=2", "UseAuto", -1, -1000},
      {"effect.level=on", "EffectLevel", -1, 1},
      {"effect.inversion=0", "EffectInversion", -1, 0},
      {"effect.inversion=maybe", "EffectInversion", -1, -1000},
      {"level.light=shadow", "Kivrel", -1, 0},
      {"band3.sensitivity=30", "SensCMU", 2, 30},
      {"band3.sensitivity=0", "SensCMU", 2, -1000},
      {"band8.to=575", "CMU", 15, 575},
      {"band8.to=576", "CMU", 15, -1000},
      {"band8.to=21850Hz", "CMU", 15, 575},
      {"band8.to=30000Hz", "CMU", 15, -1000},
      {"lamp2.band=none", "Freq", 1, 9},
      {"lamp2.band=0", "Freq", 1, 9},
      {"lamp2.band=8", "Freq", 1, 8},
      {"lamp2.band=9", "Freq", 1, -1000},
      {"fires.program=none", "RunningFires", -1, -1},
      {"fires.program=5", "RunningFires", -1, 4},
      {"fires.speed=0", "Speed", -1, -1000},
      {"program5.to=50", "Interval", 9, 49},
      {"program5.to=51", "Interval", 9, -1000},
      {"port=lpt3", "Data", -1, 0x3BC},
      {"port=0x278", "Data", -1, 0x278},
      {"port=0x300", "Data", -1, -1000},
      {"graph-period=0", "Timer", -1, -1000},
  };
  for (const Row& r : rows) {
    // A fresh store for each row, so a value accepted earlier can't change how a later one is
    // judged.
    auto store = FirstRun();
    const std::string before = store->ToText();
    NamedSettings named(*store);
    std::string error;
    const bool ok = named.Set({r.Assignment}, &error);
    if (r.Stored == -1000) {
      EXPECT_FALSE(ok) << r.Assignment;
      EXPECT_NE(
          error.find(std::string(r.Assignment).substr(0, std::string(r.Assignment).find('='))),
          std::string::npos)
          << "the message names the setting: " << error;
      EXPECT_EQ(store->ToText(), before) << r.Assignment << ": nothing written";
      continue;
    }
    ASSERT_TRUE(ok) << r.Assignment << ": " << error;
    auto key = store->OpenKey("\\KivrelByTorvan", false);
    int64_t stored = 0;
    if (r.Index < 0) {
      // The cast to a signed type turns a stored 0xFFFFFFFF back into the -1 of
      // fires.program=none.
      stored = static_cast<int32_t>(*key->ReadDword(r.Value));
    } else {
      const std::vector<uint8_t> bytes = *key->ReadBinary(r.Value);
      // Elements are four bytes, low byte first: element 15 starts at byte 60, where 575 is 3f 02
      // 00 00. The top byte is widened to uint32_t before its shift, as an int could overflow into
      // the sign bit.
      const std::size_t at = static_cast<std::size_t>(r.Index) * 4;
      stored = static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                    uint32_t(bytes[at + 3]) << 24);
    }
    EXPECT_EQ(stored, r.Stored) << r.Assignment;
  }
}

TEST(SettingsNames, ABatchIsAllOrNothingAndKeepsBandEndsInOrder) {
  auto store = FirstRun();
  const std::string before = store->ToText();
  NamedSettings named(*store);
  std::string error;
  // The valid hold=100 comes first in each refused batch, so writing values as they are parsed
  // would show up in the ToText comparison below.
  EXPECT_FALSE(named.Set({"hold=100", "band1.from=10"}, &error)) << "band 1 ends at bin 5";
  EXPECT_NE(error.find("band 1"), std::string::npos) << error;
  EXPECT_FALSE(named.Set({"hold=100", "program2.from=3"}, &error)) << "program 2 is 1..1";
  EXPECT_FALSE(named.Set({"hold=100", "nosuch=1"}, &error));
  EXPECT_NE(error.find("unknown setting 'nosuch'"), std::string::npos) << error;
  EXPECT_EQ(store->ToText(), before);

  // Each new start lies beyond the old end (10 past 5, 3 past 1), so the order has to be judged on
  // the values the whole batch leaves: 10..20 and 3..9.
  ASSERT_TRUE(
      named.Set({"band1.to=20", "band1.from=10", "program2.to=9", "program2.from=3"}, &error))
      << "both ends at once may pass the old ones: " << error;
  NamedSettings again(*store);
  EXPECT_EQ(again.Show(*FindSetting("band1.from")), "10 (380 Hz)");
  EXPECT_EQ(again.Show(*FindSetting("program2.from")), "3");
}

TEST(SettingsNames, StepsAndTheCurveInTheirOwnForms) {
  auto store = FirstRun();
  NamedSettings named(*store);
  std::string error;
  std::string segments;
  // Builds 23 segment values, 0, 10, 20 up to 220, so each segment can be told apart by its
  // number.
  for (int s = 0; s < 23; ++s) segments += (s ? "," : "") + std::to_string(10 * s);
  ASSERT_TRUE(named.Set({"step50=10000001", "curve=" + segments}, &error)) << error;
  auto key = store->OpenKey("\\KivrelByTorvan", false);
  const std::vector<uint8_t> steps = *key->ReadBinary("Steps");
  // 8 lamp columns x 50 steps x 4 bytes.
  ASSERT_EQ(steps.size(), 1600u);
  // Lamp column c, step s is element c x 50 + s.
  EXPECT_EQ(steps[(0 * 50 + 49) * 4], 1);
  // The eighth digit of step50 is lamp column 7, step 49: element 399, at byte 1596.
  EXPECT_EQ(steps[(7 * 50 + 49) * 4], 1);
  EXPECT_EQ(steps[(1 * 50 + 49) * 4], 0);
  const std::vector<uint8_t> curve = *key->ReadBinary("Config");
  EXPECT_EQ(curve[25 * 4], 0) << "segment 1 ends at bin 25";
  EXPECT_EQ(curve[26 * 4], 10);
  EXPECT_EQ(curve[575 * 4], 220);
  NamedSettings again(*store);
  EXPECT_EQ(again.Show(*FindSetting("step50")), "10000001");
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(again.Show(*FindSetting("curve")).rfind("by segment 0, 10, 20", 0), 0u);

  // In turn: seven digits instead of eight, a character that is neither 0 nor 1, a level above
  // 250, and three values where the curve takes one or 23.
  for (const char* bad : {"step1=1000000", "step1=1000000x", "curve=251", "curve=1,2,3"})
    EXPECT_FALSE(named.Set({bad}, &error)) << bad;
}

TEST(SettingsNames, HandEditedValuesShowAsTheyAreAndAsOutOfRange) {
  std::string error;
  // Text of this kind bypasses the checks in Set. Duration is 0x320 = 800, Freq holds a single
  // element, 12, and Sens is absent.
  auto store = SettingsFile::FromText(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n\"Duration\"=dword:00000320\r\n"
      "\"Freq\"=hex:0c,00,00,00\r\n\"Data\"=dword:00000300\r\n",
      "hand.reg", &error);
  ASSERT_TRUE(store) << error;
  NamedSettings named(*store);
  EXPECT_EQ(named.Show(*FindSetting("hold")), "800");
  EXPECT_FALSE(named.InRange(*FindSetting("hold")));
  EXPECT_EQ(named.Show(*FindSetting("lamp1.band")), "? (stored 12)");
  EXPECT_EQ(named.Show(*FindSetting("lamp2.band")), "? (stored 0)")
      << "a short binary value leaves the rest at zero, as the plug-in reads it";
  EXPECT_FALSE(named.InRange(*FindSetting("port")));
  // The first-run Sens of 10 is shown as 100 - 10.
  EXPECT_EQ(named.Show(*FindSetting("level.sensitivity")), "90")
      << "a missing number reads as its first-run value";
  const std::string report = named.Report();
  EXPECT_NE(report.find("800 (outside 0..500 ms)"), std::string::npos) << report;
}

TEST(SettingsNames, TheReportNamesEachLampsBandInHertz) {
  std::string error;
  auto store = LoadPreset("starter", &error);
  ASSERT_TRUE(store) << error;
  const std::string report = NamedSettings(*store).Report();
  // The hertz are the bin numbers times 38: 1 x 38 to 3 x 38.
  EXPECT_NE(report.find("lamp 1: band 1, 38-114 Hz (bins 1-3), sensitivity 16"), std::string::npos)
      << report;
  EXPECT_NE(report.find("\"Чувствительность:\""), std::string::npos);
  EXPECT_NE(report.find("step1  10000000"), std::string::npos);

  // For an 80-column terminal no line is wider than it: the meanings move below their row.
  const std::string narrow = NamedSettings(*store).Report(80);
  std::size_t start = 0;
  for (std::size_t end; (end = narrow.find('\n', start)) != std::string::npos; start = end + 1) {
    int columns = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the top bits 10 and are skipped,
    // so a Cyrillic letter of two bytes takes one column.
    for (std::size_t i = start; i < end; ++i) columns += (narrow[i] & 0xC0) != 0x80;
    // Strictly less, so a line may fill at most 79 columns.
    EXPECT_LT(columns, 80) << narrow.substr(start, end - start);
  }
  EXPECT_NE(narrow.find("  hold                   250               0..500 ms\n      "
                        "\"Длительность свечения ламп\""),
            std::string::npos)
      << narrow;
}

}  // namespace
}  // namespace kivrel::host
