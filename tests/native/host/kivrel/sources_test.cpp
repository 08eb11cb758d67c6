// `kivrel sources` and `play --sink` against a sound server of the test's own (a PulseAudio
// daemon with a null output), and the message when there is no sound server at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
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

// `seconds` of a tone at `hz`, in bursts of 100 ms when `bursts`.
void WriteTone(const fs::path& path, double seconds = 0.1, double hz = 440.0, bool bursts = false) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // Samples are interleaved stereo, so there are two floats per frame: 0.1 s gives 4410 frames and
  // 8820 floats. Below, i / 2 is the frame number, which puts the same value in both channels.
  std::vector<float> s(static_cast<std::size_t>(seconds * 44100) * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // 4410 frames are 100 ms, so even slots sound and odd ones are silent. A 2 s file has 20
    // slots, starting with a burst and ending in silence.
    const bool on = !bursts || (i / 2 / 4410) % 2 == 0;
    s[i] = on ? static_cast<float>(0.5 * std::sin(2 * M_PI * hz * double(i / 2) / 44100)) : 0.0f;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  // sf_writef_float counts frames, not floats, hence the halved size.
  sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
  sf_close(f);
}

TEST(Sources, WithoutASoundServerTheMessageSaysHowToStartOne) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  TempDir dir;
  // Nothing listens at this path in the fresh temporary directory, so the connection fails even on
  // a machine with a running sound server.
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
  // The sink's name also occurs inside its monitor's name, so the search includes the heading and
  // line break to prove that it is listed as an output.
  EXPECT_NE(r.Out.find("Outputs (kivrel play --sink NAME):\n* kivrel_test_sink"), std::string::npos)
      << r.Out;

  const fs::path wav = dir / "tone.wav";
  WriteTone(wav);
  Result play = RunKivrel(
      {"play", wav.string(), "--preset", "demo", "--sink", "kivrel_test_sink", "--view", "none"},
      dir, env);
  EXPECT_EQ(play.ExitCode, 0) << play.Err;
  // Exit code 0 alone would not show that the sink was used, so the message must also be free of
  // "silently".
  EXPECT_EQ(play.Err.find("silently"), std::string::npos) << "played to the sink: " << play.Err;
  EXPECT_NE(play.Err.find("done: 0 s"), std::string::npos) << play.Err;

  // A misspelt sink has to end the run with an error naming it, not fall back to another output.
  Result typo =
      RunKivrel({"play", wav.string(), "--preset", "demo", "--sink", "no_such_sink"}, dir, env);
  EXPECT_EQ(typo.ExitCode, 1);
  EXPECT_NE(typo.Err.find("no_such_sink"), std::string::npos) << typo.Err;
  EXPECT_NE(typo.Err.find("kivrel sources lists the outputs"), std::string::npos) << typo.Err;
}

// What `kivrel sources` lists is what listen takes: the lamps follow a play to the null output,
// captured from its monitor.
TEST(Sources, ListenCapturesTheListedMonitorWhilePlayPlaysToItsSink) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << KivrelProgram;
  ASSERT_TRUE(fs::exists(PulseDaemon::Program)) << "install pulseaudio (scripts/bootstrap.sh)";
  PulseDaemon daemon;
  ASSERT_TRUE(daemon.Ready()) << daemon.Log();
  TempDir dir;
  const fs::path wav = dir / "bass.wav", lamps = dir / "lamps.bin";
  WriteTone(wav, 2.0, 80.0, /*bursts=*/true);  // band 1 of the demo preset: bins 1-3

  const std::string server = daemon.Server();
  // listen has to run while play does, and RunKivrel hands back a finished run's result, so this
  // process is started by hand.
  const pid_t listen = fork();
  if (listen == 0) {
    // Set after the fork, so the variable changes only in the child.
    setenv("PULSE_SERVER", server.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string out = "bytes:" + lamps.string();
    execl(KivrelProgram.c_str(), KivrelProgram.c_str(), "listen", "--source",
          "kivrel_test_sink.monitor", "--preset", "demo", "--view", "none", "--output", out.c_str(),
          static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and buffered output inherited
    // from the test process, and 127 fails the status check below.
    _exit(127);
  }
  // Capturing before the music starts.
  for (int i = 0; i < 400 && (!fs::exists(lamps) || fs::file_size(lamps) < 100); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Result play = RunKivrel(
      {"play", wav.string(), "--preset", "demo", "--sink", PulseDaemon::Sink, "--view", "none"},
      dir, {{"PULSE_SERVER", server}});
  EXPECT_EQ(play.ExitCode, 0) << play.Err;
  // play has returned by now, so the whole tone has been sent before listen is interrupted.
  kill(listen, SIGINT);
  int status = 0;
  // Waiting also ensures that listen has finished writing the lamps file before it is read.
  waitpid(listen, &status, 0);
  // A process killed by the signal itself would make WIFEXITED false, so this proves that listen
  // handled SIGINT and exited normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Ctrl-C ends listen like Quit";

  const std::string bytes = kivrel_test::ReadAll(lamps);
  // Must stay an ASSERT: back() and size() - 1 below need a non-empty string.
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0xFF) << "Quit's byte";
  // Quit's final 0xFF is cut off so that the checks below see only bytes sent while listening.
  const std::string run = bytes.substr(0, bytes.size() - 1);
  EXPECT_NE(run.find('\x00'), std::string::npos) << "dark before the music and between bursts";
  // Lamp 1 is the top bit: 0x80 is lamp 1 alone, 0xC0 lamps 1 and 2 together. Either byte is
  // enough.
  EXPECT_NE(run.find_first_of(std::string("\x80\xC0", 2)), std::string::npos)
      << "the bass bursts light lamp 1 (band 1), captured from the monitor";
}

}  // namespace
