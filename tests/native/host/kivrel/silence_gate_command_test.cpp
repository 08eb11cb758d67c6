// The silence gate from the command line: kept by `kivrel settings` in the program's own key,
// switched on or off for a run with --silence-gate, refused when the option is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

// Two seconds of hiss: every bin at 2 in both channels, well below the gate's level.
void WriteHiss(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  const std::string frame(1152, '\x02');
  for (int k = 0; k < 100; ++k) out << frame;
}

TEST(SilenceGateCommand, KeptBySettingsAndChosenPerRun) {
  ASSERT_TRUE(fs::exists(kivrel_test::KivrelProgram)) << kivrel_test::KivrelProgram;
  TempDir dir;
  const fs::path settings = dir / "s.reg", hiss = dir / "hiss.spec";
  WriteHiss(hiss);
  // Calibration that follows the hiss down, and a band that lights on it once it has.
  ASSERT_EQ(RunKivrel({"settings", "set", "--settings", settings.string(), "auto.mode=spectrum",
                       "auto.period=100", "band1.sensitivity=30"},
                      dir)
                .ExitCode,
            0);
  Result shown = RunKivrel({"settings", "show", "--settings", settings.string()}, dir);
  ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
  EXPECT_NE(shown.Out.find("silence.gate"), std::string::npos) << shown.Out;
  EXPECT_NE(shown.Out.find("silence.after"), std::string::npos) << shown.Out;

  auto simulate = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{"simulate", "--settings", settings.string(), "--spectrum",
                                  hiss.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunKivrel(args, dir);
  };
  Result open = simulate({});
  ASSERT_EQ(open.ExitCode, 0) << open.Err;
  ASSERT_EQ(open.Out.size(), 2000u);
  EXPECT_NE(open.Out.substr(1500).find_first_not_of('\0'), std::string::npos)
      << "without the gate the hiss lights lamps";

  Result gated = simulate({"--silence-gate", "on,after=300"});
  ASSERT_EQ(gated.ExitCode, 0) << gated.Err;
  EXPECT_EQ(gated.Out.substr(300), std::string(1700, '\0')) << "dark from 300 ms on";

  ASSERT_EQ(RunKivrel({"settings", "set", "--settings", settings.string(), "silence.gate=on",
                       "silence.after=300"},
                      dir)
                .ExitCode,
            0);
  EXPECT_NE(ReadAll(settings).find("[HKEY_CURRENT_USER\\kivrel]"), std::string::npos);
  EXPECT_EQ(simulate({}).Out, gated.Out) << "the stored gate";
  EXPECT_EQ(simulate({"--silence-gate", "off"}).Out, open.Out) << "switched off for one run";

  Result bad = simulate({"--silence-gate", "maybe"});
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find("--silence-gate wants off, or on"), std::string::npos) << bad.Err;
  Result badSet =
      RunKivrel({"settings", "set", "--settings", settings.string(), "silence.after=70000"}, dir);
  EXPECT_EQ(badSet.ExitCode, 1) << badSet.Err;
}

}  // namespace
