#pragma once
// Sample-rate conversion to the 44.1 kHz the spectrum rows are defined on, by libsoxr at its
// high quality (linear phase, 20-bit precision: flat to about 0.91 of the lower Nyquist
// frequency and stopping everything from it on, so nothing folds into the rows). Streaming:
// feed any block size, get the output so far; Flush drains the filter's tail. The output does
// not depend on how the input is cut into blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivrel::host {

class Resampler {
 public:
  // Rates in Hz (> 0), channels >= 1, samples interleaved. Rates the converter refuses (or
  // equal ones) pass the samples through unchanged.
  Resampler(int inRate, int outRate, int channels);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Appends the output that `frames` more input frames make available to `out`.
  void Process(const float* in, std::size_t frames, std::vector<float>& out);
  // Ends the input (as if followed by silence) and appends the remaining output: the total
  // output is then round(inputFrames * outRate / inRate) frames.
  void Flush(std::vector<float>& out);
  // Forgets the signal so far: the next Process starts a new one, with the same rates.
  void Restart();

  bool Passthrough() const { return soxr_ == nullptr; }

 private:
  void Drain(const float* in, std::size_t frames, std::vector<float>& out);

  int channels_;
  int inRate_ = 0, outRate_ = 0;
  void* soxr_ = nullptr;       // soxr_t
  uint64_t inputFrames_ = 0;   // input frames received since the start
  uint64_t outputFrames_ = 0;  // output frames handed out since the start
  std::vector<float> piece_;   // the converter's output before it is appended
};

}  // namespace kivrel::host
