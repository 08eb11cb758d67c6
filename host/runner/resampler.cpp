#include "resampler.h"

#include <soxr.h>

#include <algorithm>

namespace kivrel::host {

namespace {

// Output is taken from the converter in pieces of this many frames, so what a call allocates
// stays proportional to its input whatever the ratio.
constexpr std::size_t OutputPiece = 8192;

}  // namespace

Resampler::Resampler(int inRate, int outRate, int channels)
    : channels_(std::max(channels, 1)), inRate_(inRate), outRate_(outRate) {
  if (inRate == outRate || inRate <= 0 || outRate <= 0) return;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread: the analysis spreads whole time ranges over the cores itself.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t s = soxr_create(inRate, outRate, static_cast<unsigned>(channels_), &error, &io, &quality,
                         &runtime);
  if (error != nullptr) {
    soxr_delete(s);
    return;
  }
  soxr_ = s;
}

Resampler::~Resampler() {
  if (soxr_ != nullptr) soxr_delete(static_cast<soxr_t>(soxr_));
}

void Resampler::Restart() {
  inputFrames_ = outputFrames_ = 0;
  if (soxr_ != nullptr) soxr_clear(static_cast<soxr_t>(soxr_));
}

void Resampler::Drain(const float* in, std::size_t frames, std::vector<float>& out) {
  const auto ch = static_cast<std::size_t>(channels_);
  const uint64_t total = (inputFrames_ * static_cast<uint64_t>(outRate_) + inRate_ / 2) /
                         static_cast<uint64_t>(inRate_);
  while (true) {
    // At the end only what the input length calls for is kept; the converter's tail beyond it
    // is the filter ringing into the silence after the end.
    std::size_t room = OutputPiece;
    if (in == nullptr) {
      if (outputFrames_ >= total) return;
      room = static_cast<std::size_t>(std::min<uint64_t>(room, total - outputFrames_));
    }
    // Into a piece of our own and then appended: growing `out` by a whole piece first would
    // clear memory that the converter mostly leaves unused.
    piece_.resize(OutputPiece * ch);
    std::size_t used = 0, made = 0;
    soxr_process(static_cast<soxr_t>(soxr_), in, frames, &used, piece_.data(), room, &made);
    out.insert(out.end(), piece_.data(), piece_.data() + made * ch);
    outputFrames_ += made;
    if (in != nullptr) {
      in += used * ch;
      frames -= used;
      if (frames == 0 && made < room) return;
    } else if (made == 0) {
      // The converter has nothing more: the last frames the length calls for are silence.
      const std::size_t missing = static_cast<std::size_t>(total - outputFrames_);
      out.insert(out.end(), missing * ch, 0.0f);
      outputFrames_ = total;
      return;
    }
  }
}

void Resampler::Process(const float* in, std::size_t frames, std::vector<float>& out) {
  inputFrames_ += frames;
  if (soxr_ == nullptr) {
    out.insert(out.end(), in, in + frames * static_cast<std::size_t>(channels_));
    return;
  }
  if (frames > 0) Drain(in, frames, out);
}

void Resampler::Flush(std::vector<float>& out) {
  if (soxr_ == nullptr || inputFrames_ == 0) return;
  Drain(nullptr, 0, out);
}

}  // namespace kivrel::host
