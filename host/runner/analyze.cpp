#include "analyze.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio_file.h"
#include "file_replacement.h"
#include "spectrum_stream.h"

namespace kivrel::host {

namespace {

constexpr std::size_t DecodeBlock = 16384;  // source frames per read
// Audio per time range, whatever the file's length: what a range holds (and so the memory) stays
// the same for every file, and a converter's restart at each range start (its filter designed
// again, about what a tenth of a second of audio costs) stays a small part of the work.
constexpr int RangeMs = 2000;
constexpr unsigned MaxThreads = 8;
constexpr uint64_t ToTheEnd = std::numeric_limits<uint64_t>::max();

// Frames first..end of the stream (end = ToTheEnd: as far as the audio goes).
struct Range {
  uint64_t First = 0;
  uint64_t End = ToTheEnd;
};

// The ranges of a file: fixed by its length and the frame length only (RangeMs each), so the
// frames are the same whatever the number of threads. A file that cannot be positioned is one
// range.
std::vector<Range> RangesOf(const AudioFileReader& reader, int frameMs) {
  if (!reader.Seekable()) return {Range{}};
  frameMs = std::clamp(frameMs, 1, 1000);
  const uint64_t samples = reader.OutputFrames();
  // The framer's count: every whole slice (frame k ends at floor((k + 1) x frameMs x 44.1) <=
  // samples), and one more that a partial slice fills.
  const uint64_t slice = static_cast<uint64_t>(frameMs) * SpectrumRate;
  uint64_t frames =
      static_cast<uint64_t>(((static_cast<unsigned __int128>(samples) + 1) * 1000 - 1) / slice);
  if (samples > (frames == 0 ? 0 : FrameEndSample(frameMs, frames - 1))) ++frames;
  const auto perRange = static_cast<uint64_t>(std::max(1, RangeMs / frameMs));
  std::vector<Range> ranges;
  for (uint64_t k = 0; k < frames; k += perRange) ranges.push_back(Range{k, k + perRange});
  if (ranges.empty()) ranges.push_back(Range{});
  ranges.back().End = ToTheEnd;  // the last reads to the end, whatever the header said
  return ranges;
}

// Decodes, resamples and frames one time range at a time, with a reader and a framer of its
// own, kept from range to range. A worker given no reader opens one on its first range, on its
// own thread.
class RangeWorker {
 public:
  RangeWorker(const std::string& path, std::unique_ptr<AudioFileReader> reader, int frameMs)
      : path_(path), reader_(std::move(reader)), frameMs_(frameMs), framer_(frameMs) {}

  // Replaces `frames` by the frames of `range`. False with `*error` set on a read error.
  bool Analyse(const Range& range, std::vector<StreamFrame>& frames, std::string* error) {
    frames.clear();
    if (!reader_ && !(reader_ = AudioFileReader::Open(path_, error))) return false;
    const uint64_t sliceStart = range.First == 0 ? 0 : FrameEndSample(frameMs_, range.First - 1);
    const uint64_t need = sliceStart > FftSize ? sliceStart - FftSize : 0;  // first sample used
    const uint64_t stop =
        range.End == ToTheEnd ? ToTheEnd : FrameEndSample(frameMs_, range.End - 1);
    uint64_t position = 0;  // stream index of samples_[0]
    if (reader_->Seekable() && !reader_->SeekBefore(need, &position)) {
      *error = reader_->Error();
      return false;
    }
    samples_.clear();
    bool resumed = false, more = true;
    while (more) {
      more = reader_->Read(DecodeBlock, samples_);
      if (!more && !reader_->Error().empty()) {
        *error = reader_->Error();
        return false;
      }
      uint64_t have = position + samples_.size() / 2;  // stream index after the last sample
      if (!resumed) {
        if (have < sliceStart && more) continue;  // still before the slice: keep the history
        const uint64_t start = std::min(sliceStart, have);
        const uint64_t from = std::min(std::max(need, position), start);
        framer_.Resume(range.First, samples_.data() + 2 * (from - position),
                       static_cast<std::size_t>(start - from));
        Drop(start - position, position);
        resumed = true;
      }
      const uint64_t take = std::min(have, stop) - position;
      framer_.Push(samples_.data(), static_cast<std::size_t>(take), frames);
      if (have >= stop) return true;
      Drop(take, position);
    }
    framer_.Finish(frames);
    return true;
  }

 private:
  void Drop(uint64_t count, uint64_t& position) {
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(2 * count));
    position += count;
  }

  std::string path_;
  std::unique_ptr<AudioFileReader> reader_;
  int frameMs_;
  SpectrumFramer framer_;
  std::vector<float> samples_;
};

// Runs the ranges on a fixed set of threads, started once, and hands each range's frames to
// `sink` in order. At most two ranges per thread are done or in progress ahead of the sink, so
// memory stays the same however long the file is. `first` is a reader of the file, already open
// (the first worker's).
template <typename Sink>
bool RunRanges(const std::string& audioPath, std::unique_ptr<AudioFileReader> first, int frameMs,
               unsigned threads, std::string* error, Sink sink) {
  const std::vector<Range> ranges = RangesOf(*first, frameMs);
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>({threads, MaxThreads, ranges.size()}));
  std::vector<std::unique_ptr<RangeWorker>> workers;
  workers.push_back(std::make_unique<RangeWorker>(audioPath, std::move(first), frameMs));
  for (unsigned t = 1; t < threads; ++t)
    workers.push_back(std::make_unique<RangeWorker>(audioPath, nullptr, frameMs));

  const std::size_t slots = 2 * static_cast<std::size_t>(threads);
  std::vector<std::vector<StreamFrame>> results(slots);
  std::vector<char> done(slots, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next range to start
  std::size_t written = 0;  // ranges the sink has taken
  bool failed = false;
  std::string failure;

  if (threads == 1) {
    for (const Range& range : ranges) {
      if (!workers[0]->Analyse(range, results[0], error)) return false;
      if (!sink(results[0])) return false;
    }
    return true;
  }

  auto work = [&](RangeWorker& worker) {
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
      changed.wait(lock, [&] { return failed || next >= ranges.size() || next < written + slots; });
      if (failed || next >= ranges.size()) return;
      const std::size_t r = next++;
      std::vector<StreamFrame>& out = results[r % slots];
      lock.unlock();
      std::string message;
      const bool ok = worker.Analyse(ranges[r], out, &message);
      lock.lock();
      if (!ok && !failed) {
        failed = true;
        failure = message;
      }
      done[r % slots] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, std::ref(*workers[t]));

  bool ok = true;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (written < ranges.size()) {
      const std::size_t slot = written % slots;
      changed.wait(lock, [&] { return failed || done[slot] != 0; });
      if (failed) break;
      lock.unlock();
      const bool taken = sink(results[slot]);
      lock.lock();
      if (!taken) {
        failed = true;
        break;
      }
      done[slot] = 0;
      ++written;
      changed.notify_all();
    }
    if (failed) {
      ok = false;
      if (!failure.empty()) *error = failure;
    }
    changed.notify_all();
  }
  for (auto& th : pool) th.join();
  return ok;
}

// Makes what the spectrum analysis shares on a thread of its own from the start, while the
// files are opened and the first blocks decoded; the first frame waits for it if need be.
class AnalysisPreparation {
 public:
  AnalysisPreparation() : thread_(PrepareSpectrumAnalysis) {}
  ~AnalysisPreparation() { thread_.join(); }
  AnalysisPreparation(const AnalysisPreparation&) = delete;
  AnalysisPreparation& operator=(const AnalysisPreparation&) = delete;

 private:
  std::thread thread_;
};

}  // namespace

bool AnalyzeFile(const std::string& audioPath, const std::filesystem::path& outPath, int frameMs,
                 AnalyzeSummary* summary, std::string* error, const AnalyzeProgress& progress,
                 unsigned threads, const std::atomic<bool>* stop) {
  const AnalysisPreparation preparation;
  // The input is checked before the output is touched, so a typo leaves no empty stream behind.
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(audioPath, error);
  if (!reader) return false;
  const double seconds = reader->DurationSeconds();
  if (outPath != "-" && SameFile(audioPath, outPath)) {
    *error = outPath.string() + ": is the input file itself; give the stream another name";
    return false;
  }
  SpectrumStreamWriter writer;
  if (!writer.Open(outPath, error)) return false;
  uint64_t frames = 0;
  const bool ok =
      RunRanges(audioPath, std::move(reader), frameMs, threads, error,
                [&](const std::vector<StreamFrame>& batch) {
                  if (stop != nullptr && stop->load()) {
                    *error = "interrupted";
                    return false;
                  }
                  frames += batch.size();
                  if (!writer.Write(batch, error)) return false;
                  if (progress)
                    progress(std::min(double(frames) * frameMs / 1000.0, seconds), seconds);
                  return true;
                });
  summary->Frames = frames;
  summary->AudioSeconds = seconds;
  if (!ok) {
    writer.Discard();
    return false;
  }
  return writer.Close(error);
}

bool AnalyzeToFrames(const std::string& audioPath, int frameMs, std::vector<StreamFrame>* frames,
                     std::string* error, unsigned threads) {
  frames->clear();
  const AnalysisPreparation preparation;
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(audioPath, error);
  if (!reader) return false;
  return RunRanges(audioPath, std::move(reader), frameMs, threads, error,
                   [&](const std::vector<StreamFrame>& batch) {
                     frames->insert(frames->end(), batch.begin(), batch.end());
                     return true;
                   });
}

}  // namespace kivrel::host
