// `kivrel sources` and `play --sink` against a sound server of the test's own (a PulseAudio
// daemon with a null output), and the message when there is no sound server at all.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pulse_daemon.h"
#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::PulseDaemon;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

void WriteTone(const fs::path& path) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<float> s(4410 * 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * double(i / 2) / 44100));
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
  sf_close(f);
}

TEST(Sources, WithoutASoundServerTheMessageSaysHowToStartOne) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> env{
      {"PULSE_SERVER", "unix:" + (dir / "no-server").string()}};
  Result r = RunKivrel({"sources"}, dir, env);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("no sound server answers"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("pulseaudio --start"), std::string::npos) << r.Err;
  Result listen = RunKivrel({"listen", "--output", "bytes:" + (dir / "b").string()}, dir, env);
  EXPECT_EQ(listen.ExitCode, 1);
  EXPECT_NE(listen.Err.find("pulseaudio --start"), std::string::npos) << listen.Err;
}

TEST(Sources, ListsTheServersSourcesAndOutputsAndPlayUsesTheNamedSink) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  ASSERT_TRUE(fs::exists(PulseDaemon::Program)) << "install pulseaudio (scripts/bootstrap.sh)";
  PulseDaemon daemon;
  ASSERT_TRUE(daemon.Ready()) << daemon.Log();
  TempDir dir;
  const std::vector<std::pair<std::string, std::string>> env{{"PULSE_SERVER", daemon.Server()}};
  Result r = RunKivrel({"sources"}, dir, env);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("* kivrel_test_sink.monitor"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("[what an output plays]"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Outputs (kivrel play --sink NAME):\n* kivrel_test_sink"), std::string::npos)
      << r.Out;

  const fs::path wav = dir / "tone.wav";
  WriteTone(wav);
  Result play = RunKivrel(
      {"play", wav.string(), "--preset", "demo", "--sink", "kivrel_test_sink", "--view", "none"},
      dir, env);
  EXPECT_EQ(play.ExitCode, 0) << play.Err;
  EXPECT_EQ(play.Err.find("silently"), std::string::npos) << "played to the sink: " << play.Err;
  EXPECT_NE(play.Err.find("done: 0 s"), std::string::npos) << play.Err;

  Result typo =
      RunKivrel({"play", wav.string(), "--preset", "demo", "--sink", "no_such_sink"}, dir, env);
  EXPECT_EQ(typo.ExitCode, 1);
  EXPECT_NE(typo.Err.find("no_such_sink"), std::string::npos) << typo.Err;
  EXPECT_NE(typo.Err.find("kivrel sources lists the outputs"), std::string::npos) << typo.Err;
}

}  // namespace
