/*
 * Supplies stereo samples block by block, from a decoded file or a vector in memory, and turns a
 * whole source into spectrum frames. FramesOf pulls blocks through Read until it returns false and
 * pushes each into one SpectrumFramer. Finish comes last, after the final block.
 */
#include "audio_source.h"

#include <algorithm>

#include "spectrum_analyzer.h"

namespace kivrel::host {

std::unique_ptr<FileAudioSource> FileAudioSource::Open(const std::string& path,
                                                       std::string* error) {
  auto reader = AudioFileReader::Open(path, error);
  if (!reader) return nullptr;
  std::unique_ptr<FileAudioSource> s(new FileAudioSource());
  s->reader_ = std::move(reader);
  return s;
}

bool FileAudioSource::Read(std::size_t frames, std::vector<float>& out) {
  // The reader counts source frames; near enough for block sizes.
  return reader_->Read(frames, out);
}

bool MemoryAudioSource::Read(std::size_t frames, std::vector<float>& out) {
  const std::size_t total = samples_->size() / 2;
  const std::size_t n = std::min(frames, total - pos_);
  out.insert(out.end(), samples_->begin() + static_cast<std::ptrdiff_t>(2 * pos_),
             samples_->begin() + static_cast<std::ptrdiff_t>(2 * (pos_ + n)));
  // The end is reported with the last samples, not one call later: of 10 frames read 4 at a time,
  // the third call appends 2 and returns false.
  pos_ += n;
  return pos_ < total;
}

bool FramesOf(AudioSource& source, int frameMs, std::vector<StreamFrame>* frames,
              std::string* error) {
  frames->clear();
  SpectrumFramer framer(frameMs);
  std::vector<float> block;
  bool more = true;
  while (more) {
    block.clear();
    more = source.Read(16384, block);
    // A false Read may still have appended samples, so only a non-empty Error stops here;
    // otherwise the last block is pushed below.
    if (!more && !source.Error().empty()) {
      *error = source.Error();
      return false;
    }
    framer.Push(block.data(), block.size() / 2, *frames);
  }
  framer.Finish(*frames);
  return true;
}

}  // namespace kivrel::host
