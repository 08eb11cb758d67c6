#include "spectrum_analyzer.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivrel::host {

namespace {

// One plan for every analyzer, made once: FFTW's planner is not thread-safe and costs far more
// than a transform, while running a plan on arrays of one's own is safe from any thread (the
// arrays aligned alike, as fftwf_malloc aligns them). FFTW_ESTIMATE picks the plan without
// timing trials, so every run and every thread computes exactly the same way.
fftwf_plan TheFftPlan() {
  static std::once_flag once;
  static fftwf_plan plan = nullptr;
  std::call_once(once, [] {
    float* in = fftwf_alloc_real(FftSize);
    fftwf_complex* out = fftwf_alloc_complex(FftSize / 2 + 1);
    plan = fftwf_plan_dft_r2c_1d(FftSize, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
  });
  return plan;
}

}  // namespace

struct SpectrumAnalyzer::Fft {
  float* In = fftwf_alloc_real(FftSize);
  fftwf_complex* Out = fftwf_alloc_complex(FftSize / 2 + 1);
  ~Fft() {
    fftwf_free(In);
    fftwf_free(Out);
  }
};

void PrepareSpectrumAnalysis() { TheFftPlan(); }

SpectrumAnalyzer::SpectrumAnalyzer() : fft_(std::make_unique<Fft>()), hann_(FftSize) {
  // Periodic Hann: its sum is FftSize / 2, so a bin-centred sine of amplitude A has magnitude
  // A x FftSize / 4. The scale that makes ReferenceAmplitude read 255 is folded into the window.
  const double scale = 255.0 / (ReferenceAmplitude * FftSize / 4.0);
  for (int n = 0; n < FftSize; ++n)
    hann_[n] = static_cast<float>(scale * 0.5 * (1.0 - std::cos(2.0 * M_PI * n / FftSize)));
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

namespace {

// The byte of a magnitude: anything below half a step is silence, NaN input (a broken decoder)
// reads as 0 too, and everything from 254.5 on is 255.
inline uint8_t MagnitudeByte(float magnitude) {
  return magnitude >= 254.5f ? 255 : magnitude >= 0.5f ? static_cast<uint8_t>(magnitude + 0.5f) : 0;
}

}  // namespace

void SpectrumAnalyzer::AnalyzeChannel(const float* window, uint8_t* row) {
  const float* hann = hann_.data();
  float* windowed = fft_->In;
  int n = 0;
#if defined(__SSE2__)
  for (; n + 4 <= FftSize; n += 4)
    _mm_storeu_ps(windowed + n, _mm_mul_ps(_mm_loadu_ps(window + n), _mm_loadu_ps(hann + n)));
#endif
  for (; n < FftSize; ++n) windowed[n] = window[n] * hann[n];
  fftwf_execute_dft_r2c(TheFftPlan(), windowed, fft_->Out);
  const fftwf_complex* out = fft_->Out;
  int i = 0;
#if defined(__SSE2__)
  const float* pairs = &out[0][0];
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 top = _mm_set1_ps(255.0f);
  for (; i + 8 <= SpectrumBins; i += 8) {
    __m128i bytes[2];
    for (int h = 0; h < 2; ++h) {
      const __m128 a = _mm_loadu_ps(pairs + 2 * (i + 4 * h));
      const __m128 b = _mm_loadu_ps(pairs + 2 * (i + 4 * h) + 4);
      const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 magnitude = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
      // The same steps as MagnitudeByte: the rounding add in floats, then truncation; the mask
      // takes out what lies below half a step and NaN.
      const __m128 audible = _mm_cmpge_ps(magnitude, half);
      const __m128 rounded = _mm_min_ps(_mm_add_ps(magnitude, half), top);
      bytes[h] = _mm_and_si128(_mm_cvttps_epi32(rounded), _mm_castps_si128(audible));
    }
    const __m128i words = _mm_packs_epi32(bytes[0], bytes[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < SpectrumBins; ++i) {
    const float re = out[i][0], im = out[i][1];
    row[i] = MagnitudeByte(std::sqrt(re * re + im * im));
  }
}

uint64_t FrameEndSample(int frameMs, uint64_t k) {
  return (k + 1) * static_cast<uint64_t>(frameMs) * SpectrumRate / 1000;
}

SpectrumFramer::SpectrumFramer(int frameMs)
    : frameMs_(std::clamp(frameMs, 1, 1000)), left_(2 * FftSize, 0.0f), right_(2 * FftSize, 0.0f) {}

void SpectrumFramer::Resume(uint64_t firstFrame, const float* history, std::size_t count) {
  count = std::min<std::size_t>(count, FftSize);
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  fill_ = FftSize;
  for (std::size_t i = 0; i < count; ++i) {
    left_[FftSize - count + i] = history[2 * i];
    right_[FftSize - count + i] = history[2 * i + 1];
  }
  nextFrame_ = firstFrame;
  received_ = firstFrame == 0 ? 0 : FrameEnd(firstFrame - 1);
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
