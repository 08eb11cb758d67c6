// What a network output adds to the engine's tick: the tick writing to a port that only counts
// (the baseline, no output), then the same tick with an sACN and an Art-Net output, whose tick
// side only leaves the byte for the output's own thread. Packets really go out, to a socket on
// the loopback interface. Each figure is the median of several repetitions, printed at the end
// beside the baseline measured in the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "busy_engine.h"
#include "engine.h"
#include "median_reporter.h"
#include "outputs.h"

namespace {

using namespace kivrel;
using namespace kivrel_bench;

// A socket on 127.0.0.1 that takes the packets (and drops what overflows its buffer).
class Sink {
 public:
  Sink() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~Sink() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

std::unique_ptr<host::FanoutOutput> Open(const std::string& text) {
  host::OutputSpec spec;
  std::string error;
  if (!host::ParseOutputSpec(text, &spec, &error)) return nullptr;
  return host::OpenOutputs({spec}, host::OutputContext{}, &error);
}

// `changeEveryTick`: inversion flips every tick, so every tick hands over a new byte (the worst
// case; music changes the byte at most once a frame).
template <typename Port>
void RunTicks(benchmark::State& state, Port& port, bool changeEveryTick) {
  EngineState s = BusyState();
  const auto& frames = Frames();
  int32_t f = 0;
  for (auto _ : state) {
    s.SpectrumBytes = frames[f];
    f = (f + 1) % FrameCount;
    if (changeEveryTick) s.EffectInversion = !s.EffectInversion;
    EngineTick(s, port, BandSensMaxDefault);
    benchmark::ClobberMemory();
  }
}

void BM_TickNoOutput(benchmark::State& state) {
  CountingPort port;
  RunTicks(state, port, state.range(0) != 0);
  benchmark::DoNotOptimize(port.Last());
}

void BM_TickSacn(benchmark::State& state) {
  Sink sink;
  auto out = Open("sacn:127.0.0.1,port=" + std::to_string(sink.Port()));
  if (!out) return state.SkipWithError("sacn output did not open");
  RunTicks(state, *out, state.range(0) != 0);
  std::string error;
  out->Close(&error);
}

void BM_TickArtNet(benchmark::State& state) {
  Sink sink;
  auto out = Open("artnet:127.0.0.1,port=" + std::to_string(sink.Port()));
  if (!out) return state.SkipWithError("artnet output did not open");
  RunTicks(state, *out, state.range(0) != 0);
  std::string error;
  out->Close(&error);
}

constexpr int Repetitions = 9;
BENCHMARK(BM_TickNoOutput)->Arg(0)->Arg(1)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_TickSacn)->Arg(0)->Arg(1)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_TickArtNet)->Arg(0)->Arg(1)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Goal: a network output costs the tick at most as much again as the tick itself (2 x the
  // baseline), and in any case a small share of the 1 ms schedule.
  constexpr double GoalRatio = 2.0;
  const auto& m = reporter.Medians();
  for (const char* arg : {"0", "1"}) {
    const auto base = m.find(std::string("BM_TickNoOutput/") + arg);
    if (base == m.end()) continue;
    std::printf("\n%s: tick without an output (baseline) %.1f ns\n",
                arg[0] == '0' ? "music frames" : "a new byte every tick", base->second);
    for (const char* name : {"BM_TickSacn", "BM_TickArtNet"}) {
      const auto it = m.find(std::string(name) + "/" + arg);
      if (it == m.end()) continue;
      const double ratio = it->second / base->second;
      std::printf(
          "  %-16s %9.1f ns  = %5.2f x baseline, %+.1f ns, %.2f %% of a 1 ms tick  "
          "(goal <= %.1f x: %s)\n",
          name + 3, it->second, ratio, it->second - base->second, (it->second - base->second) / 1e4,
          GoalRatio, ratio <= GoalRatio ? "met" : "MISSED");
    }
  }
  return 0;
}
