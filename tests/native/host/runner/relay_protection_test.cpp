// The relay-protection stage, tick by tick: inputs as runs of (byte, ticks), and the runs that
// must come out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "relay_protection.h"

namespace kivrel::host {
namespace {

using Runs = std::vector<std::pair<uint8_t, int>>;

std::vector<uint8_t> Expand(const Runs& runs) {
  std::vector<uint8_t> bytes;
  for (auto [byte, ticks] : runs) bytes.insert(bytes.end(), static_cast<std::size_t>(ticks), byte);
  return bytes;
}

Runs Compress(const std::vector<uint8_t>& bytes) {
  Runs runs;
  for (uint8_t b : bytes) {
    if (!runs.empty() && runs.back().first == b)
      ++runs.back().second;
    else
      runs.push_back({b, 1});
  }
  return runs;
}

std::string Show(const Runs& runs) {
  std::string s;
  for (auto [byte, ticks] : runs) s += std::to_string(byte) + "x" + std::to_string(ticks) + " ";
  return s;
}

// `ticks` on, `ticks` off, ... for `total` ticks.
Runs Flicker(uint8_t byte, int ticks, int total) {
  Runs runs;
  for (int t = 0; t < total; t += ticks) runs.push_back({(t / ticks) % 2 == 0 ? byte : 0, ticks});
  return runs;
}

Runs Join(Runs a, const Runs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Runs Through(const RelayProtectionSpec& spec, const Runs& input) {
  // One byte a millisecond, as the engine writes them.
  RelayProtection stage(spec);
  std::vector<uint8_t> out;
  int64_t t = 0;
  for (uint8_t b : Expand(input)) out.push_back(stage.Step(b, t++));
  return Compress(out);
}

TEST(RelayProtection, HoldsEachLampForItsLimits) {
  struct Row {
    std::string Name;
    RelayProtectionSpec Spec;
    Runs In, Out;
  } rows[] = {
      {"stage off: bytes pass as they are",
       {},
       {{0x80, 1}, {0x00, 1}, {0xFF, 3}, {0x01, 2}},
       {{0x80, 1}, {0x00, 1}, {0xFF, 3}, {0x01, 2}}},
      {"a one-tick flicker is held on for min-on",
       {20, 0, 0},
       {{0x80, 1}, {0x00, 40}},
       {{0x80, 20}, {0x00, 21}}},
      {"a lamp that stays on longer than min-on goes off when asked",
       {20, 0, 0},
       {{0x80, 30}, {0x00, 10}},
       {{0x80, 30}, {0x00, 10}}},
      {"a one-tick gap is held off for min-off",
       {0, 20, 0},
       {{0x80, 50}, {0x00, 1}, {0x80, 30}},
       {{0x80, 50}, {0x00, 20}, {0x80, 11}}},
      {"a held-back change that is no longer wanted never happens",
       {0, 20, 0},
       {{0x80, 50}, {0x00, 1}, {0x80, 5}, {0x00, 30}},
       {{0x80, 50}, {0x00, 36}}},
      {"min-on and min-off together turn a 1 kHz flicker into steps of about 20 ms",
       {20, 20, 0},
       Join(Flicker(0x80, 1, 100), {{0x00, 30}}),
       // A change waits for its limit and then for the next tick that wants it: on at 0 and
       // still wanted at 20, off at 21; on again at 42 (41 wants off), off at 63; on at 84, and
       // off at 104 for good, the flicker having ended at 100.
       {{0x80, 21}, {0x00, 21}, {0x80, 21}, {0x00, 21}, {0x80, 20}, {0x00, 26}}},
      {"max-switch: a 100 Hz square wave capped at 10 Hz switches on once per 100 ms",
       {0, 0, 10},
       Flicker(0x80, 5, 110),
       // on at 0, off at 5; the next switch-on no sooner than 100, where the input is on.
       {{0x80, 5}, {0x00, 95}, {0x80, 5}, {0x00, 5}}},
      {"max-switch leaves a slow lamp alone",
       {0, 0, 10},
       {{0x80, 300}, {0x00, 300}, {0x80, 300}},
       {{0x80, 300}, {0x00, 300}, {0x80, 300}}},
      {"each lamp keeps its own time",
       {20, 0, 0},
       {{0x81, 1}, {0x01, 9}, {0x00, 1}, {0x01, 30}},
       // lamp 1 (0x80) held for 20 ticks, lamp 8 (0x01) held through its one-tick gap and on.
       {{0x81, 20}, {0x01, 21}}},
  };
  for (const Row& r : rows) {
    const Runs out = Through(r.Spec, r.In);
    EXPECT_EQ(out, r.Out) << r.Name << "\n  got      " << Show(out) << "\n  expected "
                          << Show(r.Out);
  }
}

TEST(RelayProtection, NoLampSwitchesOnMoreOftenThanTheCap) {
  // A lamp that wants to switch on every other tick for ten seconds, capped at 7 Hz.
  RelayProtection stage({0, 0, 7});
  int switchOns = 0;
  int lastOn = -1000;
  bool on = false;
  for (int t = 0; t < 10000; ++t) {
    const bool now = (stage.Step(t % 2 == 0 ? 0xFF : 0x00, t) & 0x10) != 0;
    if (now && !on) {
      ++switchOns;
      EXPECT_GE(t - lastOn, 143) << "a whole cycle takes at least 1000/7 ms, at " << t;
      lastOn = t;
    }
    on = now;
  }
  EXPECT_GE(switchOns, 60);
  EXPECT_LE(switchOns, 70);
}

class RecordingOutput : public LampOutput {
 public:
  void WriteByte(uint16_t, uint8_t value) override { Bytes.push_back(value); }
  void BeginQuit() override { Quitting = true; }
  bool Close(std::string*) override {
    Closed = true;
    return true;
  }
  std::vector<uint8_t> Bytes;
  bool Quitting = false, Closed = false;
};

TEST(RelayProtection, CountsRealTimeNotWrites) {
  // A writer that writes once a step, not once a millisecond: the lamp test.
  RelayProtection stage({20, 20, 0});
  EXPECT_EQ(stage.Step(0x80, 0), 0x80);
  EXPECT_EQ(stage.Step(0x40, 500), 0x40) << "half a second later lamp 1 may go off";
  EXPECT_EQ(stage.Step(0x20, 1000), 0x20);
  // A late run catching up: many ticks within one millisecond still hold the lamp.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(stage.Step(i % 2 ? 0x00 : 0x20, 1005), 0x20);
  EXPECT_EQ(stage.Step(0x00, 1020), 0x00);
}

TEST(RelayProtection, TheQuitPassesAtOnce) {
  auto inner = std::make_unique<RecordingOutput>();
  RecordingOutput* seen = inner.get();
  int64_t now = 0;
  ProtectedOutput out({1000, 1000, 1}, std::move(inner), [&] { return now++; });
  out.WriteByte(0x378, 0x80);
  out.WriteByte(0x378, 0x00);
  out.BeginQuit();
  out.WriteByte(0x378, 0xFF);
  std::string error;
  EXPECT_TRUE(out.Close(&error));
  EXPECT_EQ(seen->Bytes, (std::vector<uint8_t>{0x80, 0x80, 0xFF}))
      << "held while running; the Quit byte unheld";
  EXPECT_TRUE(seen->Quitting);
  EXPECT_TRUE(seen->Closed);
}

}  // namespace
}  // namespace kivrel::host
