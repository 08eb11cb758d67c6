#pragma once
// The demo clip, synthesized by the program itself: 32 seconds at 120 beats a minute of kick,
// snare, hi-hat, a bass line and chords (A minor, F, C, G), so every band of the demo preset has
// something to follow. Deterministic: the same samples on every run and machine.
#include <vector>

namespace kivrel::host {

inline constexpr double DemoClipSeconds = 32.0;

// Interleaved stereo float at 44.1 kHz, peak at 0.8 of full scale.
std::vector<float> SynthesizeDemoClip();

}  // namespace kivrel::host
