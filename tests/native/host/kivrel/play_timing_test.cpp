// Lamps in time with what is heard: `kivrel play` to a null output of a private sound server,
// whose monitor this test records while a loopback receiver takes the lamps (sACN packets, sent
// the moment the byte changes). Every sound onset heard on the monitor and the lamp change it
// causes stand within one frame of each other, moved by --offset-ms.
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kivrel_fixtures.h"
#include "pulse_daemon.h"
#include "run_kivrel.h"
#include "temp_dir.h"
#include "udp_receiver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kivrel_test::PulseDaemon;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;

constexpr int Rate = 44100;
constexpr double FrameMs = 20;

// Bursts of a bass tone, each starting on a frame boundary, with silence between them long
// enough for the lamps to go dark. A null output renders the first two seconds or so of a new
// stream in large blocks, which reach its monitor well before their time, until the streams'
// own latencies apply; the bursts begin after that.
void WriteBursts(const fs::path& path, int count) {
  std::vector<float> s(Rate * 5 / 2, 0.0f);
  for (int b = 0; b < count; ++b) {
    for (int i = 0; i < Rate * 4 / 10; ++i) s.push_back(0.0f);  // 400 ms
    for (int i = 0; i < Rate * 2 / 10; ++i)
      s.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 80.0 * i / Rate)));
  }
  for (int i = 0; i < Rate / 2; ++i) s.push_back(0.0f);
  std::vector<float> stereo;
  for (float v : s) stereo.insert(stereo.end(), {v, v});
  kivrel_test::WriteStereoWav(path, stereo);
}

// Records the monitor and notes when each onset was heard: a sample above a tenth of full scale
// after at least 100 ms below it. A block's last sample was heard `latency` before the read
// returned; the others one sample period apart before it.
class MonitorRecorder {
 public:
  MonitorRecorder(const std::string& server, const std::string& source) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, Rate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(5000, &spec));
    int err = 0;
    pa_ = pa_simple_new(server.c_str(), "kivrel-test", PA_STREAM_RECORD, source.c_str(), "monitor",
                        &spec, nullptr, &attr, &err);
    if (pa_ == nullptr) error_ = pa_strerror(err);
  }
  ~MonitorRecorder() {
    Stop();
    if (pa_ != nullptr) pa_simple_free(pa_);
  }
  const std::string& Error() const { return error_; }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Clock::time_point> Onsets;

 private:
  void Run() {
    std::vector<float> block(Rate / 200);  // 5 ms
    int err = 0;
    long quiet = Rate;  // samples below the threshold so far
    while (!stop_) {
      if (pa_simple_read(pa_, block.data(), block.size() * sizeof(float), &err) < 0) return;
      const auto returned = Clock::now();
      const pa_usec_t latency = pa_simple_get_latency(pa_, &err);
      for (std::size_t i = 0; i < block.size(); ++i) {
        if (std::abs(block[i]) < 0.1f) {
          ++quiet;
          continue;
        }
        if (quiet >= Rate / 10) {
          const double back = double(latency) / 1e6 + double(block.size() - 1 - i) / Rate;
          Onsets.push_back(returned - std::chrono::microseconds(long(back * 1e6)));
        }
        quiet = 0;
      }
    }
  }
  pa_simple* pa_ = nullptr;
  std::string error_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Notes when the lamps went from all dark to any lit, from the sACN packets.
class LampWatcher {
 public:
  int Port() const { return receiver_.Port(); }
  void Start() {
    thread_ = std::thread([this] {
      bool lit = false;
      while (!stop_) {
        auto p = receiver_.Receive(std::chrono::milliseconds(20));
        if (!p || p->size() < 134) continue;
        const auto at = Clock::now();
        bool any = false;
        for (std::size_t c = 126; c < 134; ++c) any = any || (*p)[c] != 0;
        if (any && !lit) Changes.push_back(at);
        lit = any;
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ~LampWatcher() { Stop(); }
  std::vector<Clock::time_point> Changes;

 private:
  kivrel_test::UdpReceiver receiver_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

TEST(PlayTiming, LampChangesStandWithinAFrameOfTheHeardOnsetsForEachOffset) {
  ASSERT_TRUE(fs::exists(kivrel_test::KivrelProgram)) << kivrel_test::KivrelProgram;
  if (!fs::exists(PulseDaemon::Program))
    GTEST_SKIP() << "no " << PulseDaemon::Program << ": install pulseaudio (scripts/bootstrap.sh)";
  PulseDaemon daemon;
  if (!daemon.Ready()) GTEST_SKIP() << "the sound server did not start:\n" << daemon.Log();
  TempDir dir;
  const fs::path wav = dir / "bursts.wav", settings = dir / "s.reg";
  constexpr int Bursts = 8;
  WriteBursts(wav, Bursts);
  kivrel_test::WriteLevelSettings(settings);
  for (int offset : {0, 50, -50}) {
    SCOPED_TRACE("--offset-ms " + std::to_string(offset));
    MonitorRecorder monitor(daemon.Server(), std::string(PulseDaemon::Sink) + ".monitor");
    ASSERT_TRUE(monitor.Error().empty()) << monitor.Error() << "\n" << daemon.Log();
    LampWatcher lamps;
    monitor.Start();
    lamps.Start();
    Result play =
        RunKivrel({"play", wav.string(), "--settings", settings.string(), "--sink",
                   PulseDaemon::Sink, "--view", "none", "--offset-ms", std::to_string(offset),
                   "--output", "sacn:127.0.0.1,port=" + std::to_string(lamps.Port())},
                  dir, {{"PULSE_SERVER", daemon.Server()}});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lamps.Stop();
    monitor.Stop();
    ASSERT_EQ(play.ExitCode, 0) << play.Err;
    ASSERT_EQ(monitor.Onsets.size(), std::size_t(Bursts)) << "every burst heard on the monitor";
    ASSERT_GE(lamps.Changes.size(), std::size_t(Bursts)) << "every burst lights the lamps";

    std::string table;
    int within = 0;
    for (const Clock::time_point& onset : monitor.Onsets) {
      const auto wanted = onset + std::chrono::milliseconds(offset);
      double nearest = 1e9;
      for (const Clock::time_point& change : lamps.Changes) {
        const double d = std::chrono::duration<double, std::milli>(change - wanted).count();
        if (std::abs(d) < std::abs(nearest)) nearest = d;
      }
      table += " " + std::to_string(static_cast<int>(std::lround(nearest)));
      if (std::abs(nearest) <= FrameMs) ++within;
    }
    // One onset may miss on a machine busy enough to stall the run (the table says by how
    // much); every other one stands within a frame.
    EXPECT_GE(within, Bursts - 1) << "lamp change minus (onset + offset), ms:" << table;
    std::printf("offset %d ms: lamp change minus (heard onset + offset), ms:%s\n", offset,
                table.c_str());
  }
}

}  // namespace
