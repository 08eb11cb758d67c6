/*
 * Writes input files for a program run: two functions produce 44.1 kHz stereo WAVs through
 * libsndfile, and a third fills a settings file with one binary curve and a set of dword values.
 * They share no state, so a test may call them in any order. Their ASSERT checks return only from
 * the helper itself, so after a failed open the calling test carries on unless it checks for a
 * fatal failure.
 */
#pragma once
// Inputs for runs of the kivrel program: a WAV of tone bursts, and settings whose lamps follow
// them.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "settings_file.h"

namespace kivrel_test {

// Interleaved stereo float samples at 44.1 kHz as a float WAV.
inline void WriteStereoWav(const std::filesystem::path& path, const std::vector<float>& stereo) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // In write mode libsndfile takes the rate, channels and format from info, so they must be set
  // before this call.
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  // The count is in frames, not samples: 200 floats make 100 stereo frames, and an odd last float
  // is dropped.
  sf_writef_float(f, stereo.data(), static_cast<sf_count_t>(stereo.size() / 2));
  sf_close(f);
}

// Synthesises its own signal, the same in both channels, and stores it as 16-bit PCM.
inline void WriteSineWav(const std::filesystem::path& path, double seconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // The cast truncates to whole frames before doubling, so the sample count stays even.
  std::vector<float> s(static_cast<std::size_t>(seconds * 44100) * 2);
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    // Bursts of a loud bass tone every 100 ms, so the lamps change during the run.
    const bool on = (i / 4410) % 2 == 0;
    // 4410 frames hold exactly 8 cycles of 80 Hz, so each burst starts and ends at a zero
    // crossing, without a click.
    s[2 * i] = s[2 * i + 1] =
        on ? static_cast<float>(0.5 * std::sin(2 * M_PI * 80.0 * i / 44100)) : 0.0f;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / 2));
  sf_close(f);
}

// The Level effect on a flat curve, no hold, no inversion: lamps follow the bursts.
inline void WriteLevelSettings(const std::filesystem::path& file) {
  std::string error;
  auto reg =
      kivrel::host::SettingsFile::Open(file, kivrel::host::SettingsFile::Mode::ReadWrite, &error);
  ASSERT_TRUE(reg) << error;
  auto key = reg->OpenKey("\\KivrelByTorvan", true);
  std::vector<uint8_t> curve;
  // Each entry is 20 as a little-endian 32-bit integer, giving 576 * 4 = 2304 bytes.
  for (int i = 0; i < 576; ++i) curve.insert(curve.end(), {20, 0, 0, 0});
  key->WriteBinary("Config", curve);
  for (auto [name, value] :
       std::initializer_list<std::pair<const char*, uint32_t>>{{"Duration", 0},
                                                               {"Kivrel", 1},
                                                               {"RL", 1},
                                                               {"CE", 0},
                                                               {"Sens", 1},
                                                               {"DownLimit", 1},
                                                               {"UseAuto", 0},
                                                               {"Auto", 300},
                                                               {"Level", 14},
                                                               {"Save", 1},
                                                               {"EffectLevel", 1},
                                                               {"EffectCMU", 0},
                                                               {"EffectStreamy", 0},
                                                               {"EffectInversion", 0},
                                                               {"Speed", 25},
                                                               {"Graphics", 1},
                                                               {"Timer", 15},
                                                               {"Data", 888}})
    key->WriteDword(name, value);
}

}  // namespace kivrel_test
