// `kivrel analyze` tells how it went: a one-line summary always, and a progress line redrawn
// in place while it runs when standard error is a terminal (a pseudo-terminal here).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

const fs::path DemoWav = fs::path(KIVREL_BINARY_DIR) / "host" / "demo" / "demo.wav";

TEST(Analyze, EndsWithASummaryOfFramesDurationAndTimeTaken) {
  ASSERT_TRUE(fs::exists(DemoWav)) << DemoWav;
  TempDir dir;
  Result r = RunKivrel({"analyze", DemoWav.string(), "-o", (dir / "d.spec").string()}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(std::regex_match(
      r.Err, std::regex("kivrel analyze: 1600 frames, 32\\.0 s of audio in [0-9.]+ s "
                        "\\([0-9]+ x real time\\)\n")))
      << "no progress when standard error is a file: '" << r.Err << "'";
}

TEST(Analyze, ShowsProgressOnATerminal) {
  ASSERT_TRUE(fs::exists(DemoWav)) << DemoWav;
  TempDir dir;
  const std::string out = (dir / "d.spec").string();
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(KivrelProgram.c_str(), KivrelProgram.c_str(), "analyze", DemoWav.c_str(), "-o",
          out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) screen.append(buf, n);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_NE(screen.find("\rkivrel analyze: "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" of 32 s of audio ("), std::string::npos) << screen;
  // The progress line is cleared before the summary takes its place.
  EXPECT_NE(screen.find("\r\x1b[Kkivrel analyze: 1600 frames"), std::string::npos) << screen;
}

}  // namespace
