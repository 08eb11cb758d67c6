/*
 * Follows the lamp byte through its last stages: the hold that keeps a lamp lit after its cause
 * has gone, the optional inversion, and the write to the port. Running fires are mostly the only
 * effect on, because their byte can be set directly before each tick. A recording port collects
 * address and value pairs, while LampByte and LampTimers in the state show what happened before
 * the write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine.h"
#include "engine_test_support.h"
#include "fakes/recording_port_output.h"

namespace kivrel {
namespace {

using platform::fake::PortWrite;
using platform::fake::RecordingPortOutput;
using testing::QuietState;
using testing::SetFillCount;
using testing::Tick;

// Running fires alone: the one effect whose byte a test sets directly.
EngineState RunState(int32_t duration) {
  EngineState s = QuietState();
  s.EffectStreamy = true;
  s.Duration = duration;
  return s;
}

// Lighting a lamp loads its timer with Duration, and each later tick takes off 5 and keeps the
// lamp lit while the result is above 0. Duration 11 goes 6, 1, -4, which is two further ticks; 10
// goes 5, 0, which is one.
TEST(EngineHold, ALampStaysLitForDurationDiv5RoundedUpMinusOneTicks) {
  struct Case {
    int32_t Duration, FurtherTicks;
  };
  const Case cases[] = {{0, 0}, {5, 0}, {7, 1}, {10, 1}, {11, 2}, {500, 99}};
  for (const auto& c : cases) {
    EngineState s = RunState(c.Duration);
    RecordingPortOutput port;
    s.RunByte = 0x80;
    Tick(s, port);
    ASSERT_EQ(s.LampByte, 0x80) << c.Duration;
    s.RunByte = 0;
    int32_t lit = 0;
    // 200 ticks is well past the longest hold of 99, so a lamp that came on again later would be
    // caught.
    for (int32_t t = 0; t < 200; ++t) {
      Tick(s, port);
      if (s.LampByte & 0x80) {
        // The number of lit ticks so far equals the tick index only while there has been no gap.
        EXPECT_EQ(lit, t) << "lit ticks follow each other, duration " << c.Duration;
        ++lit;
      }
      EXPECT_EQ(s.LampByte & 0x7F, 0) << c.Duration;
    }
    EXPECT_EQ(lit, c.FurtherTicks) << "duration " << c.Duration;
  }
}

TEST(EngineHold, RelightingDuringTheHoldRestartsItAndEachBitCountsForItself) {
  EngineState s = RunState(15);  // two further ticks
  RecordingPortOutput port;
  // Bit 0 is lit again at tick 2, so its timer returns to 15 and runs 10, 5, 0, going dark at tick
  // 5. Without the restart it would already be dark at tick 3. Bit 4 starts its own hold at tick
  // 5, unaffected by bit 0.
  const std::vector<uint8_t> run = {0x01, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
  const std::vector<uint8_t> lamps = {0x01, 0x01, 0x01, 0x01, 0x01, 0x10, 0x10, 0x10, 0x00};
  for (size_t t = 0; t < run.size(); ++t) {
    s.RunByte = run[t];
    Tick(s, port);
    EXPECT_EQ(s.LampByte, lamps[t]) << t;
  }
}

TEST(EngineHold, TimersFromTheLoadKeepEveryLampLitAtFirst) {
  EngineState s = RunState(12);
  // No effect lights a lamp here: the timers alone go 12, 7, 2, -3, giving two lit ticks and then
  // darkness.
  s.LampTimers.fill(12);
  RecordingPortOutput port;
  Tick(s, port);
  EXPECT_EQ(s.LampByte, 0xFF);
  Tick(s, port);
  EXPECT_EQ(s.LampByte, 0xFF);
  Tick(s, port);
  EXPECT_EQ(s.LampByte, 0x00);
}

TEST(EngineHold, CountersOfDarkLampsStopFallingAndNeverOverflow) {
  EngineState s = RunState(0);
  // A timer at or below 0 must not be lowered further, since taking 5 from the smallest int32_t,
  // or from 4 above it, would overflow.
  s.LampTimers = {3,
                  0,
                  -5,
                  std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::min() + 4,
                  std::numeric_limits<int32_t>::max(),
                  1,
                  -1};
  RecordingPortOutput port;
  Tick(s, port);
  EXPECT_EQ(s.LampTimers[0], -2);
  EXPECT_EQ(s.LampTimers[5], std::numeric_limits<int32_t>::max() - 5);
  EXPECT_EQ(s.LampByte, 0x20);  // only the counter still above 0
  const auto settled = s.LampTimers;
  for (int32_t t = 0; t < 1000; ++t) Tick(s, port);
  // Lamp 6 went from 1 to -4 on the first tick and has to stay there, as the other dark ones stay
  // where they settled.
  for (int32_t n : {0, 1, 2, 3, 4, 6, 7}) EXPECT_EQ(s.LampTimers[n], n == 6 ? -4 : settled[n]) << n;
  EXPECT_EQ(s.LampTimers[5], std::numeric_limits<int32_t>::max() - 5 * 1001);
}

TEST(EngineOutput, InversionAppliesToThePortByteOnly) {
  struct Case {
    uint8_t Lamps;
    bool Inversion;
    uint8_t Written;
  };
  const Case cases[] = {{0x81, true, 0x7E},
                        {0x00, true, 0xFF},
                        {0xFF, true, 0x00},
                        {0x81, false, 0x81},
                        {0x00, false, 0x00}};
  for (const auto& c : cases) {
    EngineState s = RunState(0);
    s.EffectInversion = c.Inversion;
    s.RunByte = c.Lamps;
    RecordingPortOutput port;
    Tick(s, port);
    // LampByte keeps the uninverted lamps, so code that reads it sees which lamps are lit whatever
    // the wiring needs.
    EXPECT_EQ(s.LampByte, c.Lamps);
    EXPECT_EQ(port.Writes(), (std::vector<PortWrite>{{0x378, c.Written}}));
  }
}

TEST(EngineOutput, WritesOncePerTickToTheCurrentAddressEvenWhenNothingChanged) {
  EngineState s = RunState(0);
  s.RunByte = 0x42;
  RecordingPortOutput port;
  Tick(s, port);
  Tick(s, port);
  // The address is taken from the state at each write, so a change takes effect on the next tick.
  s.PortAddress = 0x278;
  Tick(s, port);
  EXPECT_EQ(port.Writes(), (std::vector<PortWrite>{{0x378, 0x42}, {0x378, 0x42}, {0x278, 0x42}}));
}

TEST(EngineOutput, WithoutPortReadyNothingIsWrittenAndEverythingElseHappens) {
  EngineState withPort = QuietState();
  withPort.EffectLevel = withPort.EffectCMU = withPort.EffectStreamy = true;
  withPort.Duration = 20;
  withPort.Sens = 10;
  withPort.DownLimit = 10;
  withPort.BandFrom[0] = 0;
  withPort.BandTo[0] = 20;
  withPort.BandSens.fill(30);
  withPort.LampBand = {1, 9, 9, 9, 9, 9, 9, 1};
  withPort.UseAuto = 2;
  withPort.AutoPeriod = 100;
  // The copy is made after all settings are in place, so PortReady is the only difference between
  // the two runs.
  EngineState without = withPort;
  without.PortReady = false;
  RecordingPortOutput portA, portB;
  for (int32_t t = 0; t < 45; ++t) {
    for (EngineState* s : {&withPort, &without}) {
      // The count jumps about between 0 and 89 and the run byte walks through the eight bits, so
      // the lamps keep changing while the two states are compared.
      SetFillCount(*s, (t * 13) % 90);
      s->RunByte = static_cast<uint8_t>(1u << (t % 8));
    }
    Tick(withPort, portA);
    Tick(without, portB);
    ASSERT_EQ(without.LampByte, withPort.LampByte) << t;
    ASSERT_EQ(without.LampTimers, withPort.LampTimers) << t;
    ASSERT_EQ(without.Amplitude, withPort.Amplitude) << t;
    ASSERT_EQ(without.HistoryIndex, withPort.HistoryIndex) << t;
  }
  EXPECT_EQ(portA.Writes().size(), 45u);
  EXPECT_TRUE(portB.Writes().empty());
}

TEST(EngineOutput, RunningFiresAloneGiveTheRunByte) {
  for (uint8_t run : {0x00, 0x01, 0x5A, 0xFF}) {
    EngineState s = RunState(0);
    s.RunByte = run;
    RecordingPortOutput port;
    Tick(s, port);
    EXPECT_EQ(s.LampByte, run);
  }
  // With the effect off, even a full run byte must not reach the lamps.
  EngineState off = RunState(0);
  off.EffectStreamy = false;
  off.RunByte = 0xFF;
  RecordingPortOutput port;
  Tick(off, port);
  EXPECT_EQ(off.LampByte, 0x00);
}

TEST(EngineOutput, ShadowLevelBelowTheLimitLightsAllAndBandsChangeNothing) {
  EngineState s = QuietState();
  s.EffectLevel = s.EffectCMU = true;
  s.BrightMode = false;
  s.Sens = 10;
  s.DownLimit = 10;
  s.BandFrom.fill(0);
  s.BandTo.fill(4);
  s.BandSens.fill(30);
  s.LampBand = {1, 2, 3, 4, 5, 6, 7, 8};
  SetFillCount(s, 5);  // F 5: below DownLimit, while every band (bins 0..4, all full) is active
  RecordingPortOutput port;
  Tick(s, port);
  // The level byte 0x00 becomes 0xFF in shadow mode. Active bands may only add lamps to it; a
  // combination that toggled bits would show up here.
  EXPECT_EQ(s.LampByte, 0xFF);
}

TEST(EngineOutput, WritePortGoesToTheStateAddress) {
  EngineState s;
  s.PortAddress = 0x3BC;
  s.PortReady = false;  // WritePort itself does not look
  RecordingPortOutput port;
  WritePort(s, port, 0xFF);
  EXPECT_EQ(port.Writes(), (std::vector<PortWrite>{{0x3BC, 0xFF}}));
}

}  // namespace
}  // namespace kivrel
