// `kivrel analyze` as a whole process on generated clips at 22.05, 44.1, 48, 88.2 and 96 kHz,
// 30 seconds and three minutes long: the speed in seconds of audio per second of work
// ("x_realtime"), against the goal of at least 1000 x real time for every clip, and the peak
// memory of the process (its largest resident size), which should stay the same for the long
// clip as for the short one. Beside them, the baseline of the same run: libsndfile alone decoding
// each three-minute clip. Each figure is the median of three runs. A table then splits each
// rate's time into what every second of audio adds and what a run costs whatever its length
// (the line of the two lengths, at 0 s), beside the start of the program alone
// (`kivrel --version`).
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_clip.h"
#include "resampler.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int Rates[] = {22050, 44100, 48000, 88200, 96000};
constexpr int Lengths[] = {30, 180};  // seconds
constexpr double GoalRealtime = 1000.0;
constexpr double FlatMemory = 1.25;  // the long clip's peak within this of the short one's

std::string ClipName(int rate, int seconds) {
  return "clip" + std::to_string(rate) + "_" + std::to_string(seconds) + "s.wav";
}

struct Clips {
  fs::path Dir;
  Clips() {
    std::string tmpl = (fs::temp_directory_path() / "kivrel-bench-XXXXXX").string();
    Dir = ::mkdtemp(tmpl.data());
    const std::vector<float> demo = kivrel::host::SynthesizeDemoClip();
    for (int seconds : Lengths) {
      std::vector<float> clip;
      const std::size_t want = static_cast<std::size_t>(seconds) * 44100 * 2;
      while (clip.size() < want) clip.insert(clip.end(), demo.begin(), demo.end());
      clip.resize(want);
      for (int rate : Rates) {
        std::vector<float> at;
        kivrel::host::Resampler to(44100, rate, 2);
        to.Process(clip.data(), clip.size() / 2, at);
        to.Flush(at);
        Write(Dir / ClipName(rate, seconds), rate, to.Passthrough() ? clip : at);
      }
    }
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
    // On the disk before any run: otherwise the kernel writes the clips out meanwhile, and a
    // run's own flush of its output waits behind them.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
};

// Starts the kivrel processes from a small process of its own, forked before the clips are
// made: a process started from the benchmark itself would report the benchmark's own peak
// memory (the kernel carries the parent's resident size over to a spawned child).
class Launcher {
 public:
  struct Result {
    int Status = -1;
    double Seconds = 0;
    double PeakKb = 0;
  };
  Launcher() {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      Serve(toChild[0], fromChild[1]);
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    out_ = toChild[1];
    in_ = fromChild[0];
  }
  ~Launcher() {
    if (pid_ <= 0) return;
    close(out_);  // the server ends at the end of its input
    close(in_);
    waitpid(pid_, nullptr, 0);
  }
  // Runs the program with the arguments (separated by NULs) to its end.
  Result Run(const std::string& args) {
    Result r;
    const uint32_t size = static_cast<uint32_t>(args.size());
    if (pid_ <= 0 || !WriteAll(out_, &size, sizeof size) || !WriteAll(out_, args.data(), size) ||
        !ReadAll(in_, &r, sizeof r))
      r.Status = -1;
    return r;
  }

 private:
  static bool WriteAll(int fd, const void* p, std::size_t n) {
    return write(fd, p, n) == static_cast<ssize_t>(n);
  }
  static bool ReadAll(int fd, void* p, std::size_t n) {
    auto* b = static_cast<char*>(p);
    while (n > 0) {
      const ssize_t got = read(fd, b, n);
      if (got <= 0) return false;
      b += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static void Serve(int in, int out) {
    uint32_t size = 0;
    while (ReadAll(in, &size, sizeof size)) {
      std::string args(size, '\0');
      if (!ReadAll(in, args.data(), size)) return;
      std::vector<char*> argv;
      for (std::size_t i = 0; i < args.size(); i += std::strlen(args.data() + i) + 1)
        argv.push_back(args.data() + i);
      argv.push_back(nullptr);
      Result r;
      const auto start = std::chrono::steady_clock::now();
      // The program's own lines would only repeat the table below.
      posix_spawn_file_actions_t quiet;
      posix_spawn_file_actions_init(&quiet);
      posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      pid_t pid = 0;
      const int started = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&quiet);
      if (started == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Seconds = took.count();
        r.PeakKb = static_cast<double>(usage.ru_maxrss);
      }
      if (!WriteAll(out, &r, sizeof r)) return;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};

Launcher& TheLauncher() {
  static Launcher launcher;
  return launcher;
}

Clips& TheClips() {
  static Clips clips;
  return clips;
}

void DecodeOnly(benchmark::State& state) {
  const fs::path wav = TheClips().Dir / ClipName(static_cast<int>(state.range(0)), Lengths[1]);
  std::vector<float> block(16384 * 2);
  for (auto _ : state) {
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    sf_count_t total = 0;
    while (sf_count_t n = sf_readf_float(f, block.data(), 16384)) total += n;
    sf_close(f);
    benchmark::DoNotOptimize(total);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(Lengths[1] * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One `kivrel analyze` process per iteration, timed from its start to its end.
void AnalyzeProcess(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  const int seconds = static_cast<int>(state.range(1));
  const std::string wav = (TheClips().Dir / ClipName(rate, seconds)).string();
  const std::string out = (TheClips().Dir / "out.spec").string();
  std::string args = KIVREL_PROGRAM;
  for (const std::string& a : {std::string("analyze"), wav, std::string("-o"), out})
    args += '\0' + a;
  double peakKb = 0;
  for (auto _ : state) {
    const Launcher::Result r = TheLauncher().Run(args);
    if (r.Status != 0) {
      state.SkipWithError("kivrel analyze failed");
      return;
    }
    state.SetIterationTime(r.Seconds);
    peakKb = std::max(peakKb, r.PeakKb);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peakKb / 1024.0;
}

// `kivrel --version`: what starting and ending the process costs by itself.
void ProgramStart(benchmark::State& state) {
  const std::string args = std::string(KIVREL_PROGRAM) + '\0' + "--version";
  for (auto _ : state) {
    const Launcher::Result r = TheLauncher().Run(args);
    if (r.Status != 0) {
      state.SkipWithError("kivrel --version failed");
      return;
    }
    state.SetIterationTime(r.Seconds);
  }
}

BENCHMARK(DecodeOnly)
    ->Name("BM_Decode_Baseline")
    ->ArgName("rate")
    ->Arg(22050)
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(88200)
    ->Arg(96000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ProgramStart)
    ->Name("BM_ProgramStart")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(AnalyzeProcess)
    ->Name("BM_AnalyzeProcess")
    ->ArgNames({"rate", "seconds"})
    ->ArgsProduct({{22050, 44100, 48000, 88200, 96000}, {30, 180}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Keeps each benchmark's median counters, then prints the table of goals.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string key =
          r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      for (const char* name : {"x_realtime", "peak_MB"}) {
        auto it = r.counters.find(name);
        if (it != r.counters.end()) figures_[key][name] = it->second.value;
      }
      if (r.run_type == Run::RT_Aggregate) figures_[key]["ms"] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nkivrel analyze, whole process, medians of 3 (goal >= %.0f x real time):\n",
                GoalRealtime);
    for (int rate : Rates) {
      const std::string r = std::to_string(rate);
      const double decode = figures_["BM_Decode_Baseline/rate:" + r]["x_realtime"];
      double peaks[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const std::string key =
            "BM_AnalyzeProcess/rate:" + r + "/seconds:" + std::to_string(Lengths[i]);
        if (figures_.count(key) == 0) continue;
        const double speed = figures_[key]["x_realtime"];
        peaks[i] = figures_[key]["peak_MB"];
        std::printf(
            "  %6d Hz, %3d s: %6.0f x real time, %6.3f s, peak %5.1f MB; decode alone "
            "%6.0f x = %4.1f x faster  (goal >= %.0f x: %s)\n",
            rate, Lengths[i], speed, Lengths[i] / speed, peaks[i], decode,
            speed > 0 ? decode / speed : 0.0, GoalRealtime,
            speed >= GoalRealtime ? "met" : "MISSED");
      }
      if (peaks[0] > 0 && peaks[1] > 0)
        std::printf("  %6d Hz: peak memory %d s / %d s = %.2f  (goal flat, <= %.2f: %s)\n", rate,
                    Lengths[1], Lengths[0], peaks[1] / peaks[0], FlatMemory,
                    peaks[1] <= FlatMemory * peaks[0] ? "met" : "MISSED");
    }
    std::printf(
        "\nHow the time grows (medians; per second from the two lengths, fixed = the "
        "line at 0 s):\n");
    std::printf("  %8s %8d s %8d s %18s %12s\n", "rate", Lengths[0], Lengths[1], "per audio second",
                "fixed");
    for (int rate : Rates) {
      const std::string r = std::to_string(rate);
      const std::string key = "BM_AnalyzeProcess/rate:" + r + "/seconds:";
      const std::string shortKey = key + std::to_string(Lengths[0]);
      const std::string longKey = key + std::to_string(Lengths[1]);
      if (figures_.count(shortKey) == 0 || figures_.count(longKey) == 0) continue;
      const double shortMs = figures_[shortKey]["ms"], longMs = figures_[longKey]["ms"];
      const double perSecond = (longMs - shortMs) / (Lengths[1] - Lengths[0]);
      std::printf("  %5d Hz %7.1f ms %7.1f ms %12.3f ms/s %9.1f ms\n", rate, shortMs, longMs,
                  perSecond, shortMs - Lengths[0] * perSecond);
    }
    if (figures_.count("BM_ProgramStart") != 0)
      std::printf("  the program's start and end alone (kivrel --version): %.1f ms\n",
                  figures_["BM_ProgramStart"]["ms"]);
  }

 private:
  std::map<std::string, std::map<std::string, double>> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheLauncher();  // while the benchmark is still small
  TheClips();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
