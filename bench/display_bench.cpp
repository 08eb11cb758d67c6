// One display tick composed whole (display arrays, the graph and the indicator strip in their
// bitmaps, as after an edit, without the copies to the screen) against the least a tick must do
// to the graph: one plain fill of the same bitmap. On music and on white noise (every bin anywhere
// in 0..250 at every tick). Each figure is the median of several repetitions, printed at the end
// beside the fill baseline measured in the same run, with the goal: within 3 x the fill. Beside
// it, for information, the tick as the window's timer runs it, with its copies onto the window.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "engine_state.h"
#include "spectrum_display.h"
#include "ui/bitmap.h"
#include "ui/controls.h"

namespace {

using namespace kivrel;

constexpr int32_t FrameCount = 64;

// Amplitude frames: music-like (loud low bins falling towards the top, with a varying ripple)
// or white noise.
std::vector<BinArray> MakeFrames(bool noise) {
  std::vector<BinArray> f(FrameCount);
  uint32_t seed = 2024;
  for (auto& frame : f)
    for (int32_t i = 0; i < Bins; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int32_t envelope = noise ? FullScale : FullScale - (i * 200) / Bins;
      frame[i] = envelope * int32_t((seed >> 24) & 0xFF) / 255;
    }
  return f;
}

struct BusyDisplay {
  ui::Bitmap graph{GraphWidth, GraphHeight};
  ui::Bitmap lamps{LampBitmapWidth, LampBitmapHeight};
  EngineState s;
  BusyDisplay() {
    s.GraphBitmap = &graph;
    s.LampBitmap = &lamps;
    for (int32_t i = 0; i < Bins; ++i) s.ThresholdCurve[i] = 60 + (i * 7) % 140;
    s.BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
    s.BandTo = {5, 158, 185, 490, 510, 530, 550, 570};
  }
};

void BM_FillBaseline(benchmark::State& state) {
  BusyDisplay d;
  ui::Canvas& c = d.graph.Canvas();
  uint32_t colour = 0;
  for (auto _ : state) {
    c.Brush.Colour = colour;
    colour ^= 0x010101;
    c.FillRect(ui::Rect{0, 0, GraphWidth, GraphHeight});
    benchmark::DoNotOptimize(d.graph.Data());
    benchmark::ClobberMemory();
  }
}

// The next frame's amplitudes and a lamp byte of its own.
void NextFrame(BusyDisplay& d, const std::vector<BinArray>& frames, int32_t& f) {
  d.s.Amplitude = frames[std::size_t(f)];
  d.s.LampByte = uint8_t(f * 37);
  f = (f + 1) % FrameCount;
}

// Argument 0: music, 1: white noise. The tick as the window's timer runs it: the changed parts
// composed and copied onto a window-sized bitmap (all of it when much changed), the strip when
// the byte changed.
void BM_WindowTick(benchmark::State& state) {
  BusyDisplay d;
  ui::Bitmap window(599, 501);
  ui::Image image(nullptr);
  image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  const std::vector<BinArray> frames = MakeFrames(state.range(0) != 0);
  int32_t f = 0;
  for (auto _ : state) {
    NextFrame(d, frames, f);
    DisplayTick(d.s, window.Canvas(), image);
    benchmark::DoNotOptimize(window.Data());
    benchmark::ClobberMemory();
  }
}

// Argument 0: music, 1: white noise. Both bitmaps composed whole, without the copies.
void BM_DisplayTick(benchmark::State& state) {
  BusyDisplay d;
  const std::vector<BinArray> frames = MakeFrames(state.range(0) != 0);
  int32_t f = 0;
  for (auto _ : state) {
    NextFrame(d, frames, f);
    ComposeDisplay(d.s);
    benchmark::DoNotOptimize(d.graph.Data());
    benchmark::DoNotOptimize(d.lamps.Data());
    benchmark::ClobberMemory();
  }
}

constexpr int Repetitions = 15;
BENCHMARK(BM_FillBaseline)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_DisplayTick)->Arg(0)->Arg(1)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);
BENCHMARK(BM_WindowTick)->Arg(0)->Arg(1)->Repetitions(Repetitions)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& m = reporter.Medians();
  const auto baseline = m.find("BM_FillBaseline");
  if (baseline == m.end()) return 0;
  constexpr double Goal = 3.0;
  std::printf("\nmedians beside the canvas baseline (one fill of the graph bitmap, %.1f ns):\n",
              baseline->second);
  for (const auto& [name, label] : {std::pair{"BM_DisplayTick/0", "display tick, music"},
                                    std::pair{"BM_DisplayTick/1", "display tick, white noise"}}) {
    const auto tick = m.find(name);
    if (tick == m.end()) continue;
    const double ratio = tick->second / baseline->second;
    std::printf("  %-26s %9.1f ns  = %5.2f x baseline  (goal <= %.0f x: %s)\n", label, tick->second,
                ratio, Goal, ratio <= Goal ? "met" : "MISSED");
  }
  for (const auto& [name, label] : {std::pair{"BM_WindowTick/0", "with the copies, music"},
                                    std::pair{"BM_WindowTick/1", "with the copies, noise"}}) {
    const auto whole = m.find(name);
    if (whole == m.end()) continue;
    std::printf("  %-26s %9.1f ns  = %5.2f x baseline\n", label, whole->second,
                whole->second / baseline->second);
  }
  return 0;
}
