#include "audio_file.h"

#include <sndfile.h>

#include <filesystem>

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
  if (f == nullptr) {
    *error = path + ": not an audio file this program can decode (" + sf_strerror(nullptr) + ")";
    return nullptr;
  }
  if (info.channels < 1 || info.samplerate < 1) {
    sf_close(f);
    *error = path + ": the file reports no channels or no sample rate";
    return nullptr;
  }
  std::unique_ptr<AudioFileReader> r(new AudioFileReader());
  r->file_ = f;
  r->rate_ = info.samplerate;
  r->channels_ = info.channels;
  r->frames_ = info.frames;
  r->path_ = path;
  r->resampler_ = std::make_unique<Resampler>(info.samplerate, SpectrumRate, 2);
  return r;
}

AudioFileReader::~AudioFileReader() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

bool AudioFileReader::Read(std::size_t maxSourceFrames, std::vector<float>& out) {
  if (ended_) return false;
  if (maxSourceFrames == 0) maxSourceFrames = 1;
  raw_.resize(maxSourceFrames * static_cast<std::size_t>(channels_));
  const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file_), raw_.data(),
                                        static_cast<sf_count_t>(maxSourceFrames));
  if (got < 0 || (got == 0 && sf_error(static_cast<SNDFILE*>(file_)) != SF_ERR_NO_ERROR)) {
    error_ = path_ + ": read error (" + sf_strerror(static_cast<SNDFILE*>(file_)) + ")";
    ended_ = true;
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(got);
  stereo_.resize(2 * n);
  if (channels_ == 1) {
    for (std::size_t i = 0; i < n; ++i) stereo_[2 * i] = stereo_[2 * i + 1] = raw_[i];
  } else {
    const std::size_t c = static_cast<std::size_t>(channels_);
    for (std::size_t i = 0; i < n; ++i) {
      stereo_[2 * i] = raw_[i * c];
      stereo_[2 * i + 1] = raw_[i * c + 1];
    }
  }
  resampler_->Process(stereo_.data(), n, out);
  if (n == 0) {
    resampler_->Flush(out);
    ended_ = true;
    return false;
  }
  return true;
}

}  // namespace kivrel::host
