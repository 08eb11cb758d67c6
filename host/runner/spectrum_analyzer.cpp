#include "spectrum_analyzer.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivrel::host {

struct SpectrumAnalyzer::Fft {
  kiss_fftr_cfg Cfg = nullptr;
  std::vector<kiss_fft_cpx> Out;
  ~Fft() {
    if (Cfg != nullptr) kiss_fftr_free(Cfg);
  }
};

SpectrumAnalyzer::SpectrumAnalyzer()
    : fft_(std::make_unique<Fft>()), hann_(FftSize), windowed_(FftSize) {
  fft_->Cfg = kiss_fftr_alloc(FftSize, 0, nullptr, nullptr);
  fft_->Out.resize(FftSize / 2 + 1);
  // Periodic Hann: its sum is FftSize / 2, so a bin-centred sine of amplitude A has magnitude
  // A x FftSize / 4. The scale that makes ReferenceAmplitude read 255 is folded into the window.
  const double scale = 255.0 / (ReferenceAmplitude * FftSize / 4.0);
  for (int n = 0; n < FftSize; ++n)
    hann_[n] = static_cast<float>(scale * 0.5 * (1.0 - std::cos(2.0 * M_PI * n / FftSize)));
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::AnalyzeChannel(const float* window, uint8_t* row) {
  for (int n = 0; n < FftSize; ++n) windowed_[n] = window[n] * hann_[n];
  kiss_fftr(fft_->Cfg, windowed_.data(), fft_->Out.data());
  for (int i = 0; i < SpectrumBins; ++i) {
    const float re = fft_->Out[i].r, im = fft_->Out[i].i;
    const float magnitude = std::sqrt(re * re + im * im);
    // Anything below half a step is silence; NaN input (a broken decoder) reads as 0 too.
    row[i] = magnitude >= 254.5f ? 255
             : magnitude >= 0.5f ? static_cast<uint8_t>(magnitude + 0.5f)
                                 : 0;
  }
}

SpectrumFramer::SpectrumFramer(int frameMs, WindowSink sink)
    : frameMs_(std::clamp(frameMs, 1, 1000)),
      sink_(std::move(sink)),
      left_(2 * FftSize, 0.0f),
      right_(2 * FftSize, 0.0f) {}

uint64_t SpectrumFramer::FrameEnd(uint64_t k) const {
  return (k + 1) * static_cast<uint64_t>(frameMs_) * SpectrumRate / 1000;
}

void SpectrumFramer::Append(float left, float right) {
  if (fill_ == left_.size()) {
    std::memmove(left_.data(), left_.data() + FftSize, FftSize * sizeof(float));
    std::memmove(right_.data(), right_.data() + FftSize, FftSize * sizeof(float));
    fill_ = FftSize;
  }
  left_[fill_] = left;
  right_[fill_] = right;
  ++fill_;
}

void SpectrumFramer::Emit(std::vector<StreamFrame>& frames) {
  if (sink_) {
    sink_(left_.data() + fill_ - FftSize, right_.data() + fill_ - FftSize);
    ++nextFrame_;
    return;
  }
  StreamFrame& frame = frames.emplace_back();
  analyzer_.AnalyzeChannel(left_.data() + fill_ - FftSize, frame.data());
  analyzer_.AnalyzeChannel(right_.data() + fill_ - FftSize, frame.data() + SpectrumBins);
  ++nextFrame_;
}

void SpectrumFramer::Push(const float* stereo, std::size_t count,
                          std::vector<StreamFrame>& frames) {
  std::size_t n = 0;
  while (n < count) {
    const uint64_t end = FrameEnd(nextFrame_);
    // Copy straight up to the next frame's end or the buffer's end, whichever comes first.
    if (fill_ == left_.size()) {
      std::memmove(left_.data(), left_.data() + FftSize, FftSize * sizeof(float));
      std::memmove(right_.data(), right_.data() + FftSize, FftSize * sizeof(float));
      fill_ = FftSize;
    }
    const std::size_t room = left_.size() - fill_;
    const std::size_t toEnd = static_cast<std::size_t>(end - received_);
    const std::size_t take = std::min({count - n, room, toEnd});
    float* l = left_.data() + fill_;
    float* r = right_.data() + fill_;
    const float* in = stereo + 2 * n;
    for (std::size_t i = 0; i < take; ++i) {
      l[i] = in[2 * i];
      r[i] = in[2 * i + 1];
    }
    fill_ += take;
    received_ += take;
    n += take;
    if (received_ == end) Emit(frames);
  }
}

void SpectrumFramer::Finish(std::vector<StreamFrame>& frames) {
  // The slice of frame nextFrame_ started at FrameEnd(nextFrame_ - 1).
  const uint64_t sliceStart = nextFrame_ == 0 ? 0 : FrameEnd(nextFrame_ - 1);
  if (received_ <= sliceStart) return;
  const uint64_t end = FrameEnd(nextFrame_);
  while (received_ < end) {
    Append(0.0f, 0.0f);
    ++received_;
  }
  Emit(frames);
}

}  // namespace kivrel::host
