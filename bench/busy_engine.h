#pragma once
// What the engine benchmarks share (the native programs and the one built with the DLL's own
// toolchain): a port that only counts, music-like spectrum frames, an engine state with every
// effect on, and the least work a tick must do.
#include <array>
#include <cstdint>
#include <vector>

#include "engine_state.h"
#include "platform/port_output.h"

namespace kivrel_bench {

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
inline const std::vector<Frame>& Frames() {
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

inline EngineState BusyState() {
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

// One pass over the 1152 bytes that keeps the running sum of every bin.
inline void LeastWork(const Frame& frame, std::array<int32_t, Bins + 1>& sums) {
  int32_t total = 0;
  sums[0] = 0;
  for (int32_t i = 0; i < Bins; ++i) {
    total += frame[0][i] + frame[1][i];
    sums[i + 1] = total;
  }
}

}  // namespace kivrel_bench
