#pragma once
// Small builders for engine tests: a quiet state with every effect off, and spectra that give
// chosen amplitudes and fills.
#include <algorithm>
#include <cstdint>

#include "engine.h"
#include "engine_state.h"
#include "fakes/recording_port_output.h"

namespace kivrel::testing {

// The smallest pair of channel bytes whose intake gives amplitude a (0..FullScale).
inline void SetAmplitude(EngineState& s, int32_t bin, int32_t a) {
  const int32_t total = (a * 510 + FullScale - 1) / FullScale;
  const int32_t left = std::min(total, 255);
  s.SpectrumBytes[0][bin] = static_cast<uint8_t>(left);
  s.SpectrumBytes[1][bin] = static_cast<uint8_t>(total - left);
}

// A state in which nothing happens unless a test turns it on: no effect, no hold, no
// calibration, a flat curve at FullScale (so a bin's fill equals its amplitude), silence.
inline EngineState QuietState() {
  EngineState s;
  s.ThresholdCurve.fill(FullScale);
  s.PortReady = true;
  s.PortAddress = 0x378;
  s.BrightMode = true;
  s.AutoPeriod = 300;
  s.Level = 20;
  return s;
}

// Makes exactly `count` bins full and every other bin empty, with silence: the Level step then
// sees the fill count F = count.
inline void SetFillCount(EngineState& s, int32_t count) {
  for (auto& row : s.SpectrumBytes) row.fill(0);
  for (int32_t i = 0; i < Bins; ++i) s.ThresholdCurve[i] = i < count ? 0 : FullScale;
}

// One engine tick as the window's engine timer runs it, with the band-sensitivity slider at its
// design maximum unless a test moves it, into the port the test reads; the lamp byte it made.
inline uint8_t Tick(EngineState& s, platform::PortOutput& port,
                    int32_t bandSensMax = BandSensMaxDefault) {
  EngineTick(s, port, bandSensMax);
  return s.LampByte;
}

// The same into a port no test reads.
inline uint8_t Tick(EngineState& s, int32_t bandSensMax = BandSensMaxDefault) {
  platform::fake::RecordingPortOutput port;
  return Tick(s, port, bandSensMax);
}

}  // namespace kivrel::testing
