// The display tick in the DLL's own build (32-bit, no SSE2 assumed by the compiler), run under
// Wine by `make bench`: the tick as the window's timer runs it (display arrays, the changed parts
// of the graph composed and copied onto a window-sized bitmap, the strip when the byte changed),
// with the caches warm and with them emptied before each tick as a host leaves them; the whole
// composition of both bitmaps; and the least work (one plain fill of the graph), timed in the same
// run. The amplitudes are those the engine gives while a host plays a spectrum stream (the one
// named on the command line; `make bench` names the demo's) or music-like frames. At the
// display timer's 15 ms, 1 % of a core is 150 us a tick. Figures are medians of 15 repetitions
// (of 2000 ticks with the caches emptied).
//
//   display_tick_bench.exe [STREAM.spec]
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "busy_engine.h"
#include "engine.h"
#include "median_ns.h"
#include "spectrum_display.h"
#include "ui/bitmap.h"
#include "ui/controls.h"

namespace {

using namespace kivrel;
using namespace kivrel_bench;

constexpr int Calls = 600;  // a repetition times this many calls

// The spectrum stream of a host: raw frames of 1152 bytes (empty if it cannot be read), or
// music-like frames that follow on from one another (loud low bins falling towards the top,
// swelling and ebbing slowly along the bins, with a small ripple).
std::vector<Frame> StreamFrames(const char* path) {
  std::vector<Frame> frames;
  if (path != nullptr) {
    std::ifstream in(path, std::ios::binary);
    Frame f;
    while (in.read(reinterpret_cast<char*>(f.data()), sizeof f)) frames.push_back(f);
    return frames;
  }
  frames.resize(256);
  uint32_t seed = 777;
  for (std::size_t f = 0; f < frames.size(); ++f)
    for (auto& row : frames[f])
      for (int32_t i = 0; i < Bins; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double swell = 0.6 + 0.4 * std::sin(double(f) / 25.0 + double(i) / 37.0);
        const double level = (220.0 - i * 180.0 / Bins) * swell + double((seed >> 24) % 7) - 3.0;
        row[i] = uint8_t(std::clamp(level, 0.0, 255.0));
      }
  return frames;
}

// The amplitudes each display tick sees while a host plays the frames: a frame every 20 ms, an
// engine tick every 10 ms (the system's shortest timer), a display tick every 15 ms.
std::vector<BinArray> Amplitudes(const std::vector<Frame>& frames) {
  EngineState s = BusyState();
  CountingPort port;
  std::vector<BinArray> out;
  const int64_t length = int64_t(frames.size()) * 20;
  for (int64_t ms = 0; ms < length; ms += 5) {
    if (ms % 10 == 0) {
      s.SpectrumBytes = frames[std::size_t(ms / 20)];
      EngineTick(s, port, BandSensMaxDefault);
    }
    if (ms % 15 == 0) out.push_back(s.Amplitude);
  }
  return out;
}

struct Display {
  ui::Bitmap graph{GraphWidth, GraphHeight};
  ui::Bitmap lamps{LampBitmapWidth, LampBitmapHeight};
  ui::Bitmap window{599, 501};
  ui::Image image{nullptr};
  EngineState s = BusyState();
  Display() {
    s.GraphBitmap = &graph;
    s.LampBitmap = &lamps;
    image.SetBounds(0, 48, LampBitmapWidth, LampBitmapHeight);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Frame> frames = StreamFrames(argc > 1 ? argv[1] : nullptr);
  if (frames.empty()) {
    std::fprintf(stderr, "display_tick_bench: %s holds no spectrum frames\n", argv[1]);
    return 1;
  }
  const std::vector<BinArray> amplitudes = Amplitudes(frames);
  Display d;
  uint32_t colour = 0;
  const double fill = MedianNs(Calls, [&](int) {
    d.graph.Canvas().Brush.Colour = colour;
    colour ^= 0x010101;
    d.graph.Canvas().FillRect(ui::Rect{0, 0, GraphWidth, GraphHeight});
    asm volatile("" : : "r"(d.graph.Data()) : "memory");
  });
  std::printf("display tick, the DLL's own build, on %s (%zu display ticks)\n",
              argc > 1 ? argv[1] : "music-like frames", amplitudes.size());
  std::printf("least work, one plain fill of the graph: %.1f ns\n", fill);
  auto next = [&](Display& t, int i) {
    t.s.Amplitude = amplitudes[std::size_t(i) % amplitudes.size()];
    t.s.LampByte = uint8_t(i * 37);
  };
  {
    Display t;
    int64_t copies = 0, pixels = 0, ticks = int64_t(amplitudes.size());
    t.window.Canvas().OnChanged = [&](const ui::Rect& r) {
      ++copies;
      pixels += int64_t(r.Width()) * r.Height();
    };
    for (int64_t i = 0; i < ticks; ++i) {
      next(t, int(i));
      DisplayTick(t.s, t.window.Canvas(), t.image);
    }
    std::printf("  copies onto the window: %.1f a tick, %.0f pixels a tick\n",
                double(copies) / double(ticks), double(pixels) / double(ticks));
  }
  Display hot;
  int hotTick = 0;
  const double tick = MedianNs(Calls, [&](int) {
    next(hot, hotTick++);
    DisplayTick(hot.s, hot.window.Canvas(), hot.image);
    asm volatile("" : : "r"(hot.window.Data()) : "memory");
  });
  std::printf(
      "  display tick:                %9.1f ns = %5.2f x baseline = %.2f %% of a core"
      " at 15 ms\n",
      tick, tick / fill, tick / 150000.0);
  // Between two ticks a host runs for 15 ms and the tick's memory goes cold: the same ticks,
  // each timed on its own after 16 MB of other memory was written.
  {
    Display t;
    std::vector<uint32_t> other(std::size_t(4) << 20);
    std::vector<double> each;
    for (int i = 0; i < 2000; ++i) {
      for (std::size_t k = 0; k < other.size(); k += 16) other[k] += uint32_t(i);
      next(t, i);
      const auto start = std::chrono::steady_clock::now();
      DisplayTick(t.s, t.window.Canvas(), t.image);
      asm volatile("" : : "r"(t.window.Data()) : "memory");
      each.push_back(
          std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
              .count());
    }
    std::sort(each.begin() + 1, each.end());  // the first composes and copies the whole graph
    const double cold = each[each.size() / 2];
    std::printf("  display tick, caches cold:   %9.1f ns = %.2f %% of a core at 15 ms\n", cold,
                cold / 150000.0);
  }
  Display w;
  const double whole = MedianNs(Calls, [&](int i) {
    next(w, i);
    ComposeDisplay(w.s);
    asm volatile("" : : "r"(w.graph.Data()) : "memory");
  });
  std::printf("  whole composition:           %9.1f ns = %5.2f x baseline\n", whole, whole / fill);
  return 0;
}
