// `kivrel analyze` throughput on a generated three-minute clip, in seconds of audio per second of
// work ("x_realtime"), beside the baseline of libsndfile alone decoding the same file. Target:
// at least 500 x real time for the 44.1 kHz clip. The 48 kHz row adds the resampler.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analyze.h"
#include "demo_clip.h"
#include "resampler.h"

namespace {

namespace fs = std::filesystem;
constexpr double ClipSeconds = 180.0;

struct Clips {
  fs::path Dir;
  fs::path Wav44, Wav48;
  Clips() {
    std::string tmpl = (fs::temp_directory_path() / "kivrel-bench-XXXXXX").string();
    Dir = ::mkdtemp(tmpl.data());
    const std::vector<float> demo = kivrel::host::SynthesizeDemoClip();
    std::vector<float> clip;
    const std::size_t want = static_cast<std::size_t>(ClipSeconds * 44100) * 2;
    while (clip.size() < want) clip.insert(clip.end(), demo.begin(), demo.end());
    clip.resize(want);
    Wav44 = Dir / "clip44.wav";
    Write(Wav44, 44100, clip);
    std::vector<float> at48;
    kivrel::host::Resampler up(44100, 48000, 2);
    up.Process(clip.data(), clip.size() / 2, at48);
    up.Flush(at48);
    Wav48 = Dir / "clip48.wav";
    Write(Wav48, 48000, at48);
  }
  ~Clips() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  static void Write(const fs::path& p, int rate, const std::vector<float>& s) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
    sf_close(f);
  }
};

Clips& TheClips() {
  static Clips clips;
  return clips;
}

void SetRealtime(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(ClipSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void DecodeOnly(benchmark::State& state, const fs::path& wav) {
  std::vector<float> block(16384 * 2);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    sf_count_t total = 0;
    while (sf_count_t n = sf_readf_float(f, block.data(), 16384)) total += n;
    sf_close(f);
    benchmark::DoNotOptimize(total);
  }
  SetRealtime(state);
}

void Analyze(benchmark::State& state, const fs::path& wav) {
  const fs::path out = TheClips().Dir / "out.spec";
  for (auto _ : state) {
    kivrel::host::AnalyzeSummary summary;
    std::string error;
    if (!kivrel::host::AnalyzeFile(wav.string(), out, 20, &summary, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(summary.Frames);
  }
  SetRealtime(state);
}

void BM_Decode44k_Baseline(benchmark::State& s) { DecodeOnly(s, TheClips().Wav44); }
void BM_Analyze44k(benchmark::State& s) { Analyze(s, TheClips().Wav44); }
void BM_Decode48k_Baseline(benchmark::State& s) { DecodeOnly(s, TheClips().Wav48); }
void BM_Analyze48k(benchmark::State& s) { Analyze(s, TheClips().Wav48); }
BENCHMARK(BM_Decode44k_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Analyze44k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode48k_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Analyze48k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the summary line: analysis speed beside the decode baseline of the same run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // A single run, or the median of repetitions (when only aggregates are reported).
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("x_realtime");
      if (it != r.counters.end()) speeds_[r.run_name.str()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* rate : {"44k", "48k"}) {
      const double analyze = speeds_["BM_Analyze" + std::string(rate) + "/real_time"];
      const double decode = speeds_["BM_Decode" + std::string(rate) + "_Baseline/real_time"];
      if (analyze == 0 || decode == 0) continue;
      std::printf(
          "analyze %s: %.0f x real time (target >= 500 x for 44k); libsndfile decode alone: "
          "%.0f x real time (analysis costs %.0f %% on top of decoding)\n",
          rate, analyze, decode, 100.0 * (decode / analyze - 1.0));
    }
  }

 private:
  std::map<std::string, double> speeds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheClips();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
