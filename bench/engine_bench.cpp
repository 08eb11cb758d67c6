// The engine tick against the least work a tick must do: one pass over the 1152 spectrum bytes
// that keeps the running sum of every bin (what the Level and colour-music steps need). Each
// figure is the median of several repetitions, printed at the end beside that baseline measured
// in the same run, with the goal: the tick within 2 x the least work. The plain loops (the path
// of a processor without SSE2) are shown beside the vector kernels. The calibrating tick's goal
// (under 5 us) is checked in the DLL's own build by bench/win32/engine_tick_bench.cpp.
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
#include "bin_kernels.h"
#include "platform/port_output.h"

namespace {

using namespace kivrel;
using namespace kivrel_bench;

void BM_LeastWork(benchmark::State& state) {
  const auto& frames = Frames();
  std::array<int32_t, Bins + 1> sums{};
  int32_t f = 0;
  for (auto _ : state) {
    LeastWork(frames[f], sums);
    f = (f + 1) % FrameCount;
    benchmark::DoNotOptimize(sums.data());
    benchmark::ClobberMemory();
  }
}

// Argument 1: the vector kernels (where the processor has them), 0: the plain loops.
void BM_Tick(benchmark::State& state) {
  engine_detail::AllowVectorKernels(state.range(0) != 0);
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
  engine_detail::AllowVectorKernels(true);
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
BENCHMARK(BM_LeastWork)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Tick)->Arg(1)->Arg(0)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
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
  const auto baseline = m.find("BM_LeastWork");
  if (baseline == m.end()) return 0;
  std::printf("\nmedians beside the least work, one pass over the bytes with the sums (%.1f ns):\n",
              baseline->second);
  const struct {
    const char* Name;
    const char* Label;
    double Goal;  // as a multiple of the baseline; 0 = shown only
  } rows[] = {{"BM_Tick/1", "tick, all effects on", 2.0},
              {"BM_Tick/0", "tick, plain loops", 0},
              {"BM_CalibratingTick/1", "calibrating tick, mode 1", 0},
              {"BM_CalibratingTick/2", "calibrating tick, mode 2", 0}};
  for (const auto& row : rows) {
    const auto it = m.find(row.Name);
    if (it == m.end()) continue;
    const double ratio = it->second / baseline->second;
    std::printf("  %-26s %9.1f ns  = %5.2f x baseline", row.Label, it->second, ratio);
    if (row.Goal > 0)
      std::printf("  (goal <= %.0f x: %s)", row.Goal, ratio <= row.Goal ? "met" : "MISSED");
    std::printf("\n");
  }
  return 0;
}
