// `kivrel play` end to end without a sound device: in real time, the same bytes as a simulation
// of the same audio, the default settings file created with the starter preset, and Ctrl-C
// ending the run like Quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kivrel_fixtures.h"
#include "run_kivrel.h"
#include "temp_dir.h"
#include "settings_file.h"

namespace {

namespace fs = std::filesystem;

using kivrel_test::TempDir;

using kivrel_test::ReadAll;

using kivrel_test::KivrelProgram;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::WriteLevelSettings;
using kivrel_test::WriteSineWav;

// Plays 0.4 s of audio to a byte file, then puts the same WAV through analyze and simulate and
// compares the two outputs byte for byte. Play measures the sound as it runs, while simulate
// starts from a finished spectrum file, so equality shows that pacing does not alter what the
// lamps do.
TEST(Play, WithoutASoundDeviceRunsInRealTimeAndMatchesTheSimulation) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "bursts.wav", settings = dir / "s.reg",
                 original = dir / "original.reg", spec = dir / "bursts.spec",
                 lamps = dir / "lamps.bin";
  WriteSineWav(wav, 0.4);
  WriteLevelSettings(settings);
  // Play saves its settings file at the end of the run, so the simulation gets a copy taken
  // beforehand and both start from the same values.
  fs::copy_file(settings, original);

  const auto start = std::chrono::steady_clock::now();
  Result play = RunKivrel({"play", wav.string(), "--settings", settings.string(), "--no-sound",
                           "--output", "bytes:" + lamps.string()},
                          dir);
  // The time includes starting the program, so only a lower bound is meaningful. The audio lasts
  // 400 ms and the check below allows 20 ms less.
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(play.ExitCode, 0) << play.Err;
  EXPECT_GE(took, std::chrono::milliseconds(380)) << "paced in real time, not run flat out";

  ASSERT_EQ(RunKivrel({"analyze", wav.string(), "-o", spec.string()}, dir).ExitCode, 0);
  Result sim =
      RunKivrel({"simulate", "--settings", original.string(), "--spectrum", spec.string()}, dir);
  ASSERT_EQ(sim.ExitCode, 0) << sim.Err;
  // 400 bytes for 0.4 s of audio, which is one byte per millisecond. A wrong length stops the test
  // here, before the contents are compared.
  ASSERT_EQ(sim.Out.size(), 20u * 20u);
  // Dark and lit bytes must both occur, otherwise the comparison below could pass on two constant
  // outputs. The search is for a char, because a string literal holding only a zero byte would
  // count as empty.
  EXPECT_NE(sim.Out.find('\x00'), std::string::npos) << "the pauses darken the lamps";
  EXPECT_NE(sim.Out.find_first_not_of('\x00'), std::string::npos) << "the bursts light them";

  const std::string bytes = ReadAll(lamps);
  // Play's file is one byte longer than the simulation, 401 against 400, because simulate does not
  // write the closing byte.
  EXPECT_EQ(bytes, sim.Out + "\xFF") << "every tick's byte as in the simulation, then Quit's 0xFF";
  EXPECT_TRUE(fs::exists(settings)) << "saved at Quit";
}

// XDG_CONFIG_HOME points into the temporary directory, so the run finds no settings there and the
// user's own file stays out of the test. The created file is then opened through SettingsFile and
// checked value by value.
TEST(Play, CreatesTheDefaultSettingsFileWithTheStarterPreset) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "short.wav";
  WriteSineWav(wav, 0.05);
  Result play =
      RunKivrel({"play", wav.string(), "--no-sound", "--output", "bytes:" + (dir / "b").string()},
                dir, {{"XDG_CONFIG_HOME", (dir / "config").string()}});
  ASSERT_EQ(play.ExitCode, 0) << play.Err;
  EXPECT_NE(play.Err.find("created " + (dir / "config" / "kivrel" / "settings.reg").string() +
                          " with the starter preset"),
            std::string::npos)
      << play.Err;
  const fs::path file = dir / "config" / "kivrel" / "settings.reg";
  std::string error;
  auto reg =
      kivrel::host::SettingsFile::Open(file, kivrel::host::SettingsFile::Mode::ReadOnly, &error);
  ASSERT_TRUE(reg) << error;
  ASSERT_EQ(reg->Keys().size(), 1u);
  EXPECT_EQ(reg->Keys()[0].Path, "HKEY_CURRENT_USER\\KivrelByTorvan");
  EXPECT_EQ(reg->Keys()[0].Values.size(), 26u);
  auto key = reg->OpenKey("\\KivrelByTorvan", false);
  EXPECT_EQ(key->ReadDword("Timer"), 15u);
  EXPECT_EQ(key->ReadDword("Data"), 888u);
  const std::vector<uint8_t> sens = *key->ReadBinary("SensCMU");
  // Eight bands of four bytes each. The loop reads the first byte of each group, at offsets 0, 4,
  // up to 28, so the size must be settled before indexing.
  ASSERT_EQ(sens.size(), 32u);
  for (int band = 0; band < 8; ++band)
    EXPECT_GT(sens[band * 4], 0) << "band " << band + 1 << " can light its lamp";
  // The 0.05 s run is reported in whole seconds, hence 0.
  EXPECT_NE(play.Err.find("done: 0 s"), std::string::npos) << play.Err;
}

// The counterpart of the test above: the same short run and the same empty configuration
// directory, but with --preset, which must not create even the directory.
TEST(Play, APresetRunLeavesTheSettingsFileAlone) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "short.wav";
  WriteSineWav(wav, 0.05);
  Result play = RunKivrel({"play", wav.string(), "--preset", "demo", "--no-sound", "--output",
                           "bytes:" + (dir / "b").string()},
                          dir, {{"XDG_CONFIG_HOME", (dir / "config").string()}});
  ASSERT_EQ(play.ExitCode, 0) << play.Err;
  EXPECT_FALSE(fs::exists(dir / "config")) << "neither read nor written";
  // Shows that the run did drive the lamps, so the absent settings file is not just the result of
  // a run that did nothing.
  EXPECT_FALSE(ReadAll(dir / "b").empty());
}

// The WAV lasts 5 s so that the interrupt arrives while audio is still left. Exit code, last lamp
// byte and saved settings must then look like those of a run that ended by itself.
TEST(Play, CtrlCEndsLikeQuitWithTheSettingsSaved) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "long.wav", settings = dir / "s.reg", lamps = dir / "lamps.bin";
  WriteSineWav(wav, 5.0);
  fs::remove(settings);  // started from a missing file: Quit's save must create it
  // The empty braces add no environment variables; they are there so that the lamps path can
  // follow as the last argument.
  Result play = RunKivrel({"play", wav.string(), "--settings", settings.string(), "--no-sound",
                           "--output", "bytes:" + lamps.string()},
                          dir, {}, lamps);
  EXPECT_EQ(play.ExitCode, 0) << play.Err;
  const std::string bytes = ReadAll(lamps);
  ASSERT_FALSE(bytes.empty());
  // At one byte per millisecond the full 5 s would give 5000 bytes, so a shorter file means that
  // the run was cut off.
  EXPECT_LT(bytes.size(), 5000u) << "ended before the audio did";
  // Where char is signed, the last byte would compare as -1 and not as 255, hence the cast.
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0xFF) << "Quit leaves all data lines high";
  std::string error;
  auto reg = kivrel::host::SettingsFile::Open(settings, kivrel::host::SettingsFile::Mode::ReadOnly,
                                              &error);
  ASSERT_TRUE(reg) << error;
  EXPECT_EQ(reg->Keys()[0].Values.size(), 26u);
}

}  // namespace
