// `kivrel settings` end to end through the program: show, set, export, import of a Windows
// export, reset; and the starter preset, which a new settings file holds, lighting lamps on a
// real recording where the plug-in's own first-run values light none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "run_kivrel.h"
#include "settings_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

// Binary mode keeps CRLF pairs and zero bytes as given. An existing file is replaced, and the
// temporary stream closes at the end of the statement, so a program started afterwards reads the
// complete file.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// REGEDIT4 text as the Windows registry editor exports it today: version 5 header, UTF-16LE
// with a byte-order mark.
std::string AsWindowsExport(std::string text) {
  // Only the first line, up to its CRLF, is exchanged. The text was passed by value, so the
  // caller's string stays as it was.
  text.replace(0, text.find("\r\n"), "Windows Registry Editor Version 5.00");
  std::string utf16 = "\xFF\xFE";
  // Adding a zero byte after each character is correct UTF-16LE for ASCII text, which is what the
  // tests pass: 'R' becomes 52 00. Text of n characters gives 2 + 2n bytes with the mark.
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  return utf16;
}

// Follows one settings file through its life: shown before it exists, created by the first set,
// left alone by a series of refused commands, and shown again with the changes in place.
TEST(SettingsCommand, ShowSetAndTheirErrors) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> env{
      {"XDG_CONFIG_HOME", (dir / "config").string()}};
  const fs::path file = dir / "config" / "kivrel" / "settings.reg";

  // With no action named, settings behaves as show and lists values even though there is no file
  // yet.
  Result show = RunKivrel({"settings"}, dir, env);
  ASSERT_EQ(show.ExitCode, 0) << show.Err;
  EXPECT_NE(show.Out.find("not created yet"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("lamp 8: band 8"), std::string::npos) << show.Out;
  EXPECT_FALSE(fs::exists(file)) << "showing creates nothing";

  Result set = RunKivrel(
      {"settings", "set", "band3.sensitivity=25", "hold=100", "lamp8.band=none", "band1.to=190Hz"},
      dir, env);
  ASSERT_EQ(set.ExitCode, 0) << set.Err;
  // The answers come in the order of the arguments. A frequency is turned into a bin number: bins
  // are 38 Hz apart here, so 190 Hz is bin 5.
  EXPECT_EQ(set.Out,
            "band3.sensitivity = 25\nhold = 100\nlamp8.band = none\nband1.to = 5 (190 Hz)\n");
  ASSERT_TRUE(fs::exists(file)) << "created from the starter preset, then changed";
  const std::string saved = ReadAll(file);
  // The hold setting is stored under the name Duration, in hexadecimal: 100 is 0x64.
  EXPECT_NE(saved.find("\"Duration\"=dword:00000064"), std::string::npos) << saved;

  // Each row is a command that must fail, its exit code, and a part of the message expected on
  // standard error. Code 2 goes with a command line of the wrong form, code 1 with a well-formed
  // one whose setting, value or preset is refused.
  struct Row {
    std::vector<std::string> Args;
    int Code;
    std::string Says;
  } rows[] = {
      {{"settings", "set", "hold=501"}, 1, "hold wants a whole number 0..500 ms, not '501'"},
      {{"settings", "set", "hold=1", "speed=3"}, 1, "unknown setting 'speed'"},
      {{"settings", "set", "band2.from=300"}, 1, "band 2: first bin 300 is above its last bin"},
      {{"settings", "set"}, 2, "expects NAME=VALUE"},
      {{"settings", "set", "hold"}, 2, "'hold' is not NAME=VALUE"},
      {{"settings", "frobnicate"}, 2, "unknown action 'frobnicate'"},
      {{"settings", "set", "hold=1", "--preset", "demo"}, 2, "--preset cannot be changed"},
      {{"settings", "show", "--preset", "loud"}, 1, "unknown preset 'loud'"},
  };
  for (const Row& r : rows) {
    Result bad = RunKivrel(r.Args, dir, env);
    EXPECT_EQ(bad.ExitCode, r.Code) << r.Args.back();
    EXPECT_NE(bad.Err.find(r.Says), std::string::npos) << bad.Err;
  }
  // The row with hold=1 and speed=3 matters most here: its first assignment is valid, yet it must
  // not be saved when the second is refused. Duration therefore still reads 0x64.
  EXPECT_EQ(ReadAll(file), saved) << "no refused change touched the file";

  Result after = RunKivrel({"settings", "show", "--settings", file.string()}, dir);
  ASSERT_EQ(after.ExitCode, 0) << after.Err;
  // Bins 7 to 14 at 38 Hz each give 266 to 532 Hz. Only the sensitivity was changed for this band.
  EXPECT_NE(after.Out.find("lamp 3: band 3, 266-532 Hz (bins 7-14), sensitivity 25"),
            std::string::npos)
      << after.Out;
  EXPECT_NE(after.Out.find("lamp 8: no band"), std::string::npos);
}

// Takes a file out and back in: export must reproduce it exactly, and an import of the same values
// in the Windows encoding, with two of them altered, must arrive in a new file. Unusable files
// must then leave that target as it was.
TEST(SettingsCommand, ExportImportsOnWindowsAndAWindowsExportImportsHere) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const fs::path mine = dir / "mine.reg", exported = dir / "exported.reg",
                 windows = dir / "windows.reg";
  ASSERT_EQ(RunKivrel({"settings", "set", "--settings", mine.string(), "hold=123"}, dir).ExitCode,
            0);
  Result ex =
      RunKivrel({"settings", "export", exported.string(), "--settings", mine.string()}, dir);
  ASSERT_EQ(ex.ExitCode, 0) << ex.Err;
  EXPECT_EQ(ReadAll(exported), ReadAll(mine)) << "REGEDIT4, CRLF, as the file itself";
  Result toStdout = RunKivrel({"settings", "export", "-", "--preset", "first-run"}, dir);
  ASSERT_EQ(toStdout.ExitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(toStdout.Out.rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n", 0), 0u);

  // A Windows export of other settings, with a value the window cannot give.
  std::string text = ReadAll(mine);
  // 0x7b is the 123 set above and 0x3e8 is 1000, beyond the limit of 500 that set enforces.
  const std::string from = "\"Duration\"=dword:0000007b", to = "\"Duration\"=dword:000003e8";
  // Replacing at a position that was not found would throw, so a missing value has to end the test
  // first.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), to);
  const std::string sens = "\"Speed\"=dword:";
  // Overwrites the eight hexadecimal digits after the prefix, whatever they were. 0x2a is the 42
  // that show must print below.
  text.replace(text.find(sens) + sens.size(), 8, "0000002a");
  WriteFile(windows, AsWindowsExport(text));
  const fs::path target = dir / "target.reg";
  Result im =
      RunKivrel({"settings", "import", windows.string(), "--settings", target.string()}, dir);
  ASSERT_EQ(im.ExitCode, 0) << im.Err;
  EXPECT_NE(im.Err.find("imported 26 values"), std::string::npos) << im.Err;
  // Import is more lenient than set: it takes the out-of-range value over and reports it, where
  // set would refuse it with exit code 1.
  EXPECT_NE(im.Err.find("hold=1000"), std::string::npos) << "named as out of range: " << im.Err;
  Result show = RunKivrel({"settings", "show", "--settings", target.string()}, dir);
  EXPECT_NE(show.Out.find("fires.speed            42"), std::string::npos) << show.Out;

  // Broken or foreign files import nothing.
  const std::string before = ReadAll(target);
  WriteFile(dir / "broken.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n\"A\"=dw");
  WriteFile(dir / "other.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n");
  // Three different failures: a file cut off in the middle of a value, a well-formed one for
  // another key, and one that was never written. Each message must name its file.
  for (const char* name : {"broken.reg", "other.reg", "missing.reg"}) {
    Result bad = RunKivrel(
        {"settings", "import", (dir / name).string(), "--settings", target.string()}, dir);
    EXPECT_EQ(bad.ExitCode, 1) << name;
    EXPECT_NE(bad.Err.find(name), std::string::npos) << bad.Err;
  }
  EXPECT_EQ(ReadAll(target), before);
}

// Reset must work without being able to read the old contents. The results are compared with what
// export prints for the same preset, so the test needs no copy of the preset values.
TEST(SettingsCommand, ResetReplacesEvenABrokenFile) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const fs::path file = dir / "s.reg";
  WriteFile(file, "not a registry file");
  Result play =
      RunKivrel({"simulate", "--settings", file.string(), "--spectrum", "/dev/null"}, dir);
  EXPECT_EQ(play.ExitCode, 1) << "a broken file is refused by a run";
  Result reset = RunKivrel({"settings", "reset", "--settings", file.string()}, dir);
  ASSERT_EQ(reset.ExitCode, 0) << reset.Err;
  // Without --preset, reset writes the starter preset.
  EXPECT_EQ(ReadAll(file), RunKivrel({"settings", "export", "-", "--preset", "starter"}, dir).Out);
  // The second reset starts from a valid file, so replacement is covered for both kinds of old
  // contents.
  ASSERT_EQ(
      RunKivrel({"settings", "reset", "--preset", "first-run", "--settings", file.string()}, dir)
          .ExitCode,
      0);
  EXPECT_EQ(ReadAll(file),
            RunKivrel({"settings", "export", "-", "--preset", "first-run"}, dir).Out);
}

// Lamps used (lit in some tick) and distinct port bytes of a simulation.
struct Activity {
  // Numbered 1 to 8, as in the program's own output.
  std::set<int> Lamps;
  std::set<uint8_t> Bytes;
};
// Condenses a simulation, one byte per tick, into the two sets. A failed run is recorded with
// EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a value.
Activity Simulate(const TempDir& dir, const fs::path& settings, const fs::path& spec) {
  Result sim =
      RunKivrel({"simulate", "--settings", settings.string(), "--spectrum", spec.string()}, dir);
  EXPECT_EQ(sim.ExitCode, 0) << sim.Err;
  Activity a;
  for (char c : sim.Out) {
    const auto b = static_cast<uint8_t>(c);
    a.Bytes.insert(b);
    // Lamp 1 is the highest bit and lamp 8 the lowest, so 0xA0 counts as lamps 1 and 3.
    for (int k = 1; k <= 8; ++k)
      if ((b >> (8 - k)) & 1) a.Lamps.insert(k);
  }
  return a;
}

// Analyzes the recording once and simulates it under two presets, so any difference between the
// results comes from the settings alone.
TEST(SettingsCommand, TheStarterPresetLightsLampsOnARealRecording) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  // A recorded sound from Debian's sound-theme-freedesktop (scripts/bootstrap.sh installs it).
  const fs::path recording = "/usr/share/sounds/freedesktop/stereo/trash-empty.oga";
  ASSERT_TRUE(fs::exists(recording)) << "install sound-theme-freedesktop";
  TempDir dir;
  const fs::path spec = dir / "rec.spec", starter = dir / "starter.reg",
                 firstRun = dir / "first-run.reg";
  ASSERT_EQ(RunKivrel({"analyze", recording.string(), "-o", spec.string()}, dir).ExitCode, 0);
  ASSERT_EQ(
      RunKivrel({"settings", "export", starter.string(), "--preset", "starter"}, dir).ExitCode, 0);
  ASSERT_EQ(
      RunKivrel({"settings", "export", firstRun.string(), "--preset", "first-run"}, dir).ExitCode,
      0);

  const Activity withStarter = Simulate(dir, starter, spec);
  // More than one distinct byte means that the lamps change during the recording and do not just
  // stay in one state.
  EXPECT_GT(withStarter.Bytes.size(), 1u);
  EXPECT_GE(withStarter.Lamps.size(), 5u);

  // The plug-in's own first run: colour music with every band's sensitivity at 0, inverted.
  const Activity withFirstRun = Simulate(dir, firstRun, spec);
  // Bytes is compared here and not Lamps: with the output inverted, 0xFF is the dark state, while
  // Simulate counts set bits as lit and would list all eight lamps. An empty simulation would fail
  // too, since its set holds nothing.
  EXPECT_EQ(withFirstRun.Bytes, std::set<uint8_t>{0xFF}) << "no lamp ever lights";
}

}  // namespace
