/*
 * Looks for eight frequency bands, with a sensitivity each, whose lamps are lit for the wanted
 * share of the given music and move as unlike each other as possible. TuneBands first runs the
 * engine under a ProbeSession that fills a Recording, then works out from it how a lamp on each
 * possible band would behave, without running the engine again. It picks a chain of bands from low
 * to high, refines it, and runs the engine once more with the result to measure the figures that
 * are reported. The parallel steps only read the Recording, and each worker writes results of its
 * own. FormatTuneReport turns the outcome into text.
 */
#include "tune.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "engine.h"
#include "plugin_host.h"
#include "session.h"
#include "settings_names.h"

namespace kivrel::host {

namespace {

constexpr int32_t SensMax = BandSensMaxDefault;
constexpr int SampleTicks = 10;  // lamps are compared every 10 ms
// Caps the automatic choice only; a thread count given in the options is taken as it is.
constexpr int MaxThreads = 8;

// Band ends on a roughly logarithmic grid from bin 1 (38 Hz) to the top: about six steps an
// octave, one bin apart at the bottom. A band runs from one grid point to just before a later one.
std::vector<int32_t> EdgeGrid() {
  std::vector<int32_t> grid;
  int32_t v = 1;
  while (v < Bins) {
    grid.push_back(v);
    // At the bottom 1.17 times v rounds back to v (1.17 to 1, 2.34 to 2), so v + 1 keeps the grid
    // moving; from 9 on the factor takes over, 9 going to 11.
    v = std::max(v + 1, static_cast<int32_t>(std::lround(v * 1.17)));
  }
  // The closing edge lies one past the last bin, so that a band can reach the top.
  grid.push_back(Bins);
  return grid;
}

// A stretch of engine ticks with the same amplitudes and the same curve, so with the same fill
// in every bin: the prefix sums of the fills at the grid points, and how many ticks it lasted.
struct Stretch {
  uint32_t Ticks = 0;
  uint32_t FirstTick = 0;
};

struct Recording {
  std::vector<int32_t> Grid;
  std::vector<Stretch> Stretches;
  // One row for each stretch. The fill of bins Grid[a] to Grid[b] - 1 in stretch p is entry p *
  // Grid.size() + b minus entry p * Grid.size() + a, whatever the band's width.
  std::vector<int32_t> Prefix;  // Stretches.size() x Grid.size()
  uint32_t TotalTicks = 0;
  int32_t Duration = 0;                          // the hold, in the plug-in's milliseconds
  std::array<int32_t, LampCount> StartTimers{};  // per bit, as the load leaves them
  bool EffectLevel = false, EffectStreamy = false, EffectCMU = false;
};

// Runs the real plug-in and keeps, after each engine tick, what the colour-music step measured.
class ProbeSession : public PluginSession {
 public:
  ProbeSession(LinuxPluginHost& host, Recording& rec) : host_(host), rec_(rec) {}
  void Render(const StreamFrame& frame) override { host_.Render(frame); }
  uint64_t Now() const override { return host_.Now(); }
  // Each call counts as one tick whatever `ms` is, so the clock that drives the session has to
  // advance it tick by tick.
  void RunUntil(uint64_t ms) override {
    host_.RunUntil(ms);
    const EngineState& s = host_.State();
    // The fills follow from these two arrays, so while both stay the same the last row of sums
    // still holds and the stretch only grows longer.
    const bool same = !rec_.Stretches.empty() &&
                      std::memcmp(s.Amplitude.data(), amplitude_.data(), sizeof amplitude_) == 0 &&
                      std::memcmp(s.ThresholdCurve.data(), curve_.data(), sizeof curve_) == 0;
    if (same) {
      ++rec_.Stretches.back().Ticks;
    } else {
      amplitude_ = s.Amplitude;
      curve_ = s.ThresholdCurve;
      rec_.Stretches.push_back(Stretch{1, rec_.TotalTicks});
      int32_t sum = 0;
      std::size_t g = 0;
      // A grid point's sum is stored before its own bin is added, so it covers the bins below that
      // point. The loop after this one stores the total for the closing edge, which completes the
      // row.
      for (int32_t bin = 0; bin < Bins; ++bin) {
        while (g < rec_.Grid.size() && rec_.Grid[g] == bin) rec_.Prefix.push_back(sum), ++g;
        sum += BinFill(s, bin);
      }
      while (g < rec_.Grid.size()) rec_.Prefix.push_back(sum), ++g;
    }
    ++rec_.TotalTicks;
  }

 private:
  LinuxPluginHost& host_;
  Recording& rec_;
  BinArray amplitude_{};
  BinArray curve_{};
};

// Goes through the text form, so a run can change and use the copy while the caller's settings
// stay as they are.
std::unique_ptr<SettingsFile> CopyOf(const SettingsFile& settings, std::string* error) {
  return SettingsFile::FromText(settings.ToText(), "settings", error);
}

// Lit runs of one lamp: shares, onsets and dark gaps too short to read as off.
struct LampStats {
  uint64_t LitTicks = 0;
  int Onsets = 0;
  int ShortGaps = 0;
  uint64_t OnTicks = 0;  // sum of the lengths of lit runs
};

// Takes the runs of a lamp in order of time, joins neighbours of the same state and counts as it
// goes. With a short-gap limit of 40, lit 30, dark 10, lit 20 gives 50 lit ticks, two onsets and
// one short gap.
class RunTracker {
 public:
  RunTracker(uint32_t shortGapTicks, std::vector<uint64_t>* bits)
      : shortGap_(shortGapTicks), bits_(bits) {}
  void Add(bool lit, uint32_t ticks) {
    // ModelLamp passes empty runs when a hold ends or outlasts a stretch. Taken as real, an empty
    // dark run would split one lit run in two, and an empty lit run could count as an onset.
    if (ticks == 0) return;
    if (lit) {
      stats.LitTicks += ticks;
      stats.OnTicks += ticks;
      if (!lit_) {
        ++stats.Onsets;
        // The darkness before the first onset is no gap between pulses, hence `seenOn_`.
        if (seenOn_ && now_ - offStart_ < shortGap_) ++stats.ShortGaps;
        seenOn_ = true;
      }
      if (bits_ != nullptr) SetBits(now_, ticks);
    } else if (lit_ || now_ == 0) {
      // Set only where darkness begins; further dark runs leave it, so that the gap is measured
      // from its start.
      offStart_ = now_;
    }
    lit_ = lit;
    now_ += ticks;
  }
  LampStats stats;

 private:
  void SetBits(uint64_t from, uint32_t ticks) {
    // Samples lie at multiples of SampleTicks, and the start is rounded up to the next one: a run
    // of 25 ticks from tick 13 covers ticks 20 and 30 and sets bits 2 and 3.
    for (uint64_t t = (from + SampleTicks - 1) / SampleTicks * SampleTicks; t < from + ticks;
         t += SampleTicks) {
      const uint64_t i = t / SampleTicks;
      (*bits_)[i / 64] |= uint64_t{1} << (i % 64);
    }
  }
  uint32_t shortGap_;
  std::vector<uint64_t>* bits_;
  bool lit_ = false;
  bool seenOn_ = false;
  uint64_t now_ = 0;
  uint64_t offStart_ = 0;
};

// The colour-music step and the hold, as the engine runs them, for one band at one sensitivity
// over the recorded stretches. `minSens[p]` is the lowest sensitivity at which the band is active
// in stretch p (SensMax + 1: never).
LampStats ModelLamp(const Recording& rec, const std::vector<uint8_t>& minSens, int32_t sens,
                    int32_t startTimer, uint32_t shortGapTicks, std::vector<uint64_t>* bits) {
  RunTracker runs(shortGapTicks, bits);
  int32_t timer = startTimer;
  for (std::size_t p = 0; p < rec.Stretches.size(); ++p) {
    const uint32_t d = rec.Stretches[p].Ticks;
    // An active band reloads the timer on every tick, so at the end of the stretch the full hold
    // is still ahead.
    if (sens >= minSens[p]) {
      timer = rec.Duration;
      runs.Add(true, d);
    } else if (timer > 0) {
      // The timer loses 5 a tick, and the tick that brings it to 0 is already dark. From 12 it
      // goes to 7, 2 and 0: two lit ticks, and (12 + 4) / 5 - 1 is 2. A shorter stretch uses up
      // only its own part and leaves the rest of the timer to the next one.
      const int64_t held = std::min<int64_t>(d, (timer + 4) / 5 - 1);
      runs.Add(true, static_cast<uint32_t>(held));
      runs.Add(false, d - static_cast<uint32_t>(held));
      timer = static_cast<int32_t>(std::max<int64_t>(0, int64_t(timer) - 5 * int64_t(d)));
    } else {
      runs.Add(false, d);
    }
  }
  return runs.stats;
}

struct Candidate {
  int A = 0, B = 0;  // grid indices: bins Grid[A] .. Grid[B] - 1
  int32_t Sens = SensMax;
  double Cost = 0;
  double Share = 0;
  std::vector<uint64_t> Bits;
  uint64_t BitCount = 0;
};

// Inside the wanted range the cost runs from 0 in the middle to 0.3 at the ends; outside it starts
// at 4 and grows with the distance. For 20 to 40 %, a share of 0.30 costs 0 and one of 0.50 costs
// 6. Short gaps add less than 1, as the first onset never has one, so a band within the range
// beats one outside it.
struct Scoring {
  double Lo, Hi, Mid;
  double Cost(double share, const LampStats& st) const {
    double c = 0;
    if (share < Lo)
      c = 4 + 20 * (Lo - share);
    else if (share > Hi)
      c = 4 + 20 * (share - Hi);
    else
      c = 0.3 * std::abs(share - Mid) / std::max(1e-6, (Hi - Lo) / 2);
    if (st.Onsets > 0) c += double(st.ShortGaps) / st.Onsets;
    return c;
  }
};

// The correlation coefficient of two on/off series, from counts alone. With 100 samples, 50 and 40
// of them lit and 30 lit in both, it is (3000 - 2000) / sqrt(50 * 50 * 40 * 60), about 0.41.
double Correlation(const Candidate& x, const Candidate& y, uint64_t samples) {
  // A lamp that is never or always lit does not vary, and the division below would be by zero; it
  // counts as unlike everything.
  if (samples == 0 || x.BitCount == 0 || y.BitCount == 0 || x.BitCount == samples ||
      y.BitCount == samples)
    return 0;
  uint64_t both = 0;
  for (std::size_t w = 0; w < x.Bits.size(); ++w) both += std::popcount(x.Bits[w] & y.Bits[w]);
  const double n = double(samples), a = double(x.BitCount), b = double(y.BitCount);
  return (n * double(both) - a * b) / std::sqrt(a * (n - a) * b * (n - b));
}

double Correlation(const std::vector<uint64_t>& x, const std::vector<uint64_t>& y,
                   uint64_t samples) {
  Candidate cx, cy;
  cx.Bits = x;
  cy.Bits = y;
  for (uint64_t w : x) cx.BitCount += std::popcount(w);
  for (uint64_t w : y) cy.BitCount += std::popcount(w);
  return Correlation(cx, cy, samples);
}

template <typename F>
void ParallelFor(int count, int threads, F&& body) {
  if (threads <= 1 || count < 2) {
    for (int i = 0; i < count; ++i) body(i);
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Thread 1 of 4 takes 1, 5, 9 and so on. `body` runs for different indices at once, so it
      // must not write what another index uses.
      for (int i = t; i < count; i += threads) body(i);
    });
  for (std::thread& th : pool) th.join();
}

std::string Follows(double fromHz, double toHz, double pulsesPerSecond, double meanOn) {
  // The geometric mean suits the logarithmic grid: 100 to 400 Hz centres on 200 Hz, the bass. The
  // lower limit of 1 keeps a band that starts at 0 Hz from centring on 0.
  const double centre = std::sqrt(std::max(1.0, fromHz) * toHz);
  const char* part = centre < 120     ? "the kick and sub-bass"
                     : centre < 300   ? "the bass"
                     : centre < 800   ? "the low mids (snare body, low voices)"
                     : centre < 2500  ? "the mids (melody, voices)"
                     : centre < 6000  ? "the presence range (snare, attacks)"
                     : centre < 10000 ? "the treble (cymbals)"
                                      : "the air (hi-hats, cymbals)";
  char text[160];
  if (pulsesPerSecond <= 0)
    std::snprintf(text, sizeof text, "%s", part);
  else if (meanOn < 0.35)
    std::snprintf(text, sizeof text, "%s: beats, %.1f a second, %.2f s each", part, pulsesPerSecond,
                  meanOn);
  else
    std::snprintf(text, sizeof text, "%s: notes, %.1f a second, %.2f s long", part, pulsesPerSecond,
                  meanOn);
  return text;
}

}  // namespace

// When this returns false, `result` may already hold part of the outcome; it counts only on true.
bool TuneBands(const SettingsFile& settings, const std::vector<StreamFrame>& frames,
               const TuneOptions& options, TuneResult* result, std::string* error) {
  *result = TuneResult{};
  if (frames.empty()) {
    *error = "no audio to tune on";
    return false;
  }
  // hardware_concurrency may return 0 when the number is unknown; the clamp makes that one thread.
  const int threads = options.Threads > 0
                          ? options.Threads
                          : std::clamp(int(std::thread::hardware_concurrency()), 1, MaxThreads);

  // 1. The engine on the music with the settings as they are (graphics off: nothing is drawn,
  //    the lamps and the curve are the same).
  Recording rec;
  rec.Grid = EdgeGrid();
  {
    auto copy = CopyOf(settings, error);
    if (!copy) return false;
    NamedSettings named(*copy);
    if (!named.Set({"graphics=off"}, error)) return false;
    DiscardingPort port;
    LinuxPluginHost host(*copy, port);
    host.Init();
    if (!host.Running()) {
      *error = "the settings did not load";
      return false;
    }
    const EngineState& s = host.State();
    // Read after Init and before the clock runs, because the model needs the timers as they stand
    // at the first tick.
    rec.Duration = s.Duration;
    rec.StartTimers = s.LampTimers;
    rec.EffectLevel = s.EffectLevel;
    rec.EffectStreamy = s.EffectStreamy;
    rec.EffectCMU = s.EffectCMU;
    ProbeSession probe(host, rec);
    RunVirtualClock(probe, frames, options.FrameMs);
    host.SetPortOpen(false);
    host.Quit();
  }
  // Samples are taken at ticks 0, 10, 20 and so on, so both divisions round up: 101 ticks give 11
  // samples, which fit in one word.
  const uint64_t samples = (rec.TotalTicks + SampleTicks - 1) / SampleTicks;
  const std::size_t words = (samples + 63) / 64;
  const std::size_t gridSize = rec.Grid.size();
  // Dark gaps shorter than the hold (and than two frames, when the hold is shorter) flicker.
  const uint32_t holdTicks = static_cast<uint32_t>(std::max(0, (rec.Duration + 4) / 5 - 1));
  const uint32_t shortGap = std::max<uint32_t>(holdTicks, 2u * uint32_t(options.FrameMs));
  const Scoring scoring{options.LitMinPercent / 100.0, options.LitMaxPercent / 100.0,
                        (options.LitMinPercent + options.LitMaxPercent) / 200.0};
  // A candidate is not tied to a lamp yet, so this one start value serves them all.
  const int32_t startTimer = rec.StartTimers[0];

  // 2. Every band of the grid at its best sensitivity.
  std::vector<Candidate> cands;
  for (int a = 0; a + 1 < int(gridSize); ++a)
    for (int b = a + 1; b < int(gridSize); ++b) {
      Candidate c;
      c.A = a;
      c.B = b;
      cands.push_back(std::move(c));
    }
  // Each index writes only its own candidate, so the workers need no lock.
  ParallelFor(int(cands.size()), threads, [&](int i) {
    Candidate& c = cands[i];
    const int32_t n = rec.Grid[c.B] - rec.Grid[c.A];
    // The sum of fills that a band of n bins must reach at each sensitivity: FullScale * n at 1,
    // falling to about a SensMax-th of that at SensMax.
    std::array<int32_t, SensMax + 2> threshold{};
    for (int32_t s = 1; s <= SensMax; ++s)
      threshold[s] = ((SensMax - s + 1) * FullScale * n) / SensMax;
    std::vector<uint8_t> minSens(rec.Stretches.size());
    for (std::size_t p = 0; p < rec.Stretches.size(); ++p) {
      const int32_t sum = rec.Prefix[p * gridSize + c.B] - rec.Prefix[p * gridSize + c.A];
      int32_t s = 1;
      while (s <= SensMax && threshold[s] > sum) ++s;
      // Since the thresholds fall as the sensitivity rises, this one number tells for every
      // sensitivity whether the band is active in the stretch. Where even SensMax is not enough it
      // is SensMax + 1, which has to fit in the byte.
      minSens[p] = static_cast<uint8_t>(s);
    }
    c.Cost = std::numeric_limits<double>::infinity();
    for (int32_t s = 1; s <= SensMax; ++s) {
      const LampStats st = ModelLamp(rec, minSens, s, startTimer, shortGap, nullptr);
      const double share = double(st.LitTicks) / rec.TotalTicks;
      const double cost = scoring.Cost(share, st);
      // The small margin leaves ties, and differences of mere rounding, with the lower
      // sensitivity.
      if (cost < c.Cost - 1e-12) {
        c.Cost = cost;
        c.Sens = s;
        c.Share = share;
      }
    }
    // The samples are collected in a second pass, for the chosen sensitivity only; the search
    // above needs just the counts.
    c.Bits.assign(words, 0);
    ModelLamp(rec, minSens, c.Sens, startTimer, shortGap, &c.Bits);
    for (uint64_t w : c.Bits) c.BitCount += std::popcount(w);
  });

  // 3. Correlations of every ordered pair of bands that do not overlap.
  const int count = int(cands.size());
  std::vector<float> corr(std::size_t(count) * count, 0.0f);
  // The test below holds for only one order of a pair, so a single worker computes the pair and
  // writes both of its cells. Overlapping bands keep 0, which does no harm as they are never
  // chosen together. Negative values become 0 as well: lamps that move against each other earn no
  // bonus.
  ParallelFor(count, threads, [&](int i) {
    for (int j = 0; j < count; ++j)
      if (cands[i].B <= cands[j].A)
        corr[std::size_t(i) * count + j] = corr[std::size_t(j) * count + i] =
            float(std::max(0.0, Correlation(cands[i], cands[j], samples)));
  });
  auto pair = [&](int i, int j) { return double(corr[std::size_t(i) * count + j]); };

  // 4. Eight bands from the bass up: the best chain, each band's own cost plus its likeness to
  //    the band below it.
  const double inf = std::numeric_limits<double>::infinity();
  // best[k][i] is the lowest cost of k + 1 bands of which candidate i is the topmost, and
  // from[k][i] is the candidate below it in that chain. Infinity marks chains that cannot be
  // built.
  std::vector<std::vector<double>> best(LampCount, std::vector<double>(count, inf));
  std::vector<std::vector<int>> from(LampCount, std::vector<int>(count, -1));
  for (int i = 0; i < count; ++i) best[0][i] = cands[i].Cost;
  for (int k = 1; k < LampCount; ++k)
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < count; ++j) {
        // Candidate j must end where i begins or lower. B is an exclusive edge, so bands may
        // touch.
        if (cands[j].B > cands[i].A || best[k - 1][j] == inf) continue;
        const double v = best[k - 1][j] + cands[i].Cost + pair(j, i);
        if (v < best[k][i] - 1e-12) best[k][i] = v, from[k][i] = j;
      }
  int last = -1;
  for (int i = 0; i < count; ++i)
    if (best[LampCount - 1][i] < inf &&
        (last < 0 || best[LampCount - 1][i] < best[LampCount - 1][last] - 1e-12))
      last = i;
  // Eight bands that do not overlap need at least nine grid points.
  if (last < 0) {
    *error = "the band grid is too small for eight bands";
    return false;
  }
  std::array<int, LampCount> chosen{};
  // Follows the links back from the topmost band, which fills `chosen` in order from the bass up.
  for (int k = LampCount - 1; k >= 0; --k) {
    chosen[k] = last;
    last = from[k][last];
  }

  // 5. Refinement: one band at a time, against all the others, until nothing improves.
  auto lampCost = [&](int k, int i) {
    // Counts the likeness to all the other lamps, where the chain above looked only at the
    // neighbour below.
    double c = cands[i].Cost;
    for (int m = 0; m < LampCount; ++m)
      if (m != k) c += pair(i, chosen[m]);
    return c;
  };
  // A change is taken only when it lowers the total cost, so the rounds cannot go in circles; the
  // limit of 50 merely bounds the time.
  for (int round = 0; round < 50; ++round) {
    bool improved = false;
    for (int k = 0; k < LampCount; ++k) {
      // A replacement has to fit between the edges of its two neighbours as they are now, which
      // keeps the bands in order and free of overlap.
      const int lo = k == 0 ? 0 : cands[chosen[k - 1]].B;
      const int hi = k == LampCount - 1 ? int(gridSize) - 1 : cands[chosen[k + 1]].A;
      double current = lampCost(k, chosen[k]);
      for (int i = 0; i < count; ++i) {
        if (cands[i].A < lo || cands[i].B > hi || i == chosen[k]) continue;
        const double v = lampCost(k, i);
        if (v < current - 1e-9) current = v, chosen[k] = i, improved = true;
      }
    }
    if (!improved) break;
  }

  // 6. The settings of the result, and a run of the real engine with them.
  for (int k = 0; k < LampCount; ++k) {
    const Candidate& c = cands[chosen[k]];
    const std::string b = "band" + std::to_string(k + 1);
    result->Assignments.push_back(b + ".from=" + std::to_string(rec.Grid[c.A]));
    // The settings name the last bin itself, hence the exclusive edge less 1.
    result->Assignments.push_back(b + ".to=" + std::to_string(rec.Grid[c.B] - 1));
    result->Assignments.push_back(b + ".sensitivity=" + std::to_string(c.Sens));
    result->Assignments.push_back("lamp" + std::to_string(k + 1) +
                                  ".band=" + std::to_string(k + 1));
    TunedLamp& lamp = result->Lamps[k];
    lamp.From = rec.Grid[c.A];
    lamp.To = rec.Grid[c.B] - 1;
    lamp.Sensitivity = c.Sens;
    lamp.ModelShare = c.Share;
  }
  // Set even where the settings had the effect off; a note at the end then tells the user.
  result->Assignments.push_back("effect.colour-music=on");

  auto tuned = CopyOf(settings, error);
  if (!tuned) return false;
  {
    NamedSettings named(*tuned);
    std::vector<std::string> all = result->Assignments;
    // Added to the list for this run only, so it does not appear among the assignments handed
    // back.
    all.push_back("graphics=off");
    if (!named.Set(all, error)) return false;
  }
  DiscardingPort port;
  std::vector<uint8_t> bytes;
  {
    LinuxPluginHost host(*tuned, port);
    host.Init();
    LampByteRecorder run(host);
    RunVirtualClock(run, frames, options.FrameMs);
    host.SetPortOpen(false);
    host.Quit();
    bytes = std::move(run.Bytes);
  }
  std::array<std::vector<uint64_t>, LampCount> bits;
  result->AllInRange = true;
  for (int k = 0; k < LampCount; ++k) {
    // Lamp 1 is the top bit, 0x80, and lamp 8 is 0x01.
    const uint8_t bit = static_cast<uint8_t>(0x80u >> k);
    // The size comes from the first run, so this run must not last longer than that one did.
    bits[k].assign(words, 0);
    RunTracker runs(shortGap, &bits[k]);
    std::size_t t = 0;
    // Gathers equal neighbours into runs: for lamp 1 the bytes 80 80 00 80 are lit 2, dark 1, lit
    // 1.
    while (t < bytes.size()) {
      const bool lit = (bytes[t] & bit) != 0;
      std::size_t e = t;
      while (e < bytes.size() && ((bytes[e] & bit) != 0) == lit) ++e;
      runs.Add(lit, static_cast<uint32_t>(e - t));
      t = e;
    }
    TunedLamp& lamp = result->Lamps[k];
    // Each recorded byte counts as one millisecond.
    const double seconds = double(bytes.size()) / 1000.0;
    lamp.LitShare = bytes.empty() ? 0 : double(runs.stats.LitTicks) / double(bytes.size());
    lamp.ShortGaps = runs.stats.ShortGaps;
    lamp.PulsesPerSecond = seconds > 0 ? runs.stats.Onsets / seconds : 0;
    lamp.MeanOnSeconds =
        runs.stats.Onsets > 0 ? double(runs.stats.OnTicks) / runs.stats.Onsets / 1000.0 : 0;
    lamp.Follows =
        Follows(lamp.From * BinHz, (lamp.To + 1) * BinHz, lamp.PulsesPerSecond, lamp.MeanOnSeconds);
    // Judged by the engine's own run, not by the share that the model foretold.
    if (lamp.LitShare < scoring.Lo || lamp.LitShare > scoring.Hi) result->AllInRange = false;
  }
  for (int k = 0; k < LampCount; ++k) {
    TunedLamp& lamp = result->Lamps[k];
    // Starts at the lowest value a correlation can have. Negative values are kept here, unlike in
    // the search, so the report can show that even the most similar lamp moves the other way.
    lamp.MaxCorrelation = -1;
    for (int m = 0; m < LampCount; ++m) {
      if (m == k) continue;
      const double r = Correlation(bits[k], bits[m], samples);
      if (r > lamp.MaxCorrelation) lamp.MaxCorrelation = r, lamp.MostLike = m + 1;
    }
  }
  result->AudioSeconds = double(frames.size()) * options.FrameMs / 1000.0;
  if (rec.EffectLevel)
    result->Notes.push_back(
        "the Level effect is on and lights lamps of its own on top of the bands "
        "(effect.level=off leaves the lamps to the bands)");
  if (rec.EffectStreamy)
    result->Notes.push_back(
        "running fires are on and light lamps of their own on top of the bands "
        "(effect.running-fires=off leaves the lamps to the bands)");
  if (!rec.EffectCMU) result->Notes.push_back("colour music (effect.colour-music) is switched on");
  return true;
}

std::string FormatTuneReport(const TuneResult& result, const TuneOptions& options) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "%.1f s of music; every lamp lit %d-%d %% of the time%s\n",
                result.AudioSeconds, options.LitMinPercent, options.LitMaxPercent,
                result.AllInRange ? "" : " where the music allows");
  out += line;
  for (int k = 0; k < LampCount; ++k) {
    const TunedLamp& l = result.Lamps[k];
    // The upper frequency is where the next bin starts, so bins 3-5 read 115-230 Hz. The temporary
    // string with the gap count lives until the call ends, which is long enough for its c_str(). A
    // line too long for the buffer is cut, not overrun.
    std::snprintf(
        line, sizeof line,
        "lamp %d: band %d, %.0f-%.0f Hz (bins %d-%d), sensitivity %d, lit %.0f %%%s, "
        "follows %s; most like lamp %d (%.2f)%s\n",
        k + 1, k + 1, l.From * BinHz, (l.To + 1) * BinHz, l.From, l.To, l.Sensitivity,
        100.0 * l.LitShare,
        (l.LitShare * 100.0 < options.LitMinPercent || l.LitShare * 100.0 > options.LitMaxPercent)
            ? " (outside the range)"
            : "",
        l.Follows.c_str(), l.MostLike, l.MaxCorrelation,
        l.ShortGaps > 0 ? (", " + std::to_string(l.ShortGaps) +
                           (l.ShortGaps == 1 ? " short gap" : " short gaps"))
                              .c_str()
                        : "");
    out += line;
  }
  for (const std::string& n : result.Notes) out += "note: " + n + "\n";
  return out;
}

}  // namespace kivrel::host
