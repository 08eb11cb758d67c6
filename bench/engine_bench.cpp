// The engine tick against the least work a tick must do: the intake alone (Amplitude from
// SpectrumBytes). Each figure is the median of several repetitions, printed at the end beside
// the intake baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "engine.h"
#include "engine_internal.h"
#include "engine_state.h"
#include "platform/port_output.h"

namespace {

using namespace kivrel;

class CountingPort : public platform::PortOutput {
 public:
  void WriteByte(uint16_t, uint8_t value) override {
    ++writes_;
    last_ = value;
  }
  uint8_t Last() const { return last_; }

 private:
  int64_t writes_ = 0;
  uint8_t last_ = 0;
};

constexpr int32_t FrameCount = 64;
using Frame = std::array<std::array<uint8_t, Bins>, 2>;

// Music-like frames: loud low bins falling towards the top, with a varying ripple.
const std::vector<Frame>& Frames() {
  static const std::vector<Frame> frames = [] {
    std::vector<Frame> f(FrameCount);
    uint32_t seed = 12345;
    for (auto& frame : f)
      for (auto& row : frame)
        for (int32_t i = 0; i < Bins; ++i) {
          seed = seed * 1664525u + 1013904223u;
          const int32_t envelope = 220 - (i * 180) / Bins;
          row[i] = static_cast<uint8_t>(envelope * static_cast<int32_t>((seed >> 24) & 0xFF) / 255);
        }
    return f;
  }();
  return frames;
}

EngineState BusyState() {
  EngineState s;
  for (int32_t i = 0; i < Bins; ++i) s.ThresholdCurve[i] = 60 + (i * 7) % 140;
  s.Duration = 100;
  s.BrightMode = true;
  s.CentreMode = true;
  s.RightSide = true;
  s.Sens = 10;
  s.DownLimit = 10;
  s.Level = 14;
  s.AutoPeriod = 300;
  s.EffectLevel = s.EffectCMU = s.EffectStreamy = s.EffectInversion = true;
  s.BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
  s.BandTo = {5, 158, 185, 490, 510, 530, 550, 570};
  s.BandSens = {20, 15, 25, 30, 10, 5, 28, 18};
  s.LampBand = {1, 1, 9, 2, 2, 9, 3, 3};
  s.RunByte = 0x24;
  s.PortReady = true;
  s.PortAddress = 0x378;
  return s;
}

void BM_IntakeBaseline(benchmark::State& state) {
  EngineState s = BusyState();
  const auto& frames = Frames();
  int32_t f = 0;
  for (auto _ : state) {
    s.SpectrumBytes = frames[f];
    f = (f + 1) % FrameCount;
    engine_detail::TakeInSpectrum(s, false);
    benchmark::DoNotOptimize(s.Amplitude.data());
    benchmark::ClobberMemory();
  }
}

void BM_Tick(benchmark::State& state) {
  EngineState s = BusyState();
  CountingPort port;
  const auto& frames = Frames();
  int32_t f = 0;
  for (auto _ : state) {
    s.SpectrumBytes = frames[f];
    f = (f + 1) % FrameCount;
    EngineTick(s, port, BandSensMaxDefault);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(port.Last());
}

// The tick that captures row 20 and calibrates, in mode 1 (shift) or 2 (replacement).
void BM_CalibratingTick(benchmark::State& state) {
  EngineState s = BusyState();
  s.UseAuto = static_cast<int32_t>(state.range(0));
  const BinArray userCurve = s.ThresholdCurve;
  CountingPort port;
  const auto& frames = Frames();
  int32_t f = 0;
  for (auto _ : state) {
    s.SpectrumBytes = frames[f];
    f = (f + 1) % FrameCount;
    s.AutoCountdown = 5;
    s.HistoryIndex = HistoryRows - 1;
    EngineTick(s, port, BandSensMaxDefault);
    benchmark::ClobberMemory();
    if (s.UseAuto == 1 && s.ThresholdCurve[0] > 240)
      s.ThresholdCurve = userCurve;  // keep the shape
  }
  benchmark::DoNotOptimize(port.Last());
}

constexpr int Repetitions = 15;
BENCHMARK(BM_IntakeBaseline)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Tick)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_CalibratingTick)
    ->Arg(1)
    ->Arg(2)
    ->Repetitions(Repetitions)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& m = reporter.Medians();
  const auto baseline = m.find("BM_IntakeBaseline");
  if (baseline == m.end()) return 0;
  std::printf("\nmedians beside the intake baseline (%.1f ns):\n", baseline->second);
  const struct {
    const char* Name;
    const char* Label;
    double TargetNs;
  } rows[] = {{"BM_Tick", "tick, all effects on", 2000.0},
              {"BM_CalibratingTick/1", "calibrating tick, mode 1", 20000.0},
              {"BM_CalibratingTick/2", "calibrating tick, mode 2", 20000.0}};
  for (const auto& row : rows) {
    const auto it = m.find(row.Name);
    if (it == m.end()) continue;
    std::printf("  %-26s %9.1f ns  = %5.2f x baseline  (target <= %.0f ns: %s)\n", row.Label,
                it->second, it->second / baseline->second, row.TargetNs,
                it->second <= row.TargetNs ? "met" : "MISSED");
  }
  return 0;
}
