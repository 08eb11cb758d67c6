// The engine tick in the DLL's own build (32-bit, no SSE2 assumed by the compiler), run under
// Wine by `make bench`: the calibrating tick against its goal of 5 us, the everyday tick, each
// with the vector kernels the processor offers and with the plain loops of a processor without
// them, beside the least work (one pass over the bytes with the sums) timed in the same run.
// Figures are medians of 15 repetitions.
#include <array>
#include <cstdio>

#include "bin_kernels.h"
#include "busy_engine.h"
#include "engine.h"
#include "median_ns.h"

namespace {

using namespace kivrel;
using namespace kivrel_bench;

constexpr int Calls = 4000;  // a repetition times this many calls

double Tick(bool vector) {
  engine_detail::AllowVectorKernels(vector);
  EngineState s = BusyState();
  CountingPort port;
  const auto& frames = Frames();
  return MedianNs(Calls, [&](int i) {
    s.SpectrumBytes = frames[i % FrameCount];
    EngineTick(s, port, BandSensMaxDefault);
  });
}

// The tick that captures row 20 and calibrates, in mode 1 (shift) or 2 (replacement).
double CalibratingTick(int32_t mode, bool vector) {
  engine_detail::AllowVectorKernels(vector);
  EngineState s = BusyState();
  s.UseAuto = mode;
  const BinArray userCurve = s.ThresholdCurve;
  CountingPort port;
  const auto& frames = Frames();
  return MedianNs(Calls, [&](int i) {
    s.SpectrumBytes = frames[i % FrameCount];
    s.AutoCountdown = 5;
    s.HistoryIndex = HistoryRows - 1;
    EngineTick(s, port, BandSensMaxDefault);
    if (mode == 1 && s.ThresholdCurve[0] > 240) s.ThresholdCurve = userCurve;  // keep the shape
  });
}

}  // namespace

int main() {
  std::array<int32_t, Bins + 1> sums{};
  const auto& frames = Frames();
  const double baseline = MedianNs(Calls, [&](int i) {
    LeastWork(frames[i % FrameCount], sums);
    asm volatile("" : : "r"(sums.data()) : "memory");
  });
  engine_detail::AllowVectorKernels(true);
  const bool hasVector = engine_detail::VectorKernelsUsable();
  std::printf("engine tick, the DLL's own build (vector kernels %s)\n",
              hasVector ? "available: SSE2" : "not available");
  std::printf("least work, one pass over the bytes with the sums: %.1f ns\n", baseline);
  constexpr double GoalNs = 5000.0;
  for (int32_t mode : {1, 2}) {
    for (bool vector : {true, false}) {
      const double ns = CalibratingTick(mode, vector);
      const bool goal = vector == hasVector;  // the path this processor takes
      std::printf("  calibrating tick, mode %d, %-12s %8.1f ns = %5.2f x baseline", mode,
                  vector ? "vector:" : "plain loops:", ns, ns / baseline);
      if (goal) std::printf("  (goal < %.0f ns: %s)", GoalNs, ns < GoalNs ? "met" : "MISSED");
      std::printf("\n");
    }
  }
  for (bool vector : {true, false}) {
    const double ns = Tick(vector);
    std::printf("  tick, all effects on, %-12s %8.1f ns = %5.2f x baseline\n",
                vector ? "vector:" : "plain loops:", ns, ns / baseline);
  }
  engine_detail::AllowVectorKernels(true);
  return 0;
}
