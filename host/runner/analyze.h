#pragma once
// `kivrel analyze`: an audio file to its spectrum stream, as fast as decoding allows.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "spectrum_analyzer.h"

namespace kivrel::host {

struct AnalyzeSummary {
  uint64_t Frames = 0;
  double AudioSeconds = 0;  // of the source file
};

// How far an analysis has come: seconds of audio done, of the file's total.
using AnalyzeProgress = std::function<void(double doneSeconds, double totalSeconds)>;

// Decodes `audioPath` and writes its stream to `outPath` ("-" = standard output). The stream
// takes the output's place only when it is complete: on failure, or when `stop` turns true
// meanwhile, returns false with a message and a file at `outPath` stays as it was. An output
// that is the input itself (also through a link) is refused. `progress`, when given, hears
// after every time range written.
//
// The file is cut into time ranges of two seconds, whatever its length (so what the analysis
// holds in memory does not grow with the file); a fixed set of threads (`threads`, 0 = one per
// core, at most 8) decodes, resamples and frames one range at a time, each starting a little
// before its range so that its first window and the resampler are filled. So the frames are
// the same for every number of threads, and at 44.1 kHz the same as one pass over the whole file.
bool AnalyzeFile(const std::string& audioPath, const std::filesystem::path& outPath, int frameMs,
                 AnalyzeSummary* summary, std::string* error,
                 const AnalyzeProgress& progress = nullptr, unsigned threads = 0,
                 const std::atomic<bool>* stop = nullptr);

// The same into memory (for tests and the players).
bool AnalyzeToFrames(const std::string& audioPath, int frameMs, std::vector<StreamFrame>* frames,
                     std::string* error, unsigned threads = 0);

}  // namespace kivrel::host
