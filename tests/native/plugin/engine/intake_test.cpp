/*
 * Checks the first two steps from spectrum bytes to lamp levels. Intake adds the two channel bytes
 * of a bin and scales the sum from 0..510 to an amplitude of 0..250. BinFill then measures that
 * amplitude against the bin's entry in ThresholdCurve, and SumFills adds the fills up into running
 * totals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine.h"
#include "engine_internal.h"
#include "engine_test_support.h"

namespace kivrel {
namespace {

using testing::QuietState;
using testing::Tick;

struct IntakeCase {
  uint8_t Left, Right;
  int32_t Amplitude;
};

TEST(EngineIntake, AddsBothChannelsThenScalesToFullScale) {
  // The sum is scaled by 250 / 510 and the fraction dropped: 100 gives 25000 / 510 = 49, and a sum
  // of 1 gives 0.
  const IntakeCase cases[] = {
      {255, 255, 250}, {100, 0, 49}, {0, 100, 49}, {1, 2, 1}, {0, 1, 0}, {0, 0, 0}, {255, 0, 125},
  };
  for (const auto& c : cases) {
    EngineState s = QuietState();
    s.SpectrumBytes[0][17] = c.Left;
    s.SpectrumBytes[1][17] = c.Right;
    Tick(s);
    EXPECT_EQ(s.Amplitude[17], c.Amplitude) << int(c.Left) << "/" << int(c.Right);
    EXPECT_EQ(s.Amplitude[16], 0);
  }
}

TEST(EngineIntake, EveryPairOfChannelBytesGivesTheScaledSum) {
  EngineState s = QuietState();
  for (int32_t left = 0; left <= 255; ++left) {
    // Bins outnumber byte values, so the first 256 bins pair this left byte with every right byte
    // in one intake.
    for (int32_t i = 0; i < Bins; ++i) {
      s.SpectrumBytes[0][i] = static_cast<uint8_t>(left);
      s.SpectrumBytes[1][i] = static_cast<uint8_t>(i % 256);
    }
    engine_detail::TakeInSpectrum(s, false);
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(s.Amplitude[i], ((left + i) * 250) / 510) << left << "/" << i;
      ASSERT_LE(s.Amplitude[i], FullScale);
    }
  }
}

TEST(EngineIntake, EveryByteStaysWithinFullScale) {
  EngineState s = QuietState();
  for (int32_t i = 0; i < Bins; ++i) {
    s.SpectrumBytes[0][i] = static_cast<uint8_t>(i % 256);
    // The remainder is taken before the subtraction, which keeps the value within 0..255.
    s.SpectrumBytes[1][i] = static_cast<uint8_t>(255 - (i * 7) % 256);
  }
  Tick(s);
  for (int32_t i = 0; i < Bins; ++i) {
    const int32_t sum = s.SpectrumBytes[0][i] + s.SpectrumBytes[1][i];
    EXPECT_EQ(s.Amplitude[i], sum * 250 / 510) << i;
  }
}

struct FillCase {
  int32_t Amplitude, Curve, Fill;
};

TEST(EngineBinFill, MeasuresTheAmplitudeAgainstTheCurve) {
  // An amplitude at or above the curve is full; below it the fill is 250 x amplitude / curve,
  // rounded down.
  const FillCase cases[] = {
      {0, 0, 250},                  // a curve entry of 0 makes its bin always full
      {125, 125, 250},              // reaching the reference is full
      {200, 100, 250},              // above it too
      {125, 250, 125},              // 250 x 125 / 250
      {1, 250, 1},     {1, 3, 83},  // 250 / 3 drops the fraction
      {249, 250, 249}, {0, 250, 0},
      {10, -5, 250},  // a curve below zero is below the amplitude: full
      {10, 300, 8},   // a curve above FullScale (hand-edited store): 2500 / 300
      {250, 251, 249}, {250, 1000000, 0},
  };
  for (const auto& c : cases) {
    EngineState s;
    s.Amplitude[3] = c.Amplitude;
    s.ThresholdCurve[3] = c.Curve;
    EXPECT_EQ(BinFill(s, 3), c.Fill) << c.Amplitude << " vs " << c.Curve;
  }
}

TEST(EngineBinFill, AgreesWithTheDefinitionForEveryAmplitudeAndCurve) {
  EngineState s;
  for (int32_t curve = 0; curve <= FullScale; ++curve)
    for (int32_t a = 0; a <= FullScale; ++a) {
      s.Amplitude[0] = a;
      s.ThresholdCurve[0] = curve;
      // A curve of 0 always takes the first branch, so the division never sees a zero divisor.
      const int32_t expected = curve <= a ? FullScale : (FullScale * a) / curve;
      ASSERT_EQ(BinFill(s, 0), expected) << a << " vs " << curve;
    }
}

TEST(EngineBinFill, BinsOutsideTheSpectrumAndWildValuesStayInRange) {
  EngineState s;
  s.Amplitude.fill(100);
  s.ThresholdCurve.fill(200);
  // Bins itself is the first number past the end, since valid bins run from 0 to Bins - 1.
  for (int32_t bin :
       {-1, Bins, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(BinFill(s, bin), 0) << bin;
  // Compared as stored, the two equal values would count as full. Capping the amplitude at 250
  // first makes the fill 0.
  s.Amplitude[5] = std::numeric_limits<int32_t>::max();
  s.ThresholdCurve[5] = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(BinFill(s, 5), 0);  // taken as FullScale against a curve far above it
  // Against the curve of 200 an unlimited -40 would give -50; negative amplitudes count as 0.
  s.Amplitude[6] = -40;
  EXPECT_EQ(BinFill(s, 6), 0);
}

TEST(EngineBinFill, FillSumsArePrefixSumsOfBinFill) {
  EngineState s = QuietState();
  for (int32_t i = 0; i < Bins; ++i) {
    // The remainders by 251 cover 0..250 in different orders, mixing full and partly filled bins.
    s.Amplitude[i] = (i * 37) % 251;
    s.ThresholdCurve[i] = (i * 11) % 251;
  }
  engine_detail::FillSums sums{};
  engine_detail::SumFills(s, sums);
  int32_t total = 0;
  EXPECT_EQ(sums[0], 0);
  for (int32_t i = 0; i < Bins; ++i) {
    total += BinFill(s, i);
    // Entry i + 1 includes bin i, so the fills of bins a to b are sums[b + 1] - sums[a].
    ASSERT_EQ(sums[i + 1], total) << i;
  }
}

}  // namespace
}  // namespace kivrel
