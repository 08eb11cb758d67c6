/*
 * Decodes a sound file through libsndfile into interleaved stereo floats at SpectrumRate, block by
 * block. Opening checks the path and header before a reader exists; each read then takes source
 * frames, maps them to two channels and passes them through the resampler into the caller's
 * vector. The file position, the resampler's history and the end flag belong together, so a seek
 * renews all three. After the end or a read error, reads return false until a successful seek.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <numeric>

#include "spectrum_analyzer.h"

namespace kivrel::host {

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path,
                                                       std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    *error = path + ": no such file";
    return nullptr;
  }
  if (std::filesystem::is_directory(path, ec)) {
    *error = path + ": is a folder, not an audio file";
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  // Without a handle, the reason for the failed open is only available through
  // sf_strerror(nullptr).
  if (f == nullptr) {
    *error = path + ": not an audio file this program can decode (" + sf_strerror(nullptr) + ")";
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(f);
    *error = path + ": the file reports no channels or no sample rate";
    return nullptr;
  }
  // A broken or hostile header can claim any rate; outside what recordings use, the resampler
  // would need tables out of all proportion to the file.
  if (info.samplerate < MinSourceRate || info.samplerate > MaxSourceRate) {
    sf_close(f);
    *error = path + ": a sample rate of " + std::to_string(info.samplerate) +
             " Hz is not one this program plays (" + std::to_string(MinSourceRate) + " to " +
             std::to_string(MaxSourceRate) + " Hz)";
    return nullptr;
  }
  std::unique_ptr<AudioFileReader> r(new AudioFileReader());
  // From here the reader owns the handle and its destructor closes it; the earlier exits had to
  // close it themselves.
  r->file_ = f;
  r->rate_ = info.samplerate;
  r->channels_ = info.channels;
  r->frames_ = info.frames;
  r->path_ = path;
  r->resampler_ = std::make_unique<Resampler>(info.samplerate, SpectrumRate, 2);
  // A length of zero or SF_COUNT_MAX cannot be cut into ranges, so such a file counts as not
  // seekable and is read in one pass.
  r->seekable_ = info.seekable != 0 && info.frames > 0 && info.frames < SF_COUNT_MAX;
  return r;
}

uint64_t AudioFileReader::OutputFrames() const {
  if (frames_ <= 0) return 0;
  const auto n = static_cast<uint64_t>(frames_);
  if (resampler_->Passthrough()) return n;
  const auto rate = static_cast<unsigned __int128>(rate_);
  // Rounds to the nearest frame: 1000 frames at 48000 Hz are 918.75, giving 919. The 128-bit
  // product cannot overflow.
  return static_cast<uint64_t>((static_cast<unsigned __int128>(n) * SpectrumRate + rate / 2) /
                               rate);
}

bool AudioFileReader::SeekBefore(uint64_t outputFrame, uint64_t* firstFrame) {
  // Source frames the resampler reads before its output counts as settled: its filter spans far
  // less than this at every rate.
  constexpr uint64_t SettleFrames = 1024;
  const auto rate = static_cast<uint64_t>(rate_);
  const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(frames_, 0));
  uint64_t source = 0, output = 0;
  if (resampler_->Passthrough()) {
    source = output = std::min(outputFrame, length);
  } else {
    // Source frame j falls on an output sample when j is a multiple of rate / gcd(rate, 44100).
    const uint64_t g = std::gcd(rate, static_cast<uint64_t>(SpectrumRate));
    const uint64_t inPeriod = rate / g, outPeriod = SpectrumRate / g;
    // At 48000 Hz the periods are 160 in and 147 out. For output frame 88200, j is 96000, less
    // 1024 is 94976, rounded down to source 94880, which is output frame 87171 exactly.
    uint64_t j = std::min(
        static_cast<uint64_t>(static_cast<unsigned __int128>(outputFrame) * rate / SpectrumRate),
        length);
    j = j > SettleFrames ? j - SettleFrames : 0;
    source = j / inPeriod * inPeriod;
    output = source / inPeriod * outPeriod;
  }
  if (sf_seek(static_cast<SNDFILE*>(file_), static_cast<sf_count_t>(source), SEEK_SET) < 0) {
    error_ = path_ + ": cannot be positioned (" + sf_strerror(static_cast<SNDFILE*>(file_)) + ")";
    return false;
  }
  // History from the old position would otherwise mix into the new output. A failed seek returns
  // before this.
  resampler_->Restart();
  ended_ = false;
  error_.clear();
  *firstFrame = output;
  return true;
}

AudioFileReader::~AudioFileReader() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

bool AudioFileReader::Read(std::size_t maxSourceFrames, std::vector<float>& out) {
  if (ended_) return false;
  // A request for zero frames would look like the end of the file.
  if (maxSourceFrames == 0) maxSourceFrames = 1;
  raw_.resize(maxSourceFrames * static_cast<std::size_t>(channels_));
  const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file_), raw_.data(),
                                        static_cast<sf_count_t>(maxSourceFrames));
  // Zero frames can mean the end or a failure; sf_error tells them apart.
  if (got < 0 || (got == 0 && sf_error(static_cast<SNDFILE*>(file_)) != SF_ERR_NO_ERROR)) {
    error_ = path_ + ": read error (" + sf_strerror(static_cast<SNDFILE*>(file_)) + ")";
    ended_ = true;
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(got);
  const float* stereo = raw_.data();  // a stereo file is already in the order the rest takes
  if (channels_ != 2) {
    stereo_.resize(2 * n);
    const std::size_t c = static_cast<std::size_t>(channels_);
    // With more than two channels, the first two are kept and the rest dropped.
    const std::size_t right = channels_ == 1 ? 0 : 1;  // a mono file feeds both channels
    for (std::size_t i = 0; i < n; ++i) {
      stereo_[2 * i] = raw_[i * c];
      stereo_[2 * i + 1] = raw_[i * c + right];
    }
    stereo = stereo_.data();
  }
  resampler_->Process(stereo, n, out);
  // The flush can still add samples, so the caller must use `out` even though this returns false;
  // an empty error text marks a normal end.
  if (n == 0) {
    resampler_->Flush(out);
    ended_ = true;
    return false;
  }
  return true;
}

}  // namespace kivrel::host
