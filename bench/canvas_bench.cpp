// The display tick's drawing into the 578 x 252 graph bitmap: a black fill, the peak and curve
// polylines of 576 points each (drawn as MoveTo/LineTo, plus the last point), 576 bar lines and
// 16 marker lines, then the frame. The target is a median of at most 100 us for a music-like
// spectrum (strong low bins falling off towards the high ones, peaks above the bars); a plain fill
// of the same bitmap is measured in the same run as the baseline. The same drawing over white
// noise (every bin and every peak jumping anywhere in 0..250, the most pixels a frame can have) is
// shown for comparison, without a target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "ui/bitmap.h"

namespace {

constexpr int Bins = 576;
constexpr int FullScale = 250;

struct Workload {
  std::array<int, Bins> peaks{}, bars{}, curve{}, from{}, to{};
  explicit Workload(bool noise) {
    std::uint32_t s = 12345;
    auto next = [&] {  // 0..250
      s = s * 1103515245u + 12345u;
      return int((s >> 16) % (FullScale + 1));
    };
    for (int b = 0; b < Bins; ++b) {
      if (noise) {
        bars[b] = next();
        peaks[b] = next();
      } else {
        // An envelope from full scale down to about a tenth, with 40 % jitter per bin.
        const int envelope = FullScale * 600 / (600 + 9 * b);
        bars[b] = envelope * (60 + next() * 40 / FullScale) / 100;
        peaks[b] = std::min(FullScale, envelope + next() / 25);
      }
      curve[b] = 60 + (b * 7) % 120;
    }
    for (int i = 0; i < 8; ++i) {
      from[i] = i * 70 + 3;
      to[i] = i * 70 + 40;
    }
  }
};

void Polyline(ui::Canvas& c, const std::array<int, Bins>& v, ui::Colour colour) {
  c.Pen.Colour = colour;
  c.MoveTo(1, FullScale + 1 - v[0]);
  for (int b = 1; b < Bins; ++b) c.LineTo(b + 1, FullScale + 1 - v[b]);
  c.SetPixel(Bins, FullScale + 1 - v[Bins - 1], colour);
}

void DrawDisplay(ui::Bitmap& graph, const Workload& w) {
  ui::Canvas& c = graph.Canvas();
  c.Brush.Colour = ui::clBlack;
  c.FillRect({0, 0, 578, 252});
  Polyline(c, w.peaks, ui::clRed);
  c.Pen.Colour = ui::clWhite;
  for (int b = 0; b < Bins; ++b) {
    c.MoveTo(b + 1, FullScale);
    c.LineTo(b + 1, FullScale - w.bars[b]);
  }
  static constexpr ui::Colour bandColours[8] = {0xFF80FF, 0x0080FF, 0x00FFFF, 0x80FF80,
                                                0xFFFF00, 0x804000, 0x800080, 0x808040};
  for (int i = 0; i < 8; ++i) {
    c.Pen.Colour = bandColours[i];
    c.MoveTo(w.from[i] + 1, 1);
    c.LineTo(w.from[i] + 1, 251);
    c.MoveTo(w.to[i] + 1, 1);
    c.LineTo(w.to[i] + 1, 251);
  }
  Polyline(c, w.curve, ui::clBlue);
  c.Brush.Colour = ui::clBlack;
  c.FrameRect({0, 0, 578, 252});
}

void BM_PlainFill(benchmark::State& state) {
  ui::Bitmap graph(578, 252);
  graph.Canvas().Brush.Colour = ui::clBlack;
  for (auto _ : state) {
    graph.Canvas().FillRect({0, 0, 578, 252});
    benchmark::DoNotOptimize(graph.Data());
    benchmark::ClobberMemory();
  }
}

void BM_DisplayWorkload(benchmark::State& state) {
  ui::Bitmap graph(578, 252);
  Workload w(false);
  for (auto _ : state) {
    DrawDisplay(graph, w);
    benchmark::DoNotOptimize(graph.Data());
    benchmark::ClobberMemory();
  }
  state.counters["target_us"] = 100;
}

void BM_DisplayWorkloadNoise(benchmark::State& state) {
  ui::Bitmap graph(578, 252);
  Workload w(true);
  for (auto _ : state) {
    DrawDisplay(graph, w);
    benchmark::DoNotOptimize(graph.Data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PlainFill)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_DisplayWorkload)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DisplayWorkloadNoise)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
