// `kivrel test-lamps`: each lamp alone, named with its pin, then all, then none, as the port
// receives them (through bytes:), inverted when the settings say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

TEST(TestLamps, EachLampAloneThenAllThenNoneWithItsPin) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const fs::path settings = dir / "s.reg", bytes = dir / "lamps.bin";
  struct Row {
    const char* Inversion;
    // The length 10 is given because the bytes include a zero, which would otherwise end the
    // string early: in the "on" row it is the ninth byte. Inversion flips every bit, so lamp 1
    // goes from 0x80 to 0x7F.
    std::string Expected;
  } rows[] = {
      {"off", std::string("\x80\x40\x20\x10\x08\x04\x02\x01\xFF\x00", 10)},
      {"on", std::string("\x7F\xBF\xDF\xEF\xF7\xFB\xFD\xFE\x00\xFF", 10)},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(RunKivrel({"settings", "set", "--settings", settings.string(),
                         std::string("effect.inversion=") + r.Inversion},
                        dir)
                  .ExitCode,
              0);
    // LANG=C goes with the plain ASCII O and dots expected in the lamp row below.
    Result run = RunKivrel({"test-lamps", "--settings", settings.string(), "--step-ms", "50",
                            "--output", "bytes:" + bytes.string()},
                           dir, {{"LANG", "C"}});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Both rows write to the same path, so the exact comparison also shows that the second run
    // replaces the first run's bytes.
    EXPECT_EQ(ReadAll(bytes), r.Expected) << "inversion " << r.Inversion;
    // Lamp n is data bit 8 - n on pin 10 - n: lamp 1 gives bit 7 and pin 9, lamp 8 bit 0 and pin
    // 2.
    EXPECT_NE(run.Out.find("lamp 1: data bit 7 (D7), pin 9"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("lamp 8: data bit 0 (D0), pin 2"), std::string::npos) << run.Out;
    // The text stops before the port value, which differs between the rows (0x20 or 0xDF), while
    // the lit lamp is drawn the same in both.
    EXPECT_NE(run.Out.find("lamp 3: data bit 5 (D5), pin 7    . . O . . . . .  port 0x"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("all eight lamps"), std::string::npos);
  }
  EXPECT_EQ(RunKivrel({"test-lamps", "--settings", (dir / "none.reg").string()}, dir).ExitCode, 1)
      << "a settings file that is named must exist";
}

}  // namespace
