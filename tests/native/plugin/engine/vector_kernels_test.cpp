// The vector kernels against the plain loops they stand in for. Also built for 32-bit Windows,
// where the kernels are chosen at run time and must realign the stack themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "bin_kernels.h"
#include "engine.h"
#include "engine_internal.h"
#include "fakes/recording_port_output.h"

namespace kivrel {
namespace {

using engine_detail::AllowVectorKernels;
using engine_detail::VectorKernelsUsable;

// Runs `body` once with the plain loops and once with the kernels (where the processor has
// them), restoring the default afterwards.
template <typename Body>
void BothWays(Body body) {
  AllowVectorKernels(false);
  body();
  AllowVectorKernels(true);
  body();
}

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

TEST(VectorKernels, AreChosenOnAProcessorWithSse2) {
#if defined(__x86_64__) || defined(__SSE2__)
  EXPECT_TRUE(VectorKernelsUsable());
#else
  GTEST_SKIP() << "no SSE2 guaranteed by the build";
#endif
}

TEST(VectorKernels, IntakeOfEveryPairOfBytes) {
  BothWays([] {
    EngineState s;
    for (int32_t left = 0; left <= 255; ++left) {
      for (int32_t i = 0; i < Bins; ++i) {
        s.SpectrumBytes[0][i] = static_cast<uint8_t>(left);
        s.SpectrumBytes[1][i] = static_cast<uint8_t>((i * 5) % 256);
      }
      engine_detail::TakeInSpectrum(s, false);
      for (int32_t i = 0; i < Bins; ++i)
        ASSERT_EQ(s.Amplitude[i], ((left + (i * 5) % 256) * FullScale) / 510)
            << left << "/" << i << (VectorKernelsUsable() ? " vector" : " plain");
    }
  });
}

// Every amplitude 0..FullScale against every curve entry from -2 to FullScale, in every lane
// position: bin i holds amplitude (i + shift) mod 251.
TEST(VectorKernels, FillOfEveryAmplitudeAgainstEveryCurveEntry) {
  BothWays([] {
    EngineState s;
    engine_detail::FillSums sums{};
    for (int32_t curve = -2; curve <= FullScale; ++curve)
      for (int32_t shift : {0, 3, 250}) {
        for (int32_t i = 0; i < Bins; ++i) s.Amplitude[i] = (i + shift) % (FullScale + 1);
        s.ThresholdCurve.fill(curve);
        engine_detail::SumFills(s, sums);
        ASSERT_EQ(sums[0], 0);
        for (int32_t i = 0; i < Bins; ++i) {
          const int32_t a = s.Amplitude[i];
          const int32_t expected = curve <= a ? FullScale : (FullScale * a) / curve;
          ASSERT_EQ(sums[i + 1] - sums[i], expected)
              << a << " vs " << curve << (VectorKernelsUsable() ? " vector" : " plain");
        }
      }
  });
}

// A curve edited between ticks (one entry, a wild entry and back) is seen at the next tick.
TEST(VectorKernels, FillFollowsEveryChangeOfTheCurve) {
  BothWays([] {
    EngineState s;
    s.Amplitude.fill(100);
    s.ThresholdCurve.fill(200);
    engine_detail::FillSums sums{};
    engine_detail::SumFills(s, sums);
    EXPECT_EQ(sums[Bins], Bins * 125);
    s.ThresholdCurve[575] = 50;
    engine_detail::SumFills(s, sums);
    EXPECT_EQ(sums[Bins], 575 * 125 + 250);
    s.ThresholdCurve[0] = 1000;  // above FullScale: 25000 / 1000
    engine_detail::SumFills(s, sums);
    EXPECT_EQ(sums[Bins], 574 * 125 + 250 + 25);
    s.ThresholdCurve[0] = std::numeric_limits<int32_t>::min();
    engine_detail::SumFills(s, sums);
    EXPECT_EQ(sums[Bins], 574 * 125 + 250 + 250);
    s.ThresholdCurve.fill(200);
    engine_detail::SumFills(s, sums);
    EXPECT_EQ(sums[Bins], Bins * 125);
  });
}

// Whole ticks on random music with captures and calibrations in both modes: the two ways leave
// the same state, port bytes included.
TEST(VectorKernels, TicksOnMusicMatchThePlainLoops) {
  for (int32_t mode : {0, 1, 2}) {
    EngineState plain, vector;
    platform::fake::RecordingPortOutput plainPort, vectorPort;
    for (EngineState* s : {&plain, &vector}) {
      for (int32_t i = 0; i < Bins; ++i) s->ThresholdCurve[i] = (i * 7) % (FullScale + 1);
      s->ThresholdCurve[17] = -3;
      s->Duration = 20;
      s->BrightMode = true;
      s->Sens = 10;
      s->Level = 7;
      s->AutoPeriod = 150;
      s->EffectLevel = s->EffectCMU = true;
      s->BandFrom = {0, 7, 161, 488, 508, 528, 548, 568};
      s->BandTo = {5, 158, 185, 490, 510, 530, 550, 575};
      s->BandSens = {20, 15, 25, 30, 10, 5, 28, 18};
      s->LampBand = {1, 2, 3, 4, 5, 6, 7, 8};
      s->PortReady = true;
      s->PortAddress = 0x378;
      SwitchAutoMode(*s, mode);
    }
    uint32_t seed = 99;
    for (int32_t t = 0; t < 400; ++t) {
      for (int32_t i = 0; i < Bins; ++i) {
        const auto l = static_cast<uint8_t>(Next(seed));
        const auto r = static_cast<uint8_t>(Next(seed));
        plain.SpectrumBytes[0][i] = vector.SpectrumBytes[0][i] = l;
        plain.SpectrumBytes[1][i] = vector.SpectrumBytes[1][i] = r;
      }
      AllowVectorKernels(false);
      EngineTick(plain, plainPort, BandSensMaxDefault);
      AllowVectorKernels(true);
      EngineTick(vector, vectorPort, BandSensMaxDefault);
      ASSERT_EQ(plain.Amplitude, vector.Amplitude) << "mode " << mode << " tick " << t;
      ASSERT_EQ(plain.ThresholdCurve, vector.ThresholdCurve) << "mode " << mode << " tick " << t;
      ASSERT_EQ(plain.HistoryTotal, vector.HistoryTotal) << "mode " << mode << " tick " << t;
      ASSERT_EQ(plain.LampByte, vector.LampByte) << "mode " << mode << " tick " << t;
    }
    EXPECT_EQ(plainPort.Writes(), vectorPort.Writes()) << "mode " << mode;
  }
}

TEST(VectorKernels, HistoryTotalIsTheSumOfTheRows) {
  BothWays([] {
    EngineState s;
    uint32_t seed = 7;
    for (int32_t k = 0; k < 70; ++k) {
      BinArray row;
      for (auto& v : row) v = static_cast<int32_t>(Next(seed) % (FullScale + 1));
      engine_detail::StoreHistoryRow(s, 1 + k % HistoryRows, row);
    }
    for (int32_t i = 0; i < Bins; ++i) {
      int32_t sum = 0;
      for (const auto& r : s.History) sum += r[i];
      ASSERT_EQ(s.HistoryTotal[i], sum) << i;
    }
  });
}

}  // namespace
}  // namespace kivrel
