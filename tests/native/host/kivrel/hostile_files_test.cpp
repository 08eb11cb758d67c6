// `kivrel` given the files a careless user or an attacker gives it: the output named as the
// input, audio headers with absurd sample rates, a bytes output onto the settings file, a
// settings path that names no settings file. Each run is refused with a message and the exit
// status of a failure, and the user's files stay byte for byte as they were.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivrel.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using kivrel_test::ReadAll;
using kivrel_test::Result;
using kivrel_test::RunKivrel;
using kivrel_test::TempDir;
using kivrel_test::WriteAll;

void WriteTone(const fs::path& path, double seconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  std::vector<float> s(static_cast<std::size_t>(seconds * 44100) * 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 200.0 * double(i / 2) / 44100));
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
  sf_close(f);
}

// A 16-bit mono PCM WAV of `samples` samples whose header claims `rate`, as a broken or
// crafted file may.
std::string WavClaimingRate(uint32_t rate, uint32_t samples) {
  std::string w;
  auto u32 = [&](uint32_t v) {
    for (int b = 0; b < 4; ++b) w += static_cast<char>(v >> (8 * b));
  };
  auto u16 = [&](uint16_t v) {
    w += static_cast<char>(v & 0xFF);
    w += static_cast<char>(v >> 8);
  };
  w += "RIFF";
  u32(36 + 2 * samples);
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  w += "data";
  u32(2 * samples);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i * 997) & 0x7FFF));
  return w;
}

TEST(HostileFiles, AnAnalyzeOutputThatIsTheInputIsRefusedAndTheAudioKept) {
  TempDir dir;
  const fs::path wav = dir / "song.wav", link = dir / "link.spec";
  WriteTone(wav, 0.3);
  const std::string audio = ReadAll(wav);
  fs::create_symlink("song.wav", link);
  fs::create_hard_link(wav, dir / "hard.spec");
  for (const fs::path& out : {wav, link, dir / "hard.spec", dir / "." / "song.wav"}) {
    Result r = RunKivrel({"analyze", wav.string(), "-o", out.string()}, dir);
    EXPECT_EQ(r.ExitCode, 1) << out;
    EXPECT_NE(r.Err.find("is the input file"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadAll(wav), audio) << out;
  }
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(HostileFiles, AnalyzeReplacesAnExistingOutputOnlyWithTheCompleteStream) {
  TempDir dir;
  const fs::path wav = dir / "song.wav", out = dir / "out.spec", target = dir / "real.spec";
  WriteTone(wav, 0.5);
  WriteAll(target, "an older stream");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.spec", out);
  Result r = RunKivrel({"analyze", wav.string(), "-o", out.string()}, dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_TRUE(fs::is_symlink(out)) << "written through the link";
  EXPECT_EQ(fs::file_size(target), 25u * 1152u);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // A stream that cannot be completed (here: no room beside a read-only target) leaves it.
  fs::permissions(target, fs::perms::owner_read);
  const std::string before = ReadAll(target);
  r = RunKivrel({"analyze", wav.string(), "-o", target.string()}, dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("read-only"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadAll(target), before);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.Path())) entries += e.path() != "" ? 1 : 0;
  EXPECT_EQ(entries, 5u) << "song.wav, out.spec, real.spec, stdout, stderr: no temporary file";
}

TEST(HostileFiles, AbsurdSampleRatesAreRefusedByEveryCommandThatOpensAudio) {
  TempDir dir;
  WriteAll(dir / "s.reg", "REGEDIT4\r\n\r\n");
  for (uint32_t rate : {1u, 999u, 768001u, 100000000u, 2000000000u}) {
    const fs::path wav = dir / ("rate" + std::to_string(rate) + ".wav");
    WriteAll(wav, WavClaimingRate(rate, 1000));
    const fs::path out = dir / "out.spec";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"analyze", wav.string(), "-o", out.string()},
          std::vector<std::string>{"play", wav.string(), "--no-sound", "--settings",
                                   (dir / "s.reg").string(), "--output",
                                   "bytes:" + (dir / "b").string()}}) {
      Result r = RunKivrel(args, dir);
      EXPECT_EQ(r.ExitCode, 1) << args[0] << " " << rate << ": " << r.Err;
      EXPECT_NE(r.Err.find("sample rate of " + std::to_string(rate) + " Hz"), std::string::npos)
          << r.Err;
      EXPECT_FALSE(fs::exists(out));
    }
  }
  // The edges of the range are real rates.
  for (uint32_t rate : {1000u, 768000u}) {
    const fs::path wav = dir / ("edge" + std::to_string(rate) + ".wav");
    WriteAll(wav, WavClaimingRate(rate, rate / 10));
    Result r = RunKivrel({"analyze", wav.string(), "-o", (dir / "edge.spec").string()}, dir);
    EXPECT_EQ(r.ExitCode, 0) << rate << ": " << r.Err;
  }
}

TEST(HostileFiles, ABytesOutputOntoTheSettingsFileOrTheInputIsRefused) {
  TempDir dir;
  const fs::path wav = dir / "song.wav", settings = dir / "s.reg", link = dir / "link";
  WriteTone(wav, 0.1);
  const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n";
  WriteAll(settings, text);
  fs::create_symlink("s.reg", link);
  const std::string audio = ReadAll(wav);
  for (const fs::path& bytes : {settings, link, wav}) {
    Result r = RunKivrel({"play", wav.string(), "--no-sound", "--settings", settings.string(),
                          "--output", "bytes:" + bytes.string()},
                         dir);
    EXPECT_EQ(r.ExitCode, 1) << bytes;
    EXPECT_NE(r.Err.find(bytes == wav ? "is the input" : "is the settings file"), std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadAll(settings), text);
    EXPECT_EQ(ReadAll(wav), audio);
  }
  // The default settings file, not there yet, is spared too.
  const fs::path config = dir / "config", future = config / "kivrel" / "settings.reg";
  fs::create_directories(future.parent_path());
  Result r = RunKivrel({"play", wav.string(), "--no-sound", "--output", "bytes:" + future.string()},
                       dir, {{"XDG_CONFIG_HOME", config.string()}});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("is the settings file"), std::string::npos) << r.Err;
}

TEST(HostileFiles, ASettingsPathThatNamesNoSettingsFileIsRefusedNotCreated) {
  TempDir dir;
  const fs::path wav = dir / "song.wav";
  WriteTone(wav, 0.05);
  struct Case {
    fs::path Settings;
    std::string Says;
  } cases[] = {
      {dir / "demo", "ending in .reg"},
      {dir / "nowhere" / "s.reg", "does not exist"},
      {dir.Path(), "is a folder"},
  };
  for (const Case& c : cases) {
    Result r = RunKivrel({"play", wav.string(), "--no-sound", "--settings", c.Settings.string(),
                          "--output", "bytes:" + (dir / "b").string()},
                         dir);
    EXPECT_EQ(r.ExitCode, 1) << c.Settings;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(dir / "demo"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_FALSE(fs::exists(dir / "b")) << "refused before any output is opened";
}

TEST(HostileFiles, AReadOnlySettingsFileIsReportedAndKept) {
  TempDir dir;
  const fs::path wav = dir / "song.wav", settings = dir / "s.reg";
  WriteTone(wav, 0.05);
  const std::string text = "REGEDIT4\r\n\r\n";
  WriteAll(settings, text);
  fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Result r = RunKivrel({"play", wav.string(), "--no-sound", "--settings", settings.string(),
                        "--output", "bytes:" + (dir / "b").string()},
                       dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("settings not saved: " + settings.string() + " is read-only"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(ReadAll(settings), text);
}

}  // namespace
