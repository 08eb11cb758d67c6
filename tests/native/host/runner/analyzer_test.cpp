// Audio files to spectrum rows: where a sine lands, in which channel, at what level, and when.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "analyze.h"
#include "resampler.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;

using kivrel_test::TempDir;

// Writes interleaved float samples as a 32-bit float WAV.
void WriteWav(const fs::path& path, int rate, int channels, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT leaves only this helper, not the test that called it; the caller would go on and fail
  // when it analyses the file.
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // sf_writef_float counts sample frames, one sample for each channel, so the vector's length is
  // divided by the channels.
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
}

// Gives interleaved samples. A negative onlyChannel puts the tone in every channel; otherwise the
// others keep the zeros they were filled with. Half a second at 44100 Hz in two channels is 22050
// sample frames, so 44100 floats.
std::vector<float> Sine(int rate, double seconds, double hz, double amplitude, int channels = 1,
                        int onlyChannel = -1) {
  const std::size_t n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> s(n * channels, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      if (onlyChannel < 0 || c == onlyChannel)
        s[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
  return s;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. After a failure the
// caller still gets whatever frames there are, so tests check the count before they index.
std::vector<StreamFrame> Analyze(const fs::path& path, int frameMs = DefaultFrameMs) {
  std::vector<StreamFrame> frames;
  std::string error;
  EXPECT_TRUE(AnalyzeToFrames(path.string(), frameMs, &frames, &error)) << error;
  return frames;
}

// A frame holds the two channels' rows one after the other, so channel 1 starts at SpectrumBins.
// Among equal maxima the first wins, which makes a silent row answer 0.
int PeakBin(const StreamFrame& frame, int channel) {
  const uint8_t* row = frame.data() + channel * SpectrumBins;
  return static_cast<int>(std::max_element(row, row + SpectrumBins) - row);
}

uint8_t MaxOf(const StreamFrame& frame, int channel) {
  const uint8_t* row = frame.data() + channel * SpectrumBins;
  return *std::max_element(row, row + SpectrumBins);
}

// Rounds to the nearest bin. BinHz is the same for every file rate, so 1000 Hz is expected in one
// and the same bin at 44100 and at 48000.
int ExpectedBin(double hz) { return static_cast<int>(std::lround(hz / BinHz)); }

struct SineCase {
  int Rate;
  double Hz;
};

class MonoSine : public ::testing::TestWithParam<SineCase> {};

TEST_P(MonoSine, PeaksAtItsBinInBothChannels) {
  const SineCase c = GetParam();
  TempDir dir;
  const fs::path wav = dir / "sine.wav";
  WriteWav(wav, c.Rate, 1, Sine(c.Rate, 1.0, c.Hz, 0.1));
  const std::vector<StreamFrame> frames = Analyze(wav);
  ASSERT_EQ(frames.size(), 50u);  // one frame per 20 ms whatever the file's rate
  // Looks near the start, in the middle and near the end, but clear of both edges of the
  // one-second tone.
  for (std::size_t k : {10u, 25u, 40u}) {
    const StreamFrame& f = frames[k];
    EXPECT_EQ(PeakBin(f, 0), ExpectedBin(c.Hz)) << "frame " << k;
    EXPECT_TRUE(std::equal(f.begin(), f.begin() + SpectrumBins, f.begin() + SpectrumBins))
        << "a mono file gives the same row in both channels";
    // A range and not one value: a tone between two bins shares its energy with both and reads
    // lower than one on a bin's centre.
    EXPECT_GT(MaxOf(f, 0), 60);
    EXPECT_LT(MaxOf(f, 0), 120);
    // Far from the tone the rows are quiet: the window keeps leakage down.
    const int far = (ExpectedBin(c.Hz) + SpectrumBins / 2) % SpectrumBins;
    // The bin lies half a spectrum from the tone, wrapped round by the modulo so that it stays
    // inside the first channel's row. The equality above extends the finding to the second row.
    EXPECT_LE(f[far], 1) << "bin " << far;
  }
}

// The 44100 rows bypass the resampler, 48000 and 96000 are converted down and 22050 up. A tone
// added here must stay below half its file's rate, as 3000 does below 11025.
INSTANTIATE_TEST_SUITE_P(Rates, MonoSine,
                         ::testing::Values(SineCase{44100, 440}, SineCase{44100, 1000},
                                           SineCase{44100, 15000}, SineCase{48000, 1000},
                                           SineCase{48000, 10000}, SineCase{22050, 3000},
                                           SineCase{96000, 5000}));

// Writes interleaved float samples in another container and codec.
void WriteEncoded(const fs::path& path, int format, int rate, int channels,
                  const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // sf_open gives null when the installed libsndfile cannot write this container and codec, so the
  // Opus and MP3 rows need a build that supports them.
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
}

// Lossy codecs change the samples, so only the peak's place and a minimum level are compared, not
// the bytes.
TEST(Formats, FlacOggOpusAndMp3DecodeToTheSameSpectrumPeak) {
  // The Opus row has its own rate because the codec does not take 44100 Hz; its audio therefore
  // passes through the resampler too.
  struct Row {
    const char* Name;
    int Format;
    int Rate;
  } rows[] = {{"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100},
              {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
              {"a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
              {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100}};
  TempDir dir;
  for (const Row& r : rows) {
    const fs::path file = dir / r.Name;
    WriteEncoded(file, r.Format, r.Rate, 2, Sine(r.Rate, 1.0, 1000, 0.1, 2));
    const std::vector<StreamFrame> frames = Analyze(file);
    // One second is 50 frames of 20 ms. One fewer is allowed, and up to three more, or 60 ms, for
    // what an encoder adds.
    ASSERT_GE(frames.size(), 49u) << r.Name;
    ASSERT_LE(frames.size(), 53u) << r.Name << ": encoder padding is a few frames at most";
    for (int channel : {0, 1}) {
      EXPECT_EQ(PeakBin(frames[25], channel), ExpectedBin(1000)) << r.Name;
      EXPECT_GT(MaxOf(frames[25], channel), 60) << r.Name;
    }
  }
}

TEST(StereoSine, ShowsOnlyInItsOwnChannel) {
  TempDir dir;
  for (int channel : {0, 1}) {
    const fs::path wav = dir / ("stereo" + std::to_string(channel) + ".wav");
    // Each channel has its own tone, so swapped channels would also show as a peak in the wrong
    // bin.
    const double hz = channel == 0 ? 1000 : 3000;
    WriteWav(wav, 44100, 2, Sine(44100, 0.5, hz, 0.2, 2, channel));
    const std::vector<StreamFrame> frames = Analyze(wav);
    ASSERT_EQ(frames.size(), 25u);
    const StreamFrame& f = frames[12];
    EXPECT_EQ(PeakBin(f, channel), ExpectedBin(hz));
    EXPECT_EQ(MaxOf(f, 1 - channel), 0) << "the silent channel stays 0";
  }
}

TEST(Silence, GivesZeroEverywhere) {
  TempDir dir;
  const fs::path wav = dir / "silence.wav";
  // The length is worked out in integers: 2 x 48000 x 3 / 10 = 28800 floats, or 14400 sample
  // frames, which is 0.3 s and so 15 frames of 20 ms.
  WriteWav(wav, 48000, 2, std::vector<float>(2 * 48000 * 3 / 10, 0.0f));
  const std::vector<StreamFrame> frames = Analyze(wav);
  ASSERT_EQ(frames.size(), 15u);
  for (const StreamFrame& f : frames)
    ASSERT_TRUE(std::all_of(f.begin(), f.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Scale, BinCentredSineAtTheReferenceReads255AndScalesLinearly) {
  TempDir dir;
  // A whole multiple of BinHz puts the tone on bin 26's centre, so no level is lost between bins
  // and the byte depends on the amplitude alone.
  const double hz = 26 * BinHz;
  // Half the reference should read near 127.5 and a tenth near 25.5, hence the narrow limits
  // around them. The full-scale row checks that the byte stays at 255 and does not wrap round.
  struct Row {
    double Amplitude;
    int Low, High;
  } rows[] = {{ReferenceAmplitude, 254, 255},
              {ReferenceAmplitude / 2, 126, 129},
              {ReferenceAmplitude / 10, 24, 27},
              {1.0, 255, 255}};
  for (const Row& r : rows) {
    const fs::path wav = dir / "level.wav";
    WriteWav(wav, 44100, 1, Sine(44100, 0.2, hz, r.Amplitude));
    const std::vector<StreamFrame> frames = Analyze(wav);
    ASSERT_GE(frames.size(), 5u);
    // Rows that may reach 255 skip the peak check: a neighbouring bin could be at 255 as well, and
    // PeakBin would then name the lower one.
    if (r.High < 255) {
      EXPECT_EQ(PeakBin(frames[4], 0), 26);
    }
    EXPECT_GE(frames[4][26], r.Low) << "amplitude " << r.Amplitude;
    EXPECT_LE(frames[4][26], r.High) << "amplitude " << r.Amplitude;
  }
}

TEST(Framing, FrameKCoversTheAudioUpToItsSliceEnd) {
  // A tone that starts exactly at 0.5 s (sample 22050 = 25 x 882) is first seen by frame 25.
  TempDir dir;
  std::vector<float> s = Sine(44100, 1.0, 2000, 0.2);
  // Silences the first half of a running tone. 2000 Hz makes exactly 1000 cycles in 0.5 s, so the
  // tone sets in at a zero crossing, without a click.
  std::fill(s.begin(), s.begin() + 22050, 0.0f);
  const fs::path wav = dir / "late.wav";
  WriteWav(wav, 44100, 1, s);
  const std::vector<StreamFrame> frames = Analyze(wav);
  ASSERT_EQ(frames.size(), 50u);
  // Frame k ends before sample (k + 1) x 882. Frame 24 therefore stops at sample 22049, the last
  // silent one, while frame 25 reaches 22931 and takes in the tone.
  EXPECT_EQ(MaxOf(frames[24], 0), 0);
  EXPECT_GT(MaxOf(frames[25], 0), 0);
}

TEST(Framing, CountFollowsFrameLengthAndAPartSliceGetsAFrame) {
  TempDir dir;
  // A started slice counts as a frame: 1.01 s is 50.5 slices of 20 ms and gives 51, and 1000 / 7 =
  // 142.9 gives 143. A file without samples is no error; it succeeds with no frames.
  struct Row {
    double Seconds;
    int FrameMs;
    std::size_t Frames;
  } rows[] = {{1.0, 20, 50}, {1.01, 20, 51}, {1.0, 10, 100}, {1.0, 7, 143}, {0.0, 20, 0}};
  for (const Row& r : rows) {
    const fs::path wav = dir / "n.wav";
    WriteWav(wav, 44100, 1, Sine(44100, r.Seconds, 500, 0.1));
    EXPECT_EQ(Analyze(wav, r.FrameMs).size(), r.Frames)
        << r.Seconds << " s at " << r.FrameMs << " ms";
  }
}

// ---- Time ranges over threads -------------------------------------------------------------

// A stereo signal that changes all the time (a sweep in one channel, a chord with a drifting
// level in the other), so any slip at a range boundary shows in the bytes.
std::vector<float> Music(int rate, double seconds) {
  const std::size_t n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> s(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    // The phase grows with 200t + 900t², so the pitch at time t is 200 + 1800t Hz. After 9.3 s,
    // the longest use here, it is 16940 Hz, still below half of 44100; a longer signal could pass
    // that limit and fold.
    s[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * (200 + 900 * t) * t));
    // The factor swings between 0.05 and 0.15, so the sum of the two tones stays within 0.3.
    s[2 * i + 1] =
        static_cast<float>((0.1 + 0.05 * std::sin(3 * t)) *
                           (std::sin(2 * M_PI * 440 * t) + std::sin(2 * M_PI * 660 * t)));
  }
  return s;
}

std::vector<StreamFrame> AnalyzeOn(const fs::path& path, int frameMs, unsigned threads) {
  std::vector<StreamFrame> frames;
  std::string error;
  EXPECT_TRUE(AnalyzeToFrames(path.string(), frameMs, &frames, &error, threads)) << error;
  return frames;
}

TEST(Ranges, EveryThreadCountGivesTheSameFrames) {
  TempDir dir;
  // The rates cover no conversion, conversion down and up, and 44056, whose ratio to 44100 is not
  // a simple one. Lengths and frame periods are mixed so that the signal's end falls at different
  // places in a slice.
  struct Row {
    int Rate;
    double Seconds;
    int FrameMs;
  } rows[] = {
      {44100, 9.3, 20}, {48000, 9.3, 20}, {22050, 5.1, 7}, {96000, 4.7, 20}, {44056, 4.4, 13}};
  for (const Row& r : rows) {
    const fs::path wav = dir / "music.wav";
    WriteWav(wav, r.Rate, 2, Music(r.Rate, r.Seconds));
    const std::vector<StreamFrame> one = AnalyzeOn(wav, r.FrameMs, 1);
    // Samples in the file, converted to 44.1 kHz, divided by the samples in a frame and rounded
    // up. For 5.1 s at 22050 Hz and 7 ms: 112455 becomes 224910, divided by 308.7 is 728.6, so
    // 729.
    const std::size_t expected = static_cast<std::size_t>(
        std::ceil(std::lround(r.Seconds * r.Rate) * 44100.0 / r.Rate / (r.FrameMs * 44.1)));
    // One frame of slack, because a rounding error just above a whole number makes ceil go one up:
    // 9.3 s at 44100 Hz is exactly 465 slices of 20 ms.
    EXPECT_NEAR(double(one.size()), double(expected), 1.0) << r.Rate;
    // The one-thread result is the reference. Sizes are compared first, since the loop indexes
    // both vectors by the same k.
    for (unsigned threads : {2u, 3u, 8u}) {
      const std::vector<StreamFrame> many = AnalyzeOn(wav, r.FrameMs, threads);
      ASSERT_EQ(many.size(), one.size()) << r.Rate << " Hz on " << threads << " threads";
      for (std::size_t k = 0; k < one.size(); ++k)
        ASSERT_EQ(many[k], one[k]) << r.Rate << " Hz on " << threads << " threads, frame " << k;
    }
  }
}

// At 44.1 kHz nothing is resampled: the ranges give exactly the frames of one framer fed the
// whole file, the boundaries (every two seconds) included.
TEST(Ranges, At44kTheyMatchOnePassOverTheWholeFile) {
  TempDir dir;
  const std::vector<float> music = Music(44100, 7.77);
  const fs::path wav = dir / "music.wav";
  WriteWav(wav, 44100, 2, music);
  // Two seconds hold exactly 100 frames of 20 ms but 285.7 frames of 7 ms, so the second period
  // puts the two-second boundaries inside a frame.
  for (int frameMs : {20, 7}) {
    SpectrumFramer framer(frameMs);
    std::vector<StreamFrame> whole;
    // Push takes sample frames, hence the halved size. Finish tells the framer that no more audio
    // comes: 7.77 s is 388.5 slices of 20 ms, and the last half slice must be counted too.
    framer.Push(music.data(), music.size() / 2, whole);
    framer.Finish(whole);
    const std::vector<StreamFrame> ranged = AnalyzeOn(wav, frameMs, 4);
    ASSERT_EQ(ranged.size(), whole.size()) << frameMs;
    for (std::size_t k = 0; k < whole.size(); ++k) ASSERT_EQ(ranged[k], whole[k]) << "frame " << k;
  }
}

// Resampled, a range starts its converter a little early: its frames agree with one pass over
// the whole file to within rounding.
TEST(Ranges, ResampledTheyAgreeWithOnePassToARounding) {
  TempDir dir;
  const std::vector<float> music = Music(48000, 6.5);
  const fs::path wav = dir / "music.wav";
  WriteWav(wav, 48000, 2, music);
  Resampler resampler(48000, 44100, 2);
  std::vector<float> at44;
  resampler.Process(music.data(), music.size() / 2, at44);
  // Process and Flush both append to at44. The flush brings out the end of the signal; without it
  // the single pass could come out shorter than the ranges.
  resampler.Flush(at44);
  SpectrumFramer framer(20);
  std::vector<StreamFrame> whole;
  framer.Push(at44.data(), at44.size() / 2, whole);
  framer.Finish(whole);
  const std::vector<StreamFrame> ranged = AnalyzeOn(wav, 20, 4);
  ASSERT_EQ(ranged.size(), whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k)
    for (std::size_t b = 0; b < FrameBytes; ++b)
      ASSERT_LE(std::abs(int(ranged[k][b]) - int(whole[k][b])), 1)
          << "frame " << k << " byte " << b;
}

TEST(AudioErrors, MissingAndNonAudioFilesAreRefusedByName) {
  TempDir dir;
  const fs::path text = dir / "notes.txt";
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the analysis opens it.
  std::ofstream(text) << "this is not audio\n";
  for (const fs::path& p : {dir / "missing.wav", text}) {
    // Fresh for each path, so the first file's message cannot satisfy the check for the second.
    std::vector<StreamFrame> frames;
    std::string error;
    EXPECT_FALSE(AnalyzeToFrames(p.string(), 20, &frames, &error));
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
  }
}

// ---- The resampler on its own ---------------------------------------------------------------

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  // Covers from up to but not including to; the range must not be empty, or the division is by
  // zero.
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(to - from));
}

// Feeds one converter block by block, so its state carries over from call to call, and gathers
// everything in one vector. The last block may be short; block must be above 0 or the loop would
// never advance.
std::vector<float> Resample(int in, int out, const std::vector<float>& mono, std::size_t block) {
  Resampler r(in, out, 1);
  std::vector<float> result;
  for (std::size_t i = 0; i < mono.size(); i += block)
    r.Process(mono.data() + i, std::min(block, mono.size() - i), result);
  r.Flush(result);
  return result;
}

TEST(Resampler, OutputLengthIsTheRateRatioWhateverTheBlockSize) {
  const std::vector<float> in(48000 + 17, 0.25f);
  // From single samples to a block larger than the whole input. The constant is checked 100
  // samples in from each end, because near the edges the filter also reaches beyond the signal.
  for (std::size_t block : {1u, 100u, 4096u, 100000u}) {
    const std::vector<float> out = Resample(48000, 44100, in, block);
    // 48017 samples x 44100 / 48000 = 44115.6, so 44116 are expected.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(std::lround((48000 + 17) * 44100.0 / 48000)));
    // A constant stays that constant away from the edges.
    for (std::size_t i = 100; i + 100 < out.size(); i += 997) ASSERT_NEAR(out[i], 0.25f, 1e-3) << i;
  }
}

TEST(Resampler, BlockSizeDoesNotChangeASingleSample) {
  const std::vector<float> in = Sine(48000, 2.0, 3000, 0.5);
  const std::vector<float> small = Resample(48000, 44100, in, 97);
  const std::vector<float> large = Resample(48000, 44100, in, in.size());
  ASSERT_EQ(small.size(), large.size());
  // Exact equality of floats: a sample's value may depend on its place in the stream but not on
  // where the blocks were cut.
  EXPECT_EQ(small, large);
}

TEST(Resampler, KeepsThePassbandAndStopsWhatWouldFold) {
  // A tone above 22050 Hz would come back at 44100 minus its pitch, 30000 as 14100 Hz, well within
  // hearing. Those rows therefore ask for almost no output, the others for a gain close to 1.
  struct Row {
    int InRate;
    double Hz;
    double MinGain, MaxGain;
  } rows[] = {
      {48000, 1000, 0.99, 1.01}, {48000, 19000, 0.97, 1.03},
      {48000, 23000, 0.0, 0.01},  // above 22.05 kHz: would fold to 21.1 kHz
      {96000, 30000, 0.0, 0.01}, {96000, 18000, 0.97, 1.03},
      {22050, 5000, 0.99, 1.01}, {44056, 3000, 0.99, 1.01},  // an odd rate: approximate phases
  };
  for (const Row& r : rows) {
    const std::vector<float> in = Sine(r.InRate, 1.0, r.Hz, 0.5);
    const std::vector<float> out = Resample(r.InRate, 44100, in, 4096);
    // Leaves out 2000 samples at both ends, where the filter starts and runs out. The two
    // stretches differ in duration, but a steady tone has the same RMS over either, so their ratio
    // is the gain.
    const double gain = Rms(out, 2000, out.size() - 2000) / Rms(in, 2000, in.size() - 2000);
    EXPECT_GE(gain, r.MinGain) << r.InRate << " Hz, tone " << r.Hz;
    EXPECT_LE(gain, r.MaxGain) << r.InRate << " Hz, tone " << r.Hz;
  }
}

}  // namespace
}  // namespace kivrel::host
