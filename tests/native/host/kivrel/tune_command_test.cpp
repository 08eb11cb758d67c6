// `kivrel tune` end to end: a recording of known parts tuned in the report, the settings file
// untouched without --write and holding the result with it; wrong arguments refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kivrel_fixtures.h"
#include "known_parts_music.h"
#include "run_kivrel.h"
#include "settings_file.h"
#include "settings_names.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

// Runs the real program over files in a temporary folder and judges it by exit code, its two
// output streams and the settings file. The first test is a chain: a reset makes the settings
// file, a tune without --write gives the reference report, later runs are compared with that text,
// and the values written at the end are read back and looked up in it. The second test walks a
// table of calls that must fail.
TEST(TuneCommand, ReportsEveryLampAndWritesOnlyWhenAsked) {
  ASSERT_TRUE(fs::exists(kivrel_test::KivrelProgram)) << kivrel_test::KivrelProgram;
  TempDir dir;
  const fs::path song = dir / "song.wav", settings = dir / "s.reg";
  kivrel_test::WriteStereoWav(song, kivrel_test::MakeKnownPartsMusic(20.0).Stereo);
  // Tune refuses a settings file that does not exist, so the reset has to make one first.
  ASSERT_EQ(RunKivrel({"settings", "reset", "--settings", settings.string()}, dir).ExitCode, 0);
  const std::string before = ReadAll(settings);

  Result dry = RunKivrel({"tune", song.string(), "--settings", settings.string()}, dir);
  ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
  // The comma after each number ends it, so "band 1, " cannot match a longer number.
  for (int k = 1; k <= 8; ++k)
    EXPECT_NE(dry.Out.find("lamp " + std::to_string(k) + ": band " + std::to_string(k) + ", "),
              std::string::npos)
        << dry.Out;
  EXPECT_NE(dry.Out.find("20.0 s of music"), std::string::npos) << dry.Out;
  EXPECT_NE(dry.Err.find("nothing written"), std::string::npos) << dry.Err;
  EXPECT_EQ(ReadAll(settings), before);

  Result again = RunKivrel({"tune", song.string(), "--settings", settings.string()}, dir);
  EXPECT_EQ(again.Out, dry.Out) << "the same music, the same result";

  // The report must not depend on --write; only the note on standard error tells the two runs
  // apart.
  Result wrote =
      RunKivrel({"tune", song.string(), "--settings", settings.string(), "--write"}, dir);
  ASSERT_EQ(wrote.ExitCode, 0) << wrote.Err;
  EXPECT_EQ(wrote.Out, dry.Out);
  EXPECT_NE(wrote.Err.find("wrote the bands to " + settings.string()), std::string::npos)
      << wrote.Err;
  std::string error;
  auto reg = kivrel::host::SettingsFile::Open(settings, kivrel::host::SettingsFile::Mode::ReadOnly,
                                              &error);
  ASSERT_TRUE(reg) << error;
  kivrel::host::NamedSettings named(*reg);
  // Rebuilds a piece of the report from the stored values, such as "(bins 3-9), sensitivity 40"
  // for 3, 9 and 40. FindSetting's result is dereferenced unchecked, so the names must be known
  // ones.
  for (int k = 1; k <= 8; ++k) {
    const std::string b = "band" + std::to_string(k);
    const std::size_t at = dry.Out.find(
        "(bins " + std::to_string(named.Stored(*kivrel::host::FindSetting(b + ".from"))) + "-" +
        std::to_string(named.Stored(*kivrel::host::FindSetting(b + ".to"))) + "), sensitivity " +
        std::to_string(named.Stored(*kivrel::host::FindSetting(b + ".sensitivity"))));
    EXPECT_NE(at, std::string::npos) << b << " as reported:\n" << dry.Out;
  }
  EXPECT_EQ(RunKivrel({"settings", "show", "--settings", settings.string()}, dir).ExitCode, 0);
}

TEST(TuneCommand, WrongArgumentsAndMissingFiles) {
  ASSERT_TRUE(fs::exists(kivrel_test::KivrelProgram)) << kivrel_test::KivrelProgram;
  TempDir dir;
  // Code 2 marks a command line that is wrong in itself, 1 a well-formed one whose files are
  // missing. No a.wav is made here, yet the none.reg row must complain about the settings; with
  // --write the absent new.reg must not hide the missing audio.
  struct Row {
    std::vector<std::string> Args;
    int Code;
    std::string Says;
  } rows[] = {
      {{"tune"}, 2, "expects one or more audio files"},
      {{"tune", "a.wav", "--lamps-on", "50-20"}, 2, "--lamps-on wants LO-HI"},
      {{"tune", "a.wav", "--lamps-on", "20"}, 2, "--lamps-on wants LO-HI"},
      {{"tune", "a.wav", "--lamps-on", "20-101"}, 2, "--lamps-on wants LO-HI"},
      {{"tune", "a.wav", "--write=yes"}, 2, "--write takes no value"},
      {{"tune", "a.wav", "--settings", (dir / "none.reg").string()}, 1, "no such settings file"},
      {{"tune", (dir / "missing.wav").string(), "--settings", (dir / "new.reg").string(),
        "--write"},
       1,
       "missing.wav"},
  };
  for (const Row& r : rows) {
    Result bad = RunKivrel(r.Args, dir);
    EXPECT_EQ(bad.ExitCode, r.Code) << r.Args.back() << ": " << bad.Err;
    EXPECT_NE(bad.Err.find(r.Says), std::string::npos) << bad.Err;
  }
}

}  // namespace
