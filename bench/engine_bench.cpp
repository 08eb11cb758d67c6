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

#include "busy_engine.h"
#include "median_reporter.h"
#include "engine.h"
#include "engine_internal.h"
#include "engine_state.h"
#include "platform/port_output.h"

namespace {

using namespace kivrel;
using namespace kivrel_bench;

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
