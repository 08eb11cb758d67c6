// The spectrum stream file and `analyze` writing it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "analyze.h"
#include "spectrum_stream.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;

using kivrel_test::TempDir;

// A round trip through the writer and the reader, with a look at the raw bytes between them: a
// writer and a reader sharing the same wrong layout would still agree with each other, but not
// with the byte checked at a fixed offset.
TEST(SpectrumStream, FramesWrittenAreReadBackChannelZeroFirst) {
  TempDir dir;
  const fs::path file = dir / "a.spec";
  std::vector<StreamFrame> frames(3);
  // The pattern tells frames and channel halves apart: byte 576 of frame 1 is 7 + 576 = 583,
  // stored as 71, while its byte 0 is 7 and byte 576 of frame 0 is 64.
  for (std::size_t k = 0; k < frames.size(); ++k)
    for (int i = 0; i < FrameBytes; ++i) frames[k][i] = static_cast<uint8_t>(k * 7 + i);
  std::string error;
  {
    SpectrumStreamWriter w;
    ASSERT_TRUE(w.Open(file, &error)) << error;
    ASSERT_TRUE(w.Write(frames, &error)) << error;
    // Closed by hand before the file is measured and read, so that a failure while finishing it is
    // reported through `error`.
    ASSERT_TRUE(w.Close(&error)) << error;
  }
  // The sizes are literals, not FrameBytes, so a change of the constant alone fails here instead
  // of silently changing the format on disk.
  EXPECT_EQ(fs::file_size(file), 3u * 1152u);
  std::ifstream in(file, std::ios::binary);
  std::vector<char> raw(1152 * 3);
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  EXPECT_EQ(static_cast<uint8_t>(raw[1152 + 576]), frames[1][576])
      << "no header, frames back to back";

  std::vector<StreamFrame> back;
  ASSERT_TRUE(ReadSpectrumStream(file, &back, &error)) << error;
  EXPECT_EQ(back, frames);
}

// The sizes sit at and next to the multiples of 1152, so rounding up or down to whole frames would
// show. An empty file is a valid stream of no frames.
TEST(SpectrumStream, ASizeThatIsNotWholeFramesIsRefused) {
  TempDir dir;
  struct Row {
    std::size_t Bytes;
    bool Accepted;
    std::size_t Frames;
  } rows[] = {{0, true, 0},     {1, false, 0},    {1151, false, 0}, {1152, true, 1},
              {1153, false, 0}, {2303, false, 0}, {2304, true, 2}};
  for (const Row& r : rows) {
    const fs::path file = dir / ("s" + std::to_string(r.Bytes) + ".spec");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is read.
    std::ofstream(file, std::ios::binary) << std::string(r.Bytes, '\x11');
    // Five frames are there beforehand: a refusal must empty the vector, and a success must
    // replace its content, not append to it.
    std::vector<StreamFrame> frames(5);
    std::string error;
    EXPECT_EQ(ReadSpectrumStream(file, &frames, &error), r.Accepted) << r.Bytes;
    EXPECT_EQ(frames.size(), r.Frames) << r.Bytes;
    if (!r.Accepted) {
      EXPECT_NE(error.find(file.string()), std::string::npos) << error;
      EXPECT_NE(error.find(std::to_string(r.Bytes) + " bytes"), std::string::npos) << error;
      EXPECT_NE(error.find("1152"), std::string::npos) << error;
    }
  }
}

// Both refusals must name the path. On Linux a folder can be opened for reading and fails only at
// the read, so a successful open proves nothing.
TEST(SpectrumStream, MissingFileAndFolderAreRefused) {
  TempDir dir;
  std::vector<StreamFrame> frames;
  std::string error;
  EXPECT_FALSE(ReadSpectrumStream(dir / "none.spec", &frames, &error));
  EXPECT_NE(error.find("none.spec"), std::string::npos);
  fs::create_directory(dir / "folder");
  EXPECT_FALSE(ReadSpectrumStream(dir / "folder", &frames, &error));
  EXPECT_NE(error.find("folder"), std::string::npos);
}

TEST(Analyze, ABadInputLeavesNoOutputBehindAndAnExistingOneUntouched) {
  TempDir dir;
  const fs::path notAudio = dir / "text.wav";
  std::ofstream(notAudio) << "hello";
  const fs::path out = dir / "out.spec";
  AnalyzeSummary summary;
  std::string error;
  EXPECT_FALSE(AnalyzeFile(notAudio.string(), out, 20, &summary, &error));
  EXPECT_FALSE(fs::exists(out));

  // One whole frame stands in for an earlier result; an output opened too early would be cut to
  // zero bytes.
  std::ofstream(out, std::ios::binary) << std::string(1152, '\x22');
  EXPECT_FALSE(AnalyzeFile((dir / "missing.wav").string(), out, 20, &summary, &error));
  EXPECT_EQ(fs::file_size(out), 1152u) << "the input is checked before the output is opened";
}

TEST(Analyze, AnInterruptedRunLeavesAnExistingOutputAndNoTemporaryFile) {
  TempDir dir;
  const fs::path wav = dir / "tone.wav", out = dir / "out.spec";
  {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> s(48000, 0.25f);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    // Closing completes the WAV header, so it has to happen before AnalyzeFile opens the file.
    sf_close(f);
  }
  std::ofstream(out, std::ios::binary) << "an older stream";
  const std::atomic<bool> stop{true};  // Ctrl-C came before the first frames were written
  AnalyzeSummary summary;
  std::string error;
  EXPECT_FALSE(AnalyzeFile(wav.string(), out, 20, &summary, &error, nullptr, 0, &stop));
  EXPECT_NE(error.find("interrupted"), std::string::npos) << error;
  EXPECT_EQ(kivrel_test::ReadAll(out), "an older stream");
  // The tone and the old stream make two; a temporary file left beside the output would be the
  // third.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 2u) << "only the audio and the old stream";
}

}  // namespace
}  // namespace kivrel::host
