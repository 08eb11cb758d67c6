#pragma once
// Generated music whose parts are known: a kick at 60 Hz on beats 1 and 3, a bass line of sine
// notes at 147-262 Hz, a snare of noise between 1.5 and 4 kHz on beats 2 and 4, hi-hats of noise
// above 9 kHz on off-beats, and a melody of sine notes at 600-1200 Hz. Each part keeps its own
// rhythm, and the moments it sounds are kept, so a test can ask which part a lamp follows.
// Deterministic: a fixed noise source and fixed pseudo-random choices.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kivrel_test {

struct KnownPartsMusic {
  static constexpr int Rate = 44100;
  std::vector<float> Stereo;  // interleaved, 44.1 kHz
  // Per part, the stretches (seconds) in which it sounds clearly.
  std::vector<std::string> Names{"kick", "bass", "snare", "hi-hat", "melody"};
  std::vector<std::vector<std::pair<double, double>>> Sounding =
      std::vector<std::vector<std::pair<double, double>>>(5);

  // Whether part p sounds at time t (seconds).
  bool Sounds(int p, double t) const {
    for (const auto& [a, b] : Sounding[p])
      if (t >= a && t < b) return true;
    return false;
  }
};

namespace known_parts_detail {

struct Rng {
  uint32_t State;
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  double Noise() { return Next() / 4294967295.0 * 2.0 - 1.0; }
  int Pick(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A second-order section of the usual cookbook form.
struct Biquad {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static Biquad Make(bool highPass, double hz) {
    const double w = 2 * M_PI * hz / KnownPartsMusic::Rate, c = std::cos(w);
    const double alpha = std::sin(w) / (2 * 0.7071);
    const double a0 = 1 + alpha;
    Biquad q{};
    if (highPass) {
      q.b0 = (1 + c) / 2 / a0, q.b1 = -(1 + c) / a0, q.b2 = (1 + c) / 2 / a0;
    } else {
      q.b0 = (1 - c) / 2 / a0, q.b1 = (1 - c) / a0, q.b2 = (1 - c) / 2 / a0;
    }
    q.a1 = -2 * c / a0, q.a2 = (1 - alpha) / a0;
    return q;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Noise through a chain of sections, high passes at `hp` and low passes at `lp` (0: none).
struct Filtered {
  std::vector<Biquad> chain;
  Filtered(double hp, double lp, int order) {
    for (int i = 0; i < order; ++i) {
      if (hp > 0) chain.push_back(Biquad::Make(true, hp));
      if (lp > 0) chain.push_back(Biquad::Make(false, lp));
    }
  }
  double Run(double x) {
    for (Biquad& q : chain) x = q.Run(x);
    return x;
  }
};

}  // namespace known_parts_detail

inline KnownPartsMusic MakeKnownPartsMusic(double seconds) {
  using namespace known_parts_detail;
  KnownPartsMusic m;
  const std::size_t n = static_cast<std::size_t>(seconds * m.Rate);
  std::vector<double> mix(n, 0.0);
  auto add = [&](std::size_t i, double v) {
    if (i < n) mix[i] += v;
  };
  const double beat = 0.5;
  const int beats = static_cast<int>(seconds / beat);
  Rng rng{0x2468ACE1u};

  // Kick: beats 1 and 3 of every bar, now and then a push before beat 3.
  for (int b = 0; b < beats; ++b) {
    std::vector<double> at;
    if (b % 4 == 0 || b % 4 == 2) at.push_back(b * beat);
    if (b % 4 == 1 && rng.Pick(3) == 0) at.push_back(b * beat + 0.25);
    for (double t0 : at) {
      const std::size_t s = static_cast<std::size_t>(t0 * m.Rate);
      for (std::size_t k = 0; k < static_cast<std::size_t>(0.3 * m.Rate); ++k) {
        const double t = double(k) / m.Rate;
        add(s + k, 0.8 * std::sin(2 * M_PI * 60.0 * t) * std::exp(-t * 10));
      }
      m.Sounding[0].push_back({t0, t0 + 0.15});
    }
  }
  // Snare: beats 2 and 4.
  {
    Filtered f(1500, 4000, 3);
    for (int b = 0; b < beats; ++b) {
      if (b % 4 != 1 && b % 4 != 3) continue;
      const double t0 = b * beat;
      const std::size_t s = static_cast<std::size_t>(t0 * m.Rate);
      for (std::size_t k = 0; k < static_cast<std::size_t>(0.25 * m.Rate); ++k) {
        const double t = double(k) / m.Rate;
        add(s + k, 1.2 * f.Run(rng.Noise()) * std::exp(-t * 18));
      }
      m.Sounding[2].push_back({t0, t0 + 0.12});
    }
  }
  // Hi-hats: the off-beats, one in four left out at random.
  {
    Filtered f(9000, 0, 4);
    for (int b = 0; b < beats; ++b) {
      if (rng.Pick(4) == 0) continue;
      const double t0 = b * beat + 0.25;
      const std::size_t s = static_cast<std::size_t>(t0 * m.Rate);
      for (std::size_t k = 0; k < static_cast<std::size_t>(0.08 * m.Rate); ++k) {
        const double t = double(k) / m.Rate;
        add(s + k, 0.9 * f.Run(rng.Noise()) * std::exp(-t * 45));
      }
      m.Sounding[3].push_back({t0, t0 + 0.05});
    }
  }
  // Notes with rests, each part on its own rhythm.
  auto notes = [&](int part, const std::vector<double>& hz, const std::vector<double>& lengths,
                   const std::vector<double>& rests, double level) {
    double t0 = 0.125 * (1 + rng.Pick(4));
    while (t0 < seconds - 0.2) {
      const double f = hz[rng.Pick(int(hz.size()))];
      const double len = lengths[rng.Pick(int(lengths.size()))];
      const std::size_t s = static_cast<std::size_t>(t0 * m.Rate);
      const std::size_t count = static_cast<std::size_t>(len * m.Rate);
      for (std::size_t k = 0; k < count; ++k) {
        const double t = double(k) / m.Rate;
        const double env = std::min({1.0, t * 100, (len - t) * 100});
        add(s + k, level * env * std::sin(2 * M_PI * f * t));
      }
      m.Sounding[part].push_back({t0, t0 + len});
      t0 += len + rests[rng.Pick(int(rests.size()))];
    }
  };
  notes(1, {147, 165, 185, 196, 220, 247, 262}, {0.25, 0.5, 0.75}, {0.25, 0.5, 0.75, 1.0}, 0.35);
  notes(4, {622, 698, 784, 880, 988, 1047, 1175}, {0.375, 0.625, 1.0}, {0.375, 0.625, 1.0}, 0.2);

  m.Stereo.resize(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    m.Stereo[2 * i] = m.Stereo[2 * i + 1] = static_cast<float>(std::clamp(mix[i], -1.0, 1.0));
  return m;
}

}  // namespace kivrel_test
