/*
 * Turns an audio file into spectrum frames, written to a stream or gathered in memory. Both entry
 * points share one loop that decodes a block, pushes it through the framer and hands the batch to
 * a callback. A false from the callback ends the loop, and the summary is filled only when the
 * loop completes.
 */
#include "analyze.h"

#include <system_error>

#include "audio_file.h"
#include "spectrum_stream.h"

namespace kivrel::host {

namespace {

constexpr std::size_t DecodeBlock = 16384;  // source frames per read

// Runs the whole file through the framer, handing each batch of frames to `sink`.
template <typename Sink>
bool Run(const std::string& audioPath, int frameMs, AnalyzeSummary* summary, std::string* error, Sink sink) {
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(audioPath, error);
  if (!reader) return false;
  SpectrumFramer framer(frameMs);
  std::vector<float> samples;
  std::vector<StreamFrame> frames;
  bool more = true;
  while (more) {
    samples.clear();
    more = reader->Read(DecodeBlock, samples);
    // False from Read means the end or a failure, and only the error text tells them apart. At a
    // plain end, samples from this last read are still pushed below.
    if (!more && !reader->Error().empty()) {
      *error = reader->Error();
      return false;
    }
    frames.clear();
    // Two floats make one stereo frame, so 32768 floats count as 16384.
    framer.Push(samples.data(), samples.size() / 2, frames);
    if (!more) framer.Finish(frames);
    if (!sink(frames)) return false;
  }
  summary->Frames = framer.FramesMade();
  summary->AudioSeconds = reader->DurationSeconds();
  return true;
}

}  // namespace

bool AnalyzeFile(const std::string& audioPath, const std::filesystem::path& outPath, int frameMs,
                 AnalyzeSummary* summary, std::string* error) {
  // Check the input before creating the output, so a typo leaves no empty stream behind.
  {
    std::unique_ptr<AudioFileReader> probe = AudioFileReader::Open(audioPath, error);
    if (!probe) return false;
  }
  SpectrumStreamWriter writer;
  if (!writer.Open(outPath, error)) return false;
  bool ok = Run(audioPath, frameMs, summary, error,
                [&](const std::vector<StreamFrame>& frames) { return writer.Write(frames, error); });
  // Close stands first so that it runs even after a failed run.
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
  // A failure partway leaves the batches gathered so far in the vector.
  return Run(audioPath, frameMs, &summary, error, [&](const std::vector<StreamFrame>& batch) {
    frames->insert(frames->end(), batch.begin(), batch.end());
    return true;
  });
}

}  // namespace kivrel::host
