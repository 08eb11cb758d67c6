#pragma once
// Audio to the two 576-byte spectrum rows a media player hands a visualization plug-in.
//
// Rows are defined on 44.1 kHz stereo: each channel's latest 1152 samples, Hann-windowed, go
// through a 1152-point real FFT; bin i (0..575) is the magnitude at i x 44100 / 1152 Hz
// (about i x 38.28 Hz), so the rows reach half of 44.1 kHz. Values are linear magnitude,
// scaled and clipped to 0..255: a sine of a quarter of full scale (-12 dBFS) centred on a bin
// gives 255 there and one of a tenth of full scale about 102, so ordinary music lights the
// lamps as it does with a player's spectrum, while loud bass clips as it does there. Silence
// gives 0 in every bin.
//
// Framing: one frame per `frameMs` of audio (20 ms by default, 50 frames a second). Frame k
// is taken over the 1152 samples that end at sample floor((k + 1) x frameMs x 44.1), the
// latest audio once the k-th slice has played; samples before the start count as silence,
// and a last slice that the audio only partly fills gets a frame padded with silence.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivrel::host {

inline constexpr int SpectrumRate = 44100;
inline constexpr int FftSize = 1152;
inline constexpr int SpectrumBins = 576;
inline constexpr int FrameBytes = 2 * SpectrumBins;  // channel 0's row, then channel 1's
inline constexpr double BinHz = double(SpectrumRate) / FftSize;  // 38.28 Hz
inline constexpr int DefaultFrameMs = 20;
// Peak amplitude (1.0 = full scale) of a bin-centred sine that reads 255.
inline constexpr double ReferenceAmplitude = 0.25;

using StreamFrame = std::array<uint8_t, FrameBytes>;

// One channel's row from a window of samples. Not thread-safe; one per thread.
class SpectrumAnalyzer {
 public:
  SpectrumAnalyzer();
  ~SpectrumAnalyzer();
  SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
  SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

  // `window` holds FftSize samples, oldest first; writes SpectrumBins bytes to `row`.
  void AnalyzeChannel(const float* window, uint8_t* row);

 private:
  struct Fft;
  std::unique_ptr<Fft> fft_;
  std::vector<float> hann_;
};

// Makes what every analyzer shares (done by the first analysis otherwise): a caller about to
// start several threads of analysis can do it meanwhile.
void PrepareSpectrumAnalysis();

// The end (exclusive, in 44.1 kHz samples) of frame k's slice: floor((k + 1) x frameMs x 44.1).
uint64_t FrameEndSample(int frameMs, uint64_t k);

// Cuts a stereo 44.1 kHz stream into frames. frameMs must be 1..1000 (the command line checks).
class SpectrumFramer {
 public:
  explicit SpectrumFramer(int frameMs = DefaultFrameMs);

  // Continues a stream at frame `firstFrame` instead of its start: the next sample pushed is
  // the first of that frame's slice, and `history` holds the `count` (at most FftSize) stereo
  // samples before it, interleaved; earlier ones count as silence. Frames then come out exactly
  // as they would from a framer that had been fed the whole stream.
  void Resume(uint64_t firstFrame, const float* history, std::size_t count);

  // Feeds interleaved stereo samples; appends every frame that is complete to `frames`.
  void Push(const float* stereo, std::size_t count, std::vector<StreamFrame>& frames);
  // The audio has ended: appends the frame of a slice it only partly filled, if any.
  void Finish(std::vector<StreamFrame>& frames);

  uint64_t FramesMade() const { return nextFrame_; }

 private:
  uint64_t FrameEnd(uint64_t k) const { return FrameEndSample(frameMs_, k); }
  void Emit(std::vector<StreamFrame>& frames);
  void Append(float left, float right);

  int frameMs_;
  SpectrumAnalyzer analyzer_;
  // The latest samples of each channel: a linear buffer of 2 x FftSize, refolded when full.
  std::vector<float> left_, right_;
  std::size_t fill_ = FftSize;  // starts with FftSize samples of silence
  uint64_t received_ = 0;
  uint64_t nextFrame_ = 0;
};

}  // namespace kivrel::host
