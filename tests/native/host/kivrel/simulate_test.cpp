// `kivrel simulate` end to end, each run a fresh process as a user runs it: small fixtures whose
// bytes follow from the engine's rules (Level effect on a full spectrum, a band at sensitivity
// 30, running fires at speed 50, inversion, hold), and the program's own refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_kivrel.h"
#include "temp_dir.h"
#include "settings_file.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;

using kivrel_test::TempDir;

using kivrel_test::ReadAll;

using RunResult = kivrel_test::Result;
using kivrel_test::KivrelProgram;
using kivrel_test::RunKivrel;

std::vector<uint8_t> Int32s(const std::vector<int32_t>& v) {
  std::vector<uint8_t> out;
  for (int32_t x : v)
    for (int b = 0; b < 4; ++b)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * b)));
  return out;
}

// A settings file: the first-run values with the fixture's changes. Auto-calibration is off in
// every fixture, so the reference curve stays at 250 in every bin.
struct Settings {
  std::map<std::string, uint32_t> Dwords{{"Duration", 0},
                                         {"Kivrel", 1},
                                         {"RL", 1},
                                         {"CE", 1},
                                         {"Sens", 10},
                                         {"DownLimit", 10},
                                         {"UseAuto", 0},
                                         {"Auto", 300},
                                         {"Level", 14},
                                         {"Save", 1},
                                         {"EffectLevel", 0},
                                         {"EffectCMU", 0},
                                         {"EffectStreamy", 0},
                                         {"EffectInversion", 0},
                                         {"Speed", 25},
                                         {"Job1", 10},
                                         {"RunningFires", 0},
                                         {"Graphics", 1},
                                         {"Timer", 15},
                                         {"Data", 888}};
  std::vector<int32_t> BandFrom{0, 7, 161, 488, 508, 528, 548, 568},
      BandTo{5, 158, 185, 490, 510, 530, 550, 570};
  std::vector<int32_t> Freq{1, 1, 9, 2, 2, 9, 3, 3};
  std::vector<int32_t> SensCMU = std::vector<int32_t>(8, 0);
  std::vector<int32_t> Steps = std::vector<int32_t>(400, 0);
  std::vector<int32_t> RunFrom = std::vector<int32_t>(5, 1), RunTo = std::vector<int32_t>(5, 1);

  void Write(const fs::path& file) const {
    std::string error;
    auto reg =
        SettingsFile::Open(file, SettingsFile::Mode::ReadWrite, &error);
    ASSERT_TRUE(reg) << error;
    auto key = reg->OpenKey("\\KivrelByTorvan", true);
    key->WriteBinary("Config", Int32s(std::vector<int32_t>(576, 250)));
    for (const auto& [name, value] : Dwords) key->WriteDword(name, value);
    std::vector<int32_t> cmu = BandFrom;
    cmu.insert(cmu.end(), BandTo.begin(), BandTo.end());
    key->WriteBinary("CMU", Int32s(cmu));
    key->WriteBinary("Freq", Int32s(Freq));
    key->WriteBinary("SensCMU", Int32s(SensCMU));
    key->WriteBinary("Steps", Int32s(Steps));
    std::vector<int32_t> interval = RunFrom;
    interval.insert(interval.end(), RunTo.begin(), RunTo.end());
    key->WriteBinary("Interval", Int32s(interval));
  }
};

// Frames whose bins [from, to) hold `value` in both channels, the rest 0.
StreamFrame Frame(int from, int to, uint8_t value) {
  StreamFrame f{};
  for (int i = from; i < to; ++i) f[i] = f[SpectrumBins + i] = value;
  return f;
}

void WriteStream(const fs::path& file, const std::vector<StreamFrame>& frames) {
  std::ofstream out(file, std::ios::binary);
  for (const StreamFrame& f : frames) out.write(reinterpret_cast<const char*>(f.data()), f.size());
}

// n bytes of `value`.
std::string Bytes(std::size_t n, uint8_t value) { return std::string(n, static_cast<char>(value)); }

struct Fixture {
  std::string Name;
  Settings Config;
  std::vector<StreamFrame> Frames;
  int FrameMs;
  std::string Expected;
};

Settings Level() {
  Settings s;
  s.Dwords["EffectLevel"] = 1;
  return s;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> all;
  const StreamFrame full = Frame(0, 576, 255), silent{};
  // Level, centre pattern, Sens 10, DownLimit 10: a full spectrum fills all 576 bins -> 0xFF;
  // frame 1 reaches Render at t = 20, before that millisecond's tick.
  all.push_back(
      {"LevelFullThenSilent", Level(), {full, silent}, 20, Bytes(19, 0xFF) + Bytes(21, 0x00)});
  // 40 full bins: fill count 40 lies in 31..50, the second centre pattern 0x3C.
  all.push_back({"LevelFortyBins", Level(), {Frame(0, 40, 255)}, 10, Bytes(10, 0x3C)});
  {
    Settings s = Level();
    s.Dwords["EffectInversion"] = 1;
    all.push_back({"LevelInverted", s, {full, silent}, 20, Bytes(19, 0x00) + Bytes(21, 0xFF)});
  }
  {
    // Hold 20: after the last lit tick (t = 19) a lamp stays lit for ceil(20 / 5) - 1 = 3 ticks.
    Settings s = Level();
    s.Dwords["Duration"] = 20;
    all.push_back({"LevelHold20", s, {full, silent}, 20, Bytes(22, 0xFF) + Bytes(18, 0x00)});
  }
  {
    // One-bin band 1 at sensitivity 30, followed by lamp 1 only: active at a fill of 8 or more.
    // (8 + 8) x 250 / 510 = 7 stays dark, (9 + 9) x 250 / 510 = 8 lights lamp 1 (0x80).
    Settings s;
    s.Dwords["EffectCMU"] = 1;
    s.BandFrom[0] = s.BandTo[0] = 3;
    s.SensCMU[0] = 30;
    s.Freq = {1, 9, 9, 9, 9, 9, 9, 9};
    all.push_back({"BandSens30",
                   s,
                   {Frame(3, 4, 8), Frame(3, 4, 9), Frame(3, 4, 8)},
                   2,
                   Bytes(1, 0x00) + Bytes(2, 0x80) + Bytes(3, 0x00)});
  }
  {
    // Running fires at speed 50: Timer1 every 20 ms from t = 0, before the tick of the same t.
    // Program 1 plays steps 0..2 with lamp 1, 2, 3 on; playing starts at step 0.
    Settings s;
    s.Dwords["EffectStreamy"] = 1;
    s.Dwords["Speed"] = 50;
    s.RunFrom[0] = 0;
    s.RunTo[0] = 2;
    s.Steps[0 * 50 + 0] = 1;
    s.Steps[1 * 50 + 1] = 1;
    s.Steps[2 * 50 + 2] = 1;
    all.push_back({"RunningFiresSpeed50", s, std::vector<StreamFrame>(5), 20,
                   Bytes(19, 0x00) + Bytes(20, 0x80) + Bytes(20, 0x40) + Bytes(20, 0x20) +
                       Bytes(20, 0x80) + Bytes(1, 0x40)});
  }
  return all;
}

TEST(Simulate, FixturesGiveTheBytesTheEngineRulesPredict) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  for (const Fixture& f : Fixtures()) {
    TempDir dir;
    const fs::path settings = dir / "settings.reg", stream = dir / "in.spec";
    f.Config.Write(settings);
    WriteStream(stream, f.Frames);
    const std::string before = ReadAll(settings);
    RunResult r = RunKivrel({"simulate", "--settings", settings.string(), "--spectrum",
                             stream.string(), "--frame-ms", std::to_string(f.FrameMs)},
                            dir);
    EXPECT_EQ(r.ExitCode, 0) << f.Name << ": " << r.Err;
    EXPECT_EQ(r.Out.size(), f.Frames.size() * f.FrameMs) << f.Name << ": one byte per tick";
    EXPECT_EQ(r.Out, f.Expected) << f.Name;
    EXPECT_EQ(r.Err, "") << f.Name << ": nothing but the bytes";
    EXPECT_EQ(ReadAll(settings), before) << f.Name << ": the settings file is never written";
  }
}

TEST(Simulate, AWindowsExportOfTheSameSettingsGivesTheSameRun) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path ours = dir / "linux.reg", windows = dir / "windows.reg", stream = dir / "in.spec";
  Settings s = Level();
  s.Dwords["EffectInversion"] = 1;
  s.Dwords["Duration"] = 20;
  s.Write(ours);
  // As the Windows registry editor exports it: the version 5 header, UTF-16LE with a BOM.
  std::string text = ReadAll(ours);
  ASSERT_EQ(text.rfind("REGEDIT4", 0), 0u);
  text.replace(0, 8, "Windows Registry Editor Version 5.00");
  std::string utf16 = "\xFF\xFE";
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  std::ofstream(windows, std::ios::binary) << utf16;
  WriteStream(stream, {Frame(0, 576, 255), StreamFrame{}});
  RunResult fromLinux =
      RunKivrel({"simulate", "--settings", ours.string(), "--spectrum", stream.string()}, dir);
  RunResult fromWindows =
      RunKivrel({"simulate", "--settings", windows.string(), "--spectrum", stream.string()}, dir);
  EXPECT_EQ(fromWindows.ExitCode, 0) << fromWindows.Err;
  EXPECT_EQ(fromLinux.Out, Bytes(22, 0x00) + Bytes(18, 0xFF));
  EXPECT_EQ(fromWindows.Out, fromLinux.Out);
}

TEST(Simulate, RefusesBadInputWithAClearMessageAndTouchesNothing) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path settings = dir / "s.reg", stream = dir / "in.spec", torn = dir / "torn.spec",
                 broken = dir / "broken.reg";
  Level().Write(settings);
  WriteStream(stream, {StreamFrame{}});
  std::ofstream(torn, std::ios::binary) << std::string(1152 + 5, '\0');
  const std::string brokenText =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\KivrelByTorvan]\n\"Sens\"=dword:xyz\n";
  std::ofstream(broken, std::ios::binary) << brokenText;
  struct Row {
    std::vector<std::string> Args;
    int Exit;
    std::string Says;
  } rows[] = {
      {{"simulate", "--settings", settings.string(), "--spectrum", torn.string()},
       1,
       "not a whole number of 1152-byte frames"},
      {{"simulate", "--settings", broken.string(), "--spectrum", stream.string()},
       1,
       broken.string() + ":4:"},
      {{"simulate", "--settings", (dir / "none.reg").string(), "--spectrum", stream.string()},
       1,
       "no such settings file"},
      {{"simulate", "--settings", settings.string()}, 2, "usage: kivrel simulate"},
      {{"simulate", "--settings", settings.string(), "--spectrum", stream.string(), "--frame-ms",
        "0"},
       2,
       "usage:"},
      {{"frobnicate"}, 2, "unknown command"},
  };
  for (const Row& r : rows) {
    RunResult result = RunKivrel(r.Args, dir);
    EXPECT_EQ(result.ExitCode, r.Exit) << r.Args.back() << ": " << result.Err;
    EXPECT_NE(result.Err.find(r.Says), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "") << "no bytes on a refusal";
  }
  EXPECT_EQ(ReadAll(broken), brokenText);
  EXPECT_FALSE(fs::exists(dir / "none.reg"));
}

}  // namespace
}  // namespace kivrel::host
