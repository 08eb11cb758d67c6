#pragma once
// Sample-rate conversion to the 44.1 kHz the spectrum rows are defined on: a windowed-sinc
// (Kaiser, beta 7.9: about 80 dB stop-band) polyphase filter with 48 zero crossings each side and
// its cutoff at 0.95 of the lower Nyquist frequency: to 44.1 kHz it keeps up to about 19.8 kHz
// flat and stops everything from 22.05 kHz on, so nothing folds into the rows. For the
// rational ratios of common rates (48000, 32000, 22050, 96000, ... to 44100) every output sample
// uses its exact phase; for odd rates the phase is taken to 1/4096 of a sample.
// Streaming: feed any block size, get the output so far; Flush drains the filter's tail.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivrel::host {

class Resampler {
 public:
  // Rates in Hz (> 0), channels >= 1, samples interleaved.
  Resampler(int inRate, int outRate, int channels);

  // Appends the output that `frames` more input frames make available to `out`.
  void Process(const float* in, std::size_t frames, std::vector<float>& out);
  // Ends the input (as if followed by silence) and appends the remaining output: the total
  // output is then round(inputFrames * outRate / inRate) frames.
  void Flush(std::vector<float>& out);

  bool Passthrough() const { return passthrough_; }

 private:
  void Produce(std::vector<float>& out, bool draining);

  int channels_;
  bool passthrough_;
  uint64_t up_ = 1, down_ = 1;  // output index n reads input position n * down_ / up_
  int halfTaps_ = 0;            // taps each side of the centre
  int phases_ = 1;
  std::vector<float> table_;   // phases_ x (2 * halfTaps_) coefficients
  std::vector<float> buffer_;  // input frames from bufferStart_ on, interleaved
  uint64_t bufferStart_ = 0;   // absolute input frame of buffer_[0]
  uint64_t inputFrames_ = 0;   // input frames received so far
  uint64_t nextOut_ = 0;       // absolute index of the next output frame
};

}  // namespace kivrel::host
