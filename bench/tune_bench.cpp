// `kivrel tune` on three minutes of music (the demo clip repeated), beside the baseline of one
// simulation of the same frames (the engine run that the tuner makes twice: once to record, once
// to verify). Goal: a three-minute song tuned in seconds (5 s at most here).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio_source.h"
#include "demo_clip.h"
#include "median_reporter.h"
#include "plugin_host.h"
#include "presets.h"
#include "session.h"
#include "tune.h"

namespace {

using namespace kivrel::host;
constexpr double ClipSeconds = 180.0;
constexpr double GoalSeconds = 5.0;

// Built once on the first call and then shared, so both benchmarks work through the same frames.
const std::vector<StreamFrame>& Frames() {
  static const std::vector<StreamFrame> frames = [] {
    const std::vector<float> demo = SynthesizeDemoClip();
    std::vector<float> clip;
    const std::size_t want = static_cast<std::size_t>(ClipSeconds * 44100) * 2;
    while (clip.size() < want) clip.insert(clip.end(), demo.begin(), demo.end());
    // Whole copies overshoot the 15,876,000 floats wanted (180 x 44100 x 2), so the last one is
    // cut.
    clip.resize(want);
    MemoryAudioSource source(&clip);
    std::vector<StreamFrame> f;
    std::string error;
    FramesOf(source, DefaultFrameMs, &f, &error);
    return f;
  }();
  return frames;
}

void BM_Simulate_Baseline(benchmark::State& state) {
  std::string error;
  auto reg = LoadPreset(StarterPreset, &error);
  for (auto _ : state) {
    // A new port and host each round keep one simulation's state out of the next; Init and Quit
    // count towards the time.
    DiscardingPort port;
    LinuxPluginHost host(*reg, port);
    host.Init();
    RunVirtualClock(host, Frames(), DefaultFrameMs);
    host.SetPortOpen(false);
    host.Quit();
  }
}

void BM_Tune(benchmark::State& state) {
  std::string error;
  auto reg = LoadPreset(StarterPreset, &error);
  for (auto _ : state) {
    TuneResult result;
    // SkipWithError does not leave the function, so the return must follow it.
    if (!TuneBands(*reg, Frames(), TuneOptions{}, &result, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(result.Lamps[0].Sensitivity);
  }
}

// main finds the medians by these function names and divides by 1000 for seconds, so names and
// unit must stay in step with it.
BENCHMARK(BM_Simulate_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tune)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& m = reporter.Medians();
  const auto base = m.find("BM_Simulate_Baseline"), tune = m.find("BM_Tune");
  // A command-line filter can leave either one out; no summary is printed then.
  if (base != m.end() && tune != m.end()) {
    // 4000 ms gives 4.00 s, 0.80 of the goal; exactly 5 s still counts as met.
    const double seconds = tune->second / 1000.0;
    std::printf(
        "tune: %.2f s for %.0f s of music, %.1f x one simulation (%.2f s); goal %.0f s at most: "
        "%s (%.2f of the goal)\n",
        seconds, ClipSeconds, tune->second / base->second, base->second / 1000.0, GoalSeconds,
        seconds <= GoalSeconds ? "met" : "NOT met", seconds / GoalSeconds);
  }
  benchmark::Shutdown();
  // A missed goal changes only the printed text, not the exit code.
  return 0;
}
