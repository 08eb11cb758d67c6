/*
 * Adds decaying sines and shaped noise, voice by voice, into a stereo buffer of doubles, then
 * scales the sum and interleaves it as float. SynthesizeDemoClip walks the bars and passes each
 * voice a start time in seconds; the voice turns it into a frame index and adds its samples
 * through Mix::Add. Snare and HiHat draw from one shared noise state, so changing the order or
 * length of their calls changes the noise that follows.
 */
#include "demo_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "spectrum_analyzer.h"

namespace kivrel::host {

namespace {

constexpr double Rate = SpectrumRate;
constexpr double Beat = 0.5;  // seconds, 120 beats a minute
constexpr double TwoPi = 2.0 * M_PI;

// Equal temperament around note 69 at 440 Hz: note 57 gives 220 Hz, note 33 gives 55 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A small fixed noise source, so the clip is the same everywhere.
struct Noise {
  // Must not be zero: the shifts and xors below would then yield zero forever.
  uint32_t State = 0x12345678u;
  double Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return (State / 4294967295.0) * 2.0 - 1.0;
  }
};

struct Mix {
  std::vector<double> L, R;
  explicit Mix(std::size_t n) : L(n, 0.0), R(n, 0.0) {}
  void Add(std::size_t i, double v, double pan) {  // pan -1 left .. +1 right
    // Frames past the end are dropped, so a voice need not know the clip's length. The two gains
    // below keep the power constant: their squares add up to 1, and pan 0 gives about 0.707 on
    // each side.
    if (i >= L.size()) return;
    L[i] += v * std::sqrt(0.5 * (1.0 - pan));
    R[i] += v * std::sqrt(0.5 * (1.0 + pan));
  }
};

void Kick(Mix& m, double at) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  double phase = 0.0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(0.35 * Rate); ++k) {
    const double t = k / Rate;
    // The pitch drops from 155 Hz towards 45 Hz. Since it changes with each sample, the phase is
    // summed step by step; sin(TwoPi * f * t) with a moving f would give a different pitch.
    const double f = 45.0 + 110.0 * std::exp(-t * 30.0);
    phase += TwoPi * f / Rate;
    m.Add(start + k, 0.9 * std::sin(phase) * std::exp(-t * 9.0), 0.0);
  }
}

void Snare(Mix& m, Noise& noise, double at) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  double lp = 0.0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(0.22 * Rate); ++k) {
    const double t = k / Rate;
    const double n = noise.Next();
    lp += 0.35 * (n - lp);  // takes the edge off the noise; the body stays broad
    // The tone dies away faster than the noise (25 against 16 in the exponents), so the tail is
    // mostly noise.
    const double tone = std::sin(TwoPi * 185.0 * t) * std::exp(-t * 25.0);
    m.Add(start + k, (0.45 * lp * std::exp(-t * 16.0) + 0.35 * tone), -0.15);
  }
}

void HiHat(Mix& m, Noise& noise, double at, double level) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  double prev = 0.0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(0.06 * Rate); ++k) {
    const double t = k / Rate;
    const double n = noise.Next();
    const double hp = n - prev;  // first difference: mostly the top octaves
    prev = n;
    m.Add(start + k, level * hp * std::exp(-t * 60.0), 0.45);
  }
}

void Bass(Mix& m, double at, double length, int note) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  const double f = Midi(note);
  for (std::size_t k = 0; k < static_cast<std::size_t>(length * Rate); ++k) {
    const double t = k / Rate;
    // The level ramps up over the first 5 ms (t * 200 reaches 1 at 0.005 s), which avoids a click
    // at the start.
    const double env = std::min(1.0, t * 200.0) * std::exp(-t * 2.5);
    double v = 0.0;
    for (int h = 1; h <= 5; ++h) v += std::sin(TwoPi * f * h * t) / (h * h);
    m.Add(start + k, 0.35 * env * v, 0.0);
  }
}

void Chord(Mix& m, double at, double length, const int (&notes)[3]) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  const std::size_t n = static_cast<std::size_t>(length * Rate);
  for (std::size_t k = 0; k < n; ++k) {
    const double t = k / Rate;
    // Fades over the first and the last 125 ms, so one chord has sunk to near silence when the
    // next begins.
    const double env = std::min(1.0, t * 8.0) * std::min(1.0, (length - t) * 8.0);
    for (int i = 0; i < 3; ++i) {
      const double f = Midi(notes[i]);
      double v = 0.0;
      // Adding i shifts each note's partials by one radian from the previous note's, so the three
      // do not all start in step.
      for (int h = 1; h <= 4; ++h) v += std::sin(TwoPi * f * h * t + i) / (h * 1.7);
      m.Add(start + k, 0.07 * env * v, i == 0 ? -0.5 : i == 1 ? 0.0 : 0.5);
    }
  }
}

void Arpeggio(Mix& m, double at, int note) {
  const std::size_t start = static_cast<std::size_t>(at * Rate);
  const double f = Midi(note);
  for (std::size_t k = 0; k < static_cast<std::size_t>(0.2 * Rate); ++k) {
    const double t = k / Rate;
    const double env = std::min(1.0, t * 400.0) * std::exp(-t * 14.0);
    m.Add(start + k, 0.16 * env * (std::sin(TwoPi * f * t) + 0.3 * std::sin(TwoPi * 2 * f * t)),
          -0.35);
  }
}

}  // namespace

std::vector<float> SynthesizeDemoClip() {
  const std::size_t frames = static_cast<std::size_t>(DemoClipSeconds * Rate);
  Mix m(frames);
  Noise noise;
  // Am, F, C, G: chord notes and bass roots (MIDI numbers).
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  const int roots[4] = {33, 29, 36, 31};
  // 32 s / (4 * 0.5 s) = 16 bars, so the four-chord cycle runs four times.
  const int bars = static_cast<int>(DemoClipSeconds / (4 * Beat));
  for (int bar = 0; bar < bars; ++bar) {
    const double t0 = bar * 4 * Beat;
    const int c = bar % 4;
    const bool intro = bar < 2, outro = bar >= bars - 1;
    Chord(m, t0, 4 * Beat, chords[c]);
    if (!intro) {
      // The fourth beat plays the root an octave up: 33, 33, 33, 45 in the first chord's bars.
      // Each note lasts 0.45 s of the 0.5 s beat, leaving a short gap.
      for (int b = 0; b < 4; ++b) Bass(m, t0 + b * Beat, Beat * 0.9, roots[c] + (b == 3 ? 12 : 0));
    }
    for (int b = 0; b < 4; ++b) {
      const double t = t0 + b * Beat;
      // Odd-numbered bars get a third kick, half a beat after beat 3: 3 * 0.5 + 0.25 = 1.75 s into
      // the bar. The last bar has none.
      if (!outro && (b == 0 || b == 2 || (bar % 2 == 1 && b == 3)))
        Kick(m, t + (b == 3 ? Beat / 2 : 0));
      if (!intro && (b == 1 || b == 3)) Snare(m, noise, t);
      for (int e = 0; e < 2; ++e) HiHat(m, noise, t + e * Beat / 2, e == 0 ? 0.7 : 0.45);
    }
    if (bar >= 4) {
      // Steps through the chord's notes an octave up, and two octaves up from the fifth step: 69,
      // 72, 76, 69, 84, 88, 81, 84 for the first chord.
      for (int s = 0; s < 8; ++s)
        Arpeggio(m, t0 + s * Beat / 2, chords[c][s % 3] + 12 + (s >= 4 ? 12 : 0));
    }
  }
  // Starting just above zero keeps the division below defined even for a silent mix.
  double peak = 1e-9;
  for (std::size_t i = 0; i < frames; ++i)
    peak = std::max({peak, std::abs(m.L[i]), std::abs(m.R[i])});
  // One gain serves both channels, so the stereo balance is kept; a peak of 1.6 would give 0.5.
  const double gain = 0.8 / peak;
  std::vector<float> out(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    out[2 * i] = static_cast<float>(m.L[i] * gain);
    out[2 * i + 1] = static_cast<float>(m.R[i] * gain);
  }
  return out;
}

}  // namespace kivrel::host
