#include "analyze.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "audio_file.h"
#include "spectrum_stream.h"

namespace kivrel::host {

namespace {

constexpr std::size_t DecodeBlock = 16384;  // source frames per read
constexpr std::size_t BatchFrames = 512;    // frames analysed together, about 10 s of audio

// The FFTs of a batch of frames spread over the machine's cores; the windows are cut in order
// by the framer, so the frames come out in order whatever the threads do.
class BatchAnalyzer {
 public:
  BatchAnalyzer() {
    const unsigned cores = std::thread::hardware_concurrency();
    threads_ = std::clamp(cores == 0 ? 1u : cores, 1u, 8u);
    analyzers_.resize(threads_);
    for (auto& a : analyzers_) a = std::make_unique<SpectrumAnalyzer>();
    windows_.reserve(BatchFrames * 2 * FftSize);
  }
  void Add(const float* left, const float* right) {
    windows_.insert(windows_.end(), left, left + FftSize);
    windows_.insert(windows_.end(), right, right + FftSize);
  }
  std::size_t Pending() const { return windows_.size() / (2 * FftSize); }
  // Analyses every pending window into `frames` (appended) and forgets them.
  void Flush(std::vector<StreamFrame>& frames) {
    const std::size_t n = Pending();
    if (n == 0) return;
    const std::size_t first = frames.size();
    frames.resize(first + n);
    auto work = [&](unsigned t) {
      for (std::size_t k = t; k < n; k += threads_) {
        const float* w = windows_.data() + k * 2 * FftSize;
        analyzers_[t]->AnalyzeChannel(w, frames[first + k].data());
        analyzers_[t]->AnalyzeChannel(w + FftSize, frames[first + k].data() + SpectrumBins);
      }
    };
    if (threads_ == 1 || n < 16) {
      work(0);
      for (unsigned t = 1; t < threads_; ++t) work(t);
    } else {
      std::vector<std::thread> pool;
      for (unsigned t = 1; t < threads_; ++t) pool.emplace_back(work, t);
      work(0);
      for (auto& th : pool) th.join();
    }
    windows_.clear();
  }

 private:
  unsigned threads_ = 1;
  std::vector<std::unique_ptr<SpectrumAnalyzer>> analyzers_;
  std::vector<float> windows_;
};

// Runs the whole file through the framer, handing each batch of frames to `sink`.
template <typename Sink>
bool Run(const std::string& audioPath, int frameMs, AnalyzeSummary* summary, std::string* error,
         Sink sink) {
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(audioPath, error);
  if (!reader) return false;
  BatchAnalyzer batch;
  SpectrumFramer framer(frameMs, [&batch](const float* l, const float* r) { batch.Add(l, r); });
  std::vector<float> samples;
  std::vector<StreamFrame> frames, unused;
  bool more = true;
  while (more) {
    samples.clear();
    more = reader->Read(DecodeBlock, samples);
    if (!more && !reader->Error().empty()) {
      *error = reader->Error();
      return false;
    }
    framer.Push(samples.data(), samples.size() / 2, unused);
    if (!more) framer.Finish(unused);
    if (batch.Pending() >= BatchFrames || !more) {
      frames.clear();
      batch.Flush(frames);
      if (!sink(frames, double(framer.FramesMade()) * frameMs / 1000.0, reader->DurationSeconds()))
        return false;
    }
  }
  summary->Frames = framer.FramesMade();
  summary->AudioSeconds = reader->DurationSeconds();
  return true;
}

}  // namespace

bool AnalyzeFile(const std::string& audioPath, const std::filesystem::path& outPath, int frameMs,
                 AnalyzeSummary* summary, std::string* error, const AnalyzeProgress& progress) {
  // Check the input before creating the output, so a typo leaves no empty stream behind.
  {
    std::unique_ptr<AudioFileReader> probe = AudioFileReader::Open(audioPath, error);
    if (!probe) return false;
  }
  SpectrumStreamWriter writer;
  if (!writer.Open(outPath, error)) return false;
  bool ok = Run(audioPath, frameMs, summary, error,
                [&](const std::vector<StreamFrame>& frames, double done, double total) {
                  if (!writer.Write(frames, error)) return false;
                  if (progress) progress(std::min(done, total), total);
                  return true;
                });
  ok = writer.Close(error) && ok;
  if (!ok && outPath != "-") {
    std::error_code ignored;
    std::filesystem::remove(outPath, ignored);
  }
  return ok;
}

bool AnalyzeToFrames(const std::string& audioPath, int frameMs, std::vector<StreamFrame>* frames,
                     std::string* error) {
  frames->clear();
  AnalyzeSummary summary;
  return Run(audioPath, frameMs, &summary, error,
             [&](const std::vector<StreamFrame>& batch, double, double) {
               frames->insert(frames->end(), batch.begin(), batch.end());
               return true;
             });
}

}  // namespace kivrel::host
