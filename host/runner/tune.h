#pragma once
// `kivrel tune`: band ends and sensitivities found for given music. The engine runs once on the
// music with the user's settings (curve, calibration, hold as they are), and every tick's fills
// are kept per stretch of constant spectrum and curve; a model of the colour-music step and the
// hold on those fills (exact: the same comparisons, the same counters) scores candidate bands
// quickly. The search is deterministic: a dynamic programme over bands ordered from the bass up
// on a fixed grid of band ends, then a local refinement. The result is checked by running the
// real engine again with the tuned settings, and the figures reported are that run's.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_state.h"
#include "settings_file.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {

struct TuneOptions {
  int LitMinPercent = 20;  // every lamp lit for a share of the time within this range
  int LitMaxPercent = 50;
  int FrameMs = DefaultFrameMs;
  int Threads = 0;  // 0 = as many as the machine has (up to 8); the result is the same
};

struct TunedLamp {
  int32_t From = 0, To = 0;  // bins of the lamp's band (lamp k follows band k)
  int32_t Sensitivity = 0;   // 1..30
  double LitShare = 0;       // share of engine ticks lit, in the verifying run
  double ModelShare = 0;     // what the search's model predicted for the same settings
  double PulsesPerSecond = 0;
  double MeanOnSeconds = 0;
  int ShortGaps = 0;          // dark gaps shorter than the hold time (at least two frames)
  double MaxCorrelation = 0;  // with the lamp most like it
  int MostLike = 0;           // 1..8, that lamp
  std::string Follows;        // what it follows, in words
};

struct TuneResult {
  std::array<TunedLamp, LampCount> Lamps{};
  std::vector<std::string> Assignments;  // `kivrel settings set` assignments of the result
  double AudioSeconds = 0;
  bool AllInRange = false;
  std::vector<std::string> Notes;  // what the user should know (other effects on, ...)
};

// Tunes the colour-music bands of `settings` (read, never changed) for the spectrum frames.
// False with a message when there is nothing to tune on (no frames, settings that do not load).
bool TuneBands(const SettingsFile& settings, const std::vector<StreamFrame>& frames,
               const TuneOptions& options, TuneResult* result, std::string* error);

// The result as `kivrel tune` prints it: a line per lamp.
std::string FormatTuneReport(const TuneResult& result, const TuneOptions& options);

}  // namespace kivrel::host
