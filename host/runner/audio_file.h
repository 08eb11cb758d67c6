#pragma once
// Reading an audio file (anything libsndfile decodes: WAV, FLAC, Ogg Vorbis/Opus, MP3, ...) as
// stereo float at the 44.1 kHz of the spectrum rows. A mono file feeds both channels; of a file
// with more than two channels the first two (front left and right in the usual orders) are used.
// Other rates go through the Resampler.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resampler.h"

namespace kivrel::host {

// The sample rates a file may have: from telephone-grade recordings to the fastest studio rate.
inline constexpr int MinSourceRate = 1000;
inline constexpr int MaxSourceRate = 768000;

class AudioFileReader {
 public:
  // Null with `*error` set when the file is missing, not audio libsndfile can decode, or has a
  // sample rate outside MinSourceRate..MaxSourceRate.
  static std::unique_ptr<AudioFileReader> Open(const std::string& path, std::string* error);
  ~AudioFileReader();

  // Decodes up to `maxSourceFrames` frames of the file and appends the stereo 44.1 kHz result
  // to `out` (interleaved). Returns false at the end of the file (after appending the last of
  // the resampler's output) or on a read error (see Error()).
  bool Read(std::size_t maxSourceFrames, std::vector<float>& out);

  // Whether the file can be read from any point (its length known, positioning exact).
  bool Seekable() const { return seekable_; }
  // The length of the file at 44.1 kHz: round(SourceFrames x 44100 / SourceRate), the number
  // of samples a read from the start to the end gives.
  uint64_t OutputFrames() const;
  // Positions a Seekable reader so that the next Read delivers the 44.1 kHz stream from a
  // sample at or before `outputFrame`, far enough before it for the resampler to have settled
  // there; returns that sample's index in the whole stream (a multiple of the resampler's
  // period, so every later sample falls on the same instant as in a read from the start). The
  // samples from outputFrame on then agree with a read from the start up to rounding (exactly,
  // at 44.1 kHz). False with Error() set when the file cannot be positioned.
  bool SeekBefore(uint64_t outputFrame, uint64_t* firstFrame);

  int SourceRate() const { return rate_; }
  int SourceChannels() const { return channels_; }
  int64_t SourceFrames() const { return frames_; }
  double DurationSeconds() const { return rate_ > 0 ? double(frames_) / rate_ : 0.0; }
  const std::string& Error() const { return error_; }

 private:
  AudioFileReader() = default;
  void* file_ = nullptr;  // SNDFILE*
  int rate_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
  bool ended_ = false;
  bool seekable_ = false;
  std::string error_;
  std::string path_;
  std::vector<float> raw_, stereo_;
  std::unique_ptr<Resampler> resampler_;
};

}  // namespace kivrel::host
