/*
 * Checks the plugin's entry points: the header hands out one module, Render copies that module's
 * two spectrum rows into the engine state, and a frame rendered on a foreign thread waits until
 * TakePendingSpectrum moves it over. The copy test compares raw bytes, so a stray write anywhere
 * in the state is noticed. The render entry test works on the shared Plugin() and therefore sets
 * OwnerThread itself; the cross-thread test builds its own PluginInstance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine_state.h"
#include "plugin_instance.h"
#include "vis_module.h"

namespace kivrel {
namespace {

TEST(VisModule, HeaderAndModuleCarryTheirValues) {
  VisHeader* header = PluginHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->version, 0x120);
  EXPECT_STREQ(header->description, "vis_Kivrel v1.2 by TORVAN-DQS");
  ASSERT_EQ(header->getModule, &GetModule);

  VisModule* module = header->getModule(0);
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->description, "vis_Kivrel v1.2 by TORVAN-DQS");
  // The texts are equal but must sit at different addresses, so header and module each carry their
  // own copy.
  EXPECT_NE(static_cast<const void*>(module->description),
            static_cast<const void*>(header->description));
  EXPECT_EQ(module->latencyMs, 25);
  EXPECT_EQ(module->delayMs, 5);
  EXPECT_EQ(module->spectrumNch, 2);
  EXPECT_EQ(module->waveformNch, 0);
  EXPECT_EQ(module->userData, nullptr);
  EXPECT_NE(module->Init, nullptr);
  EXPECT_NE(module->Render, nullptr);
  EXPECT_NE(module->Quit, nullptr);
  EXPECT_NE(module->Config, nullptr);
}

TEST(VisModule, OnlyModuleZeroExists) {
  EXPECT_NE(GetModule(0), nullptr);
  for (int32_t which : {1, 2, -1, 1000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(GetModule(which), nullptr) << which;
  // Asking twice must give the same object, because the host fills the spectrum of the module it
  // was handed.
  EXPECT_EQ(GetModule(0), GetModule(0));
}

// Fills every byte of a state with a marker so that a copy that strays shows up.
EngineState MarkedState(uint8_t marker) {
  EngineState state;
  // The fill covers padding as well, which the byte-by-byte comparison reads. The cast tells the
  // compiler that overwriting a class object this way is intended.
  std::memset(static_cast<void*>(&state), marker, sizeof state);
  return state;
}

TEST(VisModule, RenderCopiesBothRowsAndNothingElse) {
  VisModule module{};
  for (int i = 0; i < 576; ++i) {
    // The rows follow different patterns that wrap at 256, so swapped rows or shifted columns show
    // up: column 100 holds 189 in row 0 and 211 in row 1.
    module.spectrumData[0][i] = static_cast<uint8_t>(i * 7 + 1);
    module.spectrumData[1][i] = static_cast<uint8_t>(255 - i * 3);
    module.waveformData[0][i] = 0x11;
    module.waveformData[1][i] = 0x22;
  }
  EngineState state = MarkedState(0xA5);
  EngineState before = state;
  CopySpectrum(state, module);

  for (int i = 0; i < 576; ++i) {
    ASSERT_EQ(state.SpectrumBytes[0][i], module.spectrumData[0][i]) << i;
    ASSERT_EQ(state.SpectrumBytes[1][i], module.spectrumData[1][i]) << i;
  }
  // Every byte outside SpectrumBytes is as it was.
  const auto* a = reinterpret_cast<const unsigned char*>(&state);
  const auto* b = reinterpret_cast<const unsigned char*>(&before);
  // start is inclusive and end exclusive, so the bytes skipped below are exactly those of the
  // array.
  const std::size_t start = offsetof(EngineState, SpectrumBytes);
  const std::size_t end = start + sizeof(state.SpectrumBytes);
  for (std::size_t i = 0; i < sizeof state; ++i) {
    if (i >= start && i < end) continue;
    ASSERT_EQ(a[i], b[i]) << "byte " << i << " changed";
  }
}

TEST(VisModule, RenderEntryReturnsZeroAndFillsThePluginState) {
  // The host's thread is the one that ran Init (a run of an earlier test may have been elsewhere).
  Plugin().OwnerThread = std::this_thread::get_id();
  VisModule* module = GetModule(0);
  for (int i = 0; i < 576; ++i) {
    module->spectrumData[0][i] = static_cast<uint8_t>(i);
    module->spectrumData[1][i] = static_cast<uint8_t>(i / 3);
  }
  EXPECT_EQ(module->Render(module), 0);
  // 300 does not fit a byte, so both sides hold 44; row 1 holds 300 / 3 = 100.
  EXPECT_EQ(PluginState().SpectrumBytes[0][300], static_cast<uint8_t>(300));
  EXPECT_EQ(PluginState().SpectrumBytes[1][300], 100);
  // A silent frame after a loud one shows that Render replaces the old values and does not keep a
  // maximum.
  std::memset(module->spectrumData, 0, sizeof module->spectrumData);
  EXPECT_EQ(module->Render(module), 0);
  EXPECT_EQ(PluginState().SpectrumBytes[0][300], 0);
}

TEST(EngineStateTables, SegmentsAndIndicatorBoxes) {
  // The tables count from 0, so entry 1 is the second segment. From there on the starts lie 25
  // bins apart: 26 + 21 * 25 = 551 for entry 22.
  EXPECT_EQ(SegmentFirst[1], 26);
  EXPECT_EQ(SegmentLast[1], 50);
  EXPECT_EQ(SegmentFirst[22], 551);
  EXPECT_EQ(SegmentLast[22], 575);
  for (int k = 1; k <= 8; ++k) {
    const IntRect& r = LampDotRects[k - 1];
    EXPECT_EQ(r.Right - r.Left, 19);
    EXPECT_EQ(r.Bottom - r.Top, 19);
    EXPECT_EQ(r.Left, 4 + 35 * (k - 1));
  }
  EngineState fresh;
  EXPECT_EQ(fresh.ThresholdCurve[0], 0);
  EXPECT_EQ(fresh.Form1, nullptr);
}

}  // namespace
}  // namespace kivrel

namespace kivrel {
namespace {

TEST(VisModule, RenderFromAnotherThreadArrivesAtTheNextTake) {
  PluginInstance plugin;
  plugin.OwnerThread = std::this_thread::get_id();
  VisModule module{};
  std::memset(module.spectrumData, 42, sizeof module.spectrumData);
  std::thread host([&] { RenderFrame(plugin, module); });
  // Joining first means the frame is surely waiting and nothing else touches the plugin when the
  // checks read it.
  host.join();
  EXPECT_EQ(plugin.State.SpectrumBytes[0][0], 0) << "a foreign thread must not write the state";
  TakePendingSpectrum(plugin);
  EXPECT_EQ(plugin.State.SpectrumBytes[0][0], 42);
  EXPECT_EQ(plugin.State.SpectrumBytes[1][575], 42);

  // A later Render on the window's thread wins over an older frame still waiting.
  std::memset(module.spectrumData, 7, sizeof module.spectrumData);
  std::thread again([&] { RenderFrame(plugin, module); });
  again.join();
  std::memset(module.spectrumData, 9, sizeof module.spectrumData);
  RenderFrame(plugin, module);
  // If the direct Render had left the waiting frame in place, this take would put the 7s back over
  // the 9s.
  TakePendingSpectrum(plugin);
  EXPECT_EQ(plugin.State.SpectrumBytes[0][10], 9);
}

}  // namespace
}  // namespace kivrel
