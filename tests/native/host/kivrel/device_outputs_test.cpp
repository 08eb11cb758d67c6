// The program with the network and device outputs, each run a fresh process: the lamps a
// receiver on the loopback interface sees are the simulation's bytes, a relay board unplugged
// mid-run ends the run in order, and what cannot work is refused before the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kivrel_fixtures.h"
#include "run_kivrel.h"
#include "settings_file.h"
#include "temp_dir.h"
#include "udp_receiver.h"

namespace {

namespace fs = std::filesystem;
using kivrel_test::KivrelProgram;
using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

// Equal bytes in a row as one.
std::vector<uint8_t> States(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> states;
  for (uint8_t b : bytes)
    if (states.empty() || states.back() != b) states.push_back(b);
  return states;
}

// What a network receiver is promised of a run in real time. The engine never waits for an
// output: each tick leaves its byte in the output thread's one-value mailbox, so a state that a
// newer one overtakes before the thread runs again is never sent. Under load a thread can be kept
// waiting for tens of milliseconds, so the receiver sees an in-order part of the simulation's
// states that holds every state lasting `heldMs` or longer and the state the run ends in.
::testing::AssertionResult ShowsTheSimulation(const std::vector<uint8_t>& seen,
                                              const std::vector<uint8_t>& simulated, int heldMs) {
  struct Run {
    uint8_t Byte;
    int Ms;
  };
  std::vector<Run> runs;
  for (uint8_t b : simulated)
    if (!runs.empty() && runs.back().Byte == b)
      ++runs.back().Ms;
    else
      runs.push_back({b, 1});
  const std::vector<uint8_t> states = States(seen);
  if (runs.empty() || states.empty()) return ::testing::AssertionFailure() << "nothing to compare";
  // reach[j + 1]: the runs so far can make the first j + 1 states seen, the last of them ending
  // the part taken (reach[0]: nothing taken yet). A run that is passed over must be short.
  std::vector<bool> reach(states.size() + 1, false);
  reach[0] = true;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const bool mustShow = runs[r].Ms >= heldMs || r + 1 == runs.size();
    std::vector<bool> next(states.size() + 1, false);
    for (std::size_t j = 0; j <= states.size(); ++j) {
      if (!reach[j]) continue;
      if (!mustShow) next[j] = true;
      // Taken: it goes on the state seen last, or it is the next one seen.
      if (j > 0 && states[j - 1] == runs[r].Byte) next[j] = true;
      if (j < states.size() && states[j] == runs[r].Byte) next[j + 1] = true;
    }
    reach = std::move(next);
  }
  if (reach[states.size()]) return ::testing::AssertionSuccess();
  auto list = [](const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += (text.empty() ? "" : " ") + std::to_string(b);
    return text;
  };
  std::string simulatedRuns;
  for (const Run& run : runs)
    simulatedRuns += (simulatedRuns.empty() ? "" : " ") + std::to_string(run.Byte) + "x" +
                     std::to_string(run.Ms) + "ms";
  return ::testing::AssertionFailure()
         << "seen {" << list(states) << "} is not the simulation's states {" << simulatedRuns
         << "} in order with every state of " << heldMs << " ms or more and the last one";
}

// The longest a state may last and still be overtaken in an output's mailbox under load.
constexpr int OvertakenBelowMs = 80;

// The port byte that a packet's eight lamp channels stand for (lamp 1 = bit 7).
uint8_t ByteOf(const std::vector<uint8_t>& slots, std::size_t first) {
  uint8_t byte = 0;
  for (int k = 0; k < 8; ++k) {
    const uint8_t level = slots[first + k];
    EXPECT_TRUE(level == 0 || level == 255) << "only the off and on levels";
    if (level == 255) byte |= static_cast<uint8_t>(0x80 >> k);
  }
  return byte;
}

TEST(DeviceOutputs, NetworkReceiversSeeTheSimulationsLamps) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "bursts.wav", settings = dir / "s.reg", spec = dir / "b.spec";
  kivrel_test::WriteSineWav(wav, 0.6);
  kivrel_test::WriteLevelSettings(settings);
  ASSERT_EQ(RunKivrel({"analyze", wav.string(), "-o", spec.string()}, dir).ExitCode, 0);
  Result sim =
      RunKivrel({"simulate", "--settings", settings.string(), "--spectrum", spec.string()}, dir);
  ASSERT_EQ(sim.ExitCode, 0) << sim.Err;
  const std::vector<uint8_t> simulated(sim.Out.begin(), sim.Out.end());
  ASSERT_GT(States(simulated).size(), 4u) << "the bursts switch the lamps";

  // Until the sACN stream's three end packets, or Art-Net's quiet after the run.
  kivrel_test::UdpReceiver sacnRx, artnetRx;
  std::vector<std::vector<uint8_t>> sacn, artnet;
  std::thread sacnListener([&] {
    int terminated = 0;
    while (terminated < 3) {
      auto d = sacnRx.Receive(std::chrono::milliseconds(10000));
      if (!d) break;
      if (d->size() == 638 && ((*d)[112] & 0x40) != 0) ++terminated;
      sacn.push_back(*d);
    }
  });
  std::thread artnetListener([&] {
    while (auto d = artnetRx.Receive(std::chrono::milliseconds(3000))) artnet.push_back(*d);
  });
  Result play =
      RunKivrel({"play", wav.string(), "--settings", settings.string(), "--no-sound", "--output",
                 "sacn:127.0.0.1,channel=3,port=" + std::to_string(sacnRx.Port()), "--output",
                 "artnet:127.0.0.1,universe=5,channel=500,port=" + std::to_string(artnetRx.Port())},
                dir);
  sacnListener.join();
  artnetListener.join();
  ASSERT_EQ(play.ExitCode, 0) << play.Err;

  std::vector<uint8_t> seen;
  int terminated = 0;
  for (const auto& p : sacn) {
    ASSERT_EQ(p.size(), 638u);
    const uint8_t byte = ByteOf(p, 126 + 2);
    if ((p[112] & 0x40) != 0) {
      ++terminated;
      EXPECT_EQ(byte, 0) << "the stream ends with the lamps off";
    } else if (terminated == 0) {
      seen.push_back(byte);
    }
  }
  EXPECT_EQ(terminated, 3);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 0) << "the lamps off before the end packets";
  seen.pop_back();
  // The engine's states reached the receiver in order (keep-alives repeat a state).
  EXPECT_TRUE(ShowsTheSimulation(seen, simulated, OvertakenBelowMs)) << "sACN";

  seen.clear();
  for (const auto& p : artnet) {
    ASSERT_EQ(p.size(), 18u + 512u);
    EXPECT_EQ(p[14] | p[15] << 8, 5) << "port address";
    seen.push_back(ByteOf(p, 18 + 499));
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 0) << "the lamps off at the end";
  seen.pop_back();
  EXPECT_TRUE(ShowsTheSimulation(seen, simulated, OvertakenBelowMs)) << "Art-Net";
}

TEST(DeviceOutputs, ARelayBoardUnpluggedMidRunEndsItInOrder) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "long.wav", settings = dir / "s.reg", lamps = dir / "lamps.bin";
  kivrel_test::WriteSineWav(wav, 5.0);
  kivrel_test::WriteLevelSettings(settings);
  // Close-on-exec: the program must not keep the board alive through an inherited copy.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  // The board: reads frames for a while, then goes away. The first frames come once the
  // program has started and analysed the file, which takes long on a loaded machine.
  std::atomic<int> frames{0};
  std::thread board([&] {
    std::size_t got = 0;
    while (got < 32 + 4 * 6) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, got < 32 ? 60000 : 10000) != 1) break;
      uint8_t buffer[64];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    frames = static_cast<int>(got / 4);
    close(master);
  });
  Result play =
      RunKivrel({"play", wav.string(), "--settings", settings.string(), "--no-sound", "--output",
                 "serial:" + device + ",min-on=0", "--output", "bytes:" + lamps.string()},
                dir);
  board.join();
  EXPECT_GE(frames.load(), 8 + 6);
  EXPECT_EQ(play.ExitCode, 1) << play.Err;
  EXPECT_NE(play.Err.find("kivrel play: serial: " + device), std::string::npos) << play.Err;
  EXPECT_NE(play.Err.find("unplugged"), std::string::npos) << play.Err;
  const std::string bytes = ReadAll(lamps);
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.find_first_not_of('\0'), bytes.size() - 1)
      << "the lamps switch during the run, so the board gets frames";
  EXPECT_LT(bytes.size(), 4500u) << "the run ended when the board went, not with the audio";
  EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0xFF) << "the other output got its Quit byte";
  std::string error;
  auto reg = kivrel::host::SettingsFile::Open(settings, kivrel::host::SettingsFile::Mode::ReadOnly,
                                              &error);
  ASSERT_TRUE(reg) << error;
  EXPECT_TRUE(reg->KeyExists("\\KivrelByTorvan")) << "settings saved at Quit";
}

TEST(DeviceOutputs, WhatCannotOpenIsRefusedBeforeTheRun) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  TempDir dir;
  const fs::path wav = dir / "short.wav", settings = dir / "s.reg";
  kivrel_test::WriteSineWav(wav, 0.05);
  kivrel_test::WriteLevelSettings(settings);
  struct Row {
    std::string Output, Says;
    int Exit;
  } rows[] = {
      {"dmx:1", "unknown output 'dmx:1'", 2},
      {"sacn:,universe=0", "universe wants a whole number from 1 to 63999", 2},
      {"artnet:h,channel=600", "channel wants a whole number from 1 to 505", 2},
      {"sacn:no-such-host.invalid", "sacn: cannot resolve host 'no-such-host.invalid'", 1},
      {"serial:/dev/no-such-ttyUSB", "serial: cannot open /dev/no-such-ttyUSB", 1},
      {"gpio:no-such-chip,0,1,2,3,4,5,6,7", "gpio: cannot open chip 'no-such-chip'", 1},
  };
  for (const Row& r : rows) {
    Result play = RunKivrel(
        {"play", wav.string(), "--settings", settings.string(), "--no-sound", "--output", r.Output},
        dir);
    EXPECT_EQ(play.ExitCode, r.Exit) << r.Output << ": " << play.Err;
    EXPECT_NE(play.Err.find(r.Says), std::string::npos) << r.Output << ": " << play.Err;
  }
}

// In a network namespace of its own the program has no network at all: the network outputs are
// refused at start with the reason, before anything runs.
TEST(DeviceOutputs, ANetworkWithoutARouteIsRefusedAtStart) {
  ASSERT_TRUE(fs::exists(KivrelProgram)) << "build the kivrel target first: " << KivrelProgram;
  if (std::system("unshare -n true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no network namespace for this test here (unshare -n needs the right to "
                    "make one)";
  struct Row {
    std::string Output, Says;
  } rows[] = {
      {"sacn:", "sacn: no route to 239.255.0.1:5568: Network is unreachable (give interface="},
      {"artnet:", "artnet: no route to 255.255.255.255:6454"},
  };
  for (const Row& r : rows) {
    const std::string command = "unshare -n " + KivrelProgram.string() +
                                " test-lamps --step-ms 50 --output " + r.Output + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find(r.Says), std::string::npos) << out;
  }
}

}  // namespace
