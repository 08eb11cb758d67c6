// The band tuner on generated music whose parts are known: each part drives lamps of its own,
// every lamp is lit for a share within the range, the search's model is the engine itself, and
// the same input gives the same result however many threads search.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio_source.h"
#include "known_parts_music.h"
#include "plugin_host.h"
#include "presets.h"
#include "session.h"
#include "settings_names.h"
#include "tune.h"

namespace {

using namespace kivrel::host;
using kivrel_test::KnownPartsMusic;

// The phi coefficient, the correlation of two yes/no series: `a` and `b` count the trues of each,
// `ab` the places where both are true. For x = y = 1100, n is 4 and all three counts are 2, so it
// is (8 - 4) / sqrt(16) = 1. A series that never changes makes `d` zero and gives 0 instead of a
// division by zero. `y` must be at least as long as `x`.
double Phi(const std::vector<bool>& x, const std::vector<bool>& y) {
  double n = double(x.size()), a = 0, b = 0, ab = 0;
  for (std::size_t i = 0; i < x.size(); ++i) a += x[i], b += y[i], ab += x[i] && y[i];
  const double d = a * (n - a) * b * (n - b);
  return d > 0 ? (n * ab - a * b) / std::sqrt(d) : 0;
}

struct Tuned {
  TuneResult Result;
  std::vector<uint8_t> Bytes;  // the lamp byte after each tick of a run with the result
};

class TuneOnKnownParts : public ::testing::Test {
 protected:
  // The music and its frames are made once for the suite and only read by the tests.
  static void SetUpTestSuite() {
    music_ = new KnownPartsMusic(kivrel_test::MakeKnownPartsMusic(40.0));
    MemoryAudioSource source(&music_->Stereo);
    frames_ = new std::vector<StreamFrame>();
    std::string error;
    ASSERT_TRUE(FramesOf(source, DefaultFrameMs, frames_, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete music_;
    delete frames_;
  }

  // Each call loads the preset anew, because Tune writes its result into the settings and a later
  // search must not start from it.
  static std::unique_ptr<SettingsFile> Starter() {
    std::string error;
    auto reg = LoadPreset(StarterPreset, &error);
    EXPECT_TRUE(reg) << error;
    return reg;
  }

  // Searches the bands, stores them in the same settings, then plays the same frames through a
  // real plug-in host built on those settings. The bytes therefore come from the engine and not
  // from the search's model, and the tests can hold one against the other.
  static Tuned Tune(const TuneOptions& options) {
    Tuned t;
    std::string error;
    auto reg = Starter();
    EXPECT_TRUE(TuneBands(*reg, *frames_, options, &t.Result, &error)) << error;
    NamedSettings named(*reg);
    EXPECT_TRUE(named.Set(t.Result.Assignments, &error)) << error;
    DiscardingPort port;
    LinuxPluginHost host(*reg, port);
    host.Init();
    LampByteRecorder rec(host);
    RunVirtualClock(rec, *frames_, options.FrameMs);
    host.SetPortOpen(false);
    host.Quit();
    t.Bytes = std::move(rec.Bytes);
    return t;
  }

  static KnownPartsMusic* music_;
  static std::vector<StreamFrame>* frames_;
};

KnownPartsMusic* TuneOnKnownParts::music_ = nullptr;
std::vector<StreamFrame>* TuneOnKnownParts::frames_ = nullptr;

TEST_F(TuneOnKnownParts, EachPartDrivesLampsOfItsOwnAndTheSharesLieInTheRange) {
  TuneOptions options;
  const Tuned t = Tune(options);
  // One byte for each millisecond of the frames, which is what lets an index into Bytes serve as a
  // time below.
  ASSERT_EQ(t.Bytes.size(), frames_->size() * DefaultFrameMs);

  // Every 10 ms: which parts sound, which lamps are lit.
  const std::size_t samples = t.Bytes.size() / 10;
  std::array<std::vector<bool>, 8> lamps;
  std::vector<std::vector<bool>> parts(music_->Names.size());
  for (std::size_t i = 0; i < samples; ++i) {
    // Lamp 1 is the top bit: k = 0 tests 0x80 and k = 7 tests 0x01.
    for (int k = 0; k < 8; ++k) lamps[k].push_back((t.Bytes[i * 10] & (0x80 >> k)) != 0);
    for (std::size_t p = 0; p < parts.size(); ++p)
      parts[p].push_back(music_->Sounds(int(p), (i * 10) / 1000.0));
  }
  std::string table;
  std::vector<int> lampsOf(parts.size(), 0);
  for (int k = 0; k < 8; ++k) {
    int bestPart = -1;
    // Both start at -1, the lowest value Phi can give. A part that ties with the best goes into
    // `second`, so the gap becomes 0 and the lamp counts for neither.
    double best = -1, second = -1;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const double r = Phi(lamps[k], parts[p]);
      table += " " + std::to_string(r).substr(0, 5);
      if (r > best)
        second = best, best = r, bestPart = int(p);
      else if (r > second)
        second = r;
    }
    table += "  lamp " + std::to_string(k + 1) + " " + t.Result.Lamps[k].Follows + "\n";
    const TunedLamp& lamp = t.Result.Lamps[k];
    double lit = 0;
    // The share is counted over every byte, not the 10 ms samples, since it must match LitShare to
    // within rounding.
    for (uint8_t b : t.Bytes) lit += (b & (0x80 >> k)) != 0;
    lit /= double(t.Bytes.size());
    EXPECT_NEAR(lamp.LitShare, lit, 1e-12) << "lamp " << k + 1 << ": the figure of a real run";
    EXPECT_GE(lit, 0.20) << "lamp " << k + 1;
    EXPECT_LE(lit, 0.50) << "lamp " << k + 1;
    // A lamp follows one part clearly, not a blend of two.
    if (best >= 0.5 && best - second >= 0.3) ++lampsOf[bestPart];
  }
  // Several lamps may follow the same part, and a lamp may follow none clearly; the test fails
  // only when a part is left without a lamp.
  for (std::size_t p = 0; p < parts.size(); ++p)
    EXPECT_GE(lampsOf[p], 1) << music_->Names[p] << " drives no lamp of its own:\n" << table;
}

// One thread and four must agree both in the assignments and in every lamp byte, so the result may
// not depend on which thread finishes first.
TEST_F(TuneOnKnownParts, TheSearchModelIsTheEngineAndTheResultIsTheSameEveryTime) {
  TuneOptions one;
  one.Threads = 1;
  TuneOptions four;
  four.Threads = 4;
  const Tuned a = Tune(one);
  const Tuned b = Tune(four);
  EXPECT_EQ(a.Result.Assignments, b.Result.Assignments);
  EXPECT_EQ(a.Bytes, b.Bytes);
  for (int k = 0; k < 8; ++k) {
    // The starter preset has only colour music on: what the search predicted is what ran.
    EXPECT_DOUBLE_EQ(a.Result.Lamps[k].ModelShare, a.Result.Lamps[k].LitShare) << k + 1;
    EXPECT_GE(a.Result.Lamps[k].Sensitivity, 1);
    EXPECT_LE(a.Result.Lamps[k].Sensitivity, 30);
    if (k > 0) {
      // Strictly greater: neighbouring bands may not even share their edge.
      EXPECT_GT(a.Result.Lamps[k].From, a.Result.Lamps[k - 1].To) << "ordered, apart";
    }
  }
}

// The options are in percent and the shares are fractions, so 10 and 25 become 0.10 and 0.25.
// AllInRange has to agree with the shares checked one by one.
TEST_F(TuneOnKnownParts, ANarrowerRangeIsMetToo) {
  TuneOptions options;
  options.LitMinPercent = 10;
  options.LitMaxPercent = 25;
  const Tuned t = Tune(options);
  for (int k = 0; k < 8; ++k) {
    EXPECT_GE(t.Result.Lamps[k].LitShare, 0.10) << k + 1;
    EXPECT_LE(t.Result.Lamps[k].LitShare, 0.25) << k + 1;
  }
  EXPECT_TRUE(t.Result.AllInRange);
}

// Stands outside the fixture because it needs no music: an empty list of frames must end in an
// error before any result is used.
TEST(Tune, NoAudioIsAnError) {
  std::string error;
  auto reg = LoadPreset(StarterPreset, &error);
  ASSERT_TRUE(reg) << error;
  TuneResult result;
  EXPECT_FALSE(TuneBands(*reg, {}, TuneOptions{}, &result, &error));
  EXPECT_NE(error.find("no audio"), std::string::npos) << error;
}

}  // namespace
