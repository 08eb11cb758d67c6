/*
 * Checks creating, reading and saving the settings against an in-memory registry that logs its
 * calls, so that order and key handling can be compared as well as the stored bytes. Creation
 * fills an absent key and sets the tables in EngineState; saving writes EngineState out. Reading
 * returns a separate StoredSettings and uses the EngineState passed in as the starting content of
 * the binary tables, while unusable numbers take their first-run values. Tests that prepare the
 * key through creation and then inspect the read's calls must clear the log in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/memory_registry.h"
#include "registry_settings.h"

namespace kivrel {
namespace {

using platform::RegistryValueKind;
using platform::fake::MemoryRegistry;
using platform::fake::RegistryCall;
using platform::fake::RegistryOp;

constexpr std::string_view Key = "KivrelByTorvan";

// Lays each number out as four bytes, lowest first: 888, which is 0x378, becomes 78 03 00 00. The
// cast to unsigned splits a negative number by its bit pattern, so -1 gives four FF bytes.
std::vector<uint8_t> Le32(const std::vector<int32_t>& values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int s = 0; s < 32; s += 8)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
  return out;
}

// The inverse of Le32 for a single number. It starts at byte 3 so that the highest byte ends up on
// top, and it needs at least four stored bytes.
uint32_t Dword(const platform::fake::StoredValue& v) {
  uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | v.Bytes[static_cast<std::size_t>(i)];
  return u;
}

// Lists attempts, not successes: writes that the registry refuses are in the log too.
std::vector<std::string> WrittenNames(const MemoryRegistry& reg) {
  std::vector<std::string> names;
  for (const RegistryCall& c : reg.Calls())
    if (c.Op == RegistryOp::WriteDword || c.Op == RegistryOp::WriteBinary) names.push_back(c.Name);
  return names;
}

std::vector<std::string> ReadNames(const MemoryRegistry& reg) {
  std::vector<std::string> names;
  for (const RegistryCall& c : reg.Calls())
    if (c.Op == RegistryOp::ReadDword || c.Op == RegistryOp::ReadBinary) names.push_back(c.Name);
  return names;
}

// Leaves out the reads and writes of values, so what remains is the life of the key; an open
// without its close would show up here.
std::vector<RegistryOp> KeyOps(const MemoryRegistry& reg) {
  std::vector<RegistryOp> ops;
  for (const RegistryCall& c : reg.Calls())
    if (c.Op == RegistryOp::KeyExists || c.Op == RegistryOp::OpenKey ||
        c.Op == RegistryOp::CloseKey)
      ops.push_back(c.Op);
  return ops;
}

// ---- First run -------------------------------------------------------------------------------

struct FirstRunValue {
  const char* Name;
  RegistryValueKind Kind;
  // The exact stored form. Its length is also compared with the size given to the write call.
  std::vector<uint8_t> Bytes;
};

// The order of the entries matters, because the test compares them with the logged writes index by
// index.
std::vector<FirstRunValue> ExpectedFirstRun() {
  auto dw = [](const char* n, int32_t v) {
    return FirstRunValue{n, RegistryValueKind::Dword, Le32({v})};
  };
  auto bin = [](const char* n, std::vector<int32_t> v) {
    return FirstRunValue{n, RegistryValueKind::Binary, Le32(v)};
  };
  // Eight lower bounds followed by the eight matching upper bounds: the third band runs from 161
  // to 185.
  std::vector<int32_t> cmu{0, 7,   161, 488, 508, 528, 548, 568,
                           5, 158, 185, 490, 510, 530, 550, 570};
  // The table sizes follow the layouts in memory: 576 curve entries, 400 steps as 8 columns of 50,
  // and 10 interval numbers as five starts followed by five ends. Data is 888, that is port 0x378.
  return {bin("Config", std::vector<int32_t>(576, 250)),
          dw("Duration", 0),
          dw("Kivrel", 1),
          dw("RL", 1),
          dw("CE", 1),
          dw("Sens", 10),
          dw("DownLimit", 10),
          dw("UseAuto", 1),
          dw("Auto", 300),
          dw("Level", 14),
          dw("Save", 1),
          dw("EffectLevel", 0),
          dw("EffectCMU", 1),
          dw("EffectStreamy", 0),
          dw("EffectInversion", 1),
          bin("CMU", cmu),
          bin("Freq", {1, 1, 9, 2, 2, 9, 3, 3}),
          bin("SensCMU", std::vector<int32_t>(8, 0)),
          bin("Steps", std::vector<int32_t>(400, 0)),
          bin("Interval", std::vector<int32_t>(10, 1)),
          dw("Speed", 25),
          dw("Job1", 10),
          dw("RunningFires", 0),
          dw("Graphics", 1),
          dw("Timer", 15),
          dw("Data", 888)};
}

TEST(RegistrySettingsFirstRun, WritesTheTwentySixValuesInOrderWithKindsSizesAndValues) {
  MemoryRegistry reg;
  EngineState state;
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));

  const std::vector<FirstRunValue> expected = ExpectedFirstRun();
  ASSERT_EQ(expected.size(), 26u);
  std::vector<RegistryCall> writes;
  for (const RegistryCall& c : reg.Calls())
    if (c.Op == RegistryOp::WriteDword || c.Op == RegistryOp::WriteBinary) writes.push_back(c);
  // Must stop the test on a mismatch, since the loop indexes writes by the length of the expected
  // list.
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(writes[i].Name, expected[i].Name);
    EXPECT_EQ(writes[i].Kind, expected[i].Kind);
    EXPECT_EQ(writes[i].Size, expected[i].Bytes.size());
    // The log shows what was asked for; this looks at what was actually stored, bytes included.
    const platform::fake::StoredValue* v = reg.Find(Key, expected[i].Name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind, expected[i].Kind);
    EXPECT_EQ(v->Bytes, expected[i].Bytes);
  }
  EXPECT_EQ(KeyOps(reg), (std::vector<RegistryOp>{RegistryOp::KeyExists, RegistryOp::OpenKey,
                                                  RegistryOp::CloseKey}));
  // Call 0 is the existence check and call 1 the open, which must ask for creation because the key
  // is not there yet.
  EXPECT_TRUE(reg.Calls()[1].Create);
  EXPECT_EQ(reg.OpenKeys(), 0);
}

TEST(RegistrySettingsFirstRun, SetsTheTablesItWrites) {
  MemoryRegistry reg;
  EngineState state;
  // Steps and RunFrom start with values that differ from the first-run ones, so a table that was
  // not reset is noticed.
  state.Steps[3][17] = 1;
  state.RunFrom[2] = 7;
  state.BandSens[5] = 12;  // written as it stands, not reset
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));

  // An assertion here ends the test at the first wrong bin instead of reporting up to 576 of them.
  for (int32_t bin = 0; bin < Bins; ++bin) ASSERT_EQ(state.ThresholdCurve[bin], 250);
  EXPECT_EQ(state.BandFrom, (std::array<int32_t, 8>{0, 7, 161, 488, 508, 528, 548, 568}));
  EXPECT_EQ(state.BandTo, (std::array<int32_t, 8>{5, 158, 185, 490, 510, 530, 550, 570}));
  EXPECT_EQ(state.LampBand, (std::array<int32_t, 8>{1, 1, 9, 2, 2, 9, 3, 3}));
  EXPECT_EQ(state.Steps[3][17], 0);
  EXPECT_EQ(state.RunFrom, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(state.RunTo, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
  EXPECT_EQ(state.BandSens[5], 12);
  // The sensitivities stored on a first run come from the state, not from a constant: the 12 of
  // index 5 appears as the sixth number.
  EXPECT_EQ(reg.Find(Key, "SensCMU")->Bytes, Le32({0, 0, 0, 0, 0, 12, 0, 0}));
  // Settings that the load fills in are not touched here.
  EXPECT_EQ(state.Duration, 0);
  EXPECT_EQ(state.PortAddress, 0);
}

TEST(RegistrySettingsFirstRun, ExistingKeyIsLeftAsItIs) {
  MemoryRegistry reg;
  // The key is added with a leading backslash and looked up through Key without one; the test
  // relies on both spellings reaching the same key.
  reg.AddKey("\\KivrelByTorvan");
  reg.SetDword(Key, "Sens", 3);
  EngineState state;
  EXPECT_FALSE(CreateSettingsIfMissing(state, reg));
  // The existence check alone settles it. The key is not opened, so no close belongs here either.
  EXPECT_EQ(KeyOps(reg), std::vector<RegistryOp>{RegistryOp::KeyExists});
  EXPECT_EQ(reg.Values(Key).size(), 1u);
  // Still 0 rather than 250: the tables are set only when the key is really being created.
  EXPECT_EQ(state.ThresholdCurve[0], 0);
}

TEST(RegistrySettingsFirstRun, KeyThatCannotBeCreatedLeavesStateAtZero) {
  MemoryRegistry reg;
  reg.RefuseOpen = true;
  EngineState state;
  EXPECT_FALSE(CreateSettingsIfMissing(state, reg));
  EXPECT_TRUE(WrittenNames(reg).empty());
  // The open has to succeed before the tables are filled; otherwise the state would hold defaults
  // that were not stored.
  EXPECT_EQ(state.ThresholdCurve[0], 0);
  EXPECT_EQ(state.LampBand[0], 0);
}

TEST(RegistrySettingsFirstRun, ThenReadGivesTheFirstRunSettings) {
  MemoryRegistry reg;
  EngineState state;
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));
  reg.ClearCalls();
  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  // Creation set the same tables in the state that it wrote out, so the curve that is read must
  // match the one in memory.
  EXPECT_EQ(s->Config, state.ThresholdCurve);
  EXPECT_EQ(s->Duration, 0);
  EXPECT_TRUE(s->Kivrel && s->RL && s->CE && s->Save);
  EXPECT_EQ(s->Sens, 10);
  EXPECT_EQ(s->DownLimit, 10);
  EXPECT_EQ(s->UseAuto, 1);
  EXPECT_EQ(s->Auto, 300);
  EXPECT_EQ(s->Level, 14);
  EXPECT_FALSE(s->EffectLevel);
  EXPECT_TRUE(s->EffectCMU);
  EXPECT_FALSE(s->EffectStreamy);
  EXPECT_TRUE(s->EffectInversion);
  EXPECT_EQ(s->CMU.From, state.BandFrom);
  EXPECT_EQ(s->CMU.To, state.BandTo);
  EXPECT_EQ(s->Freq, state.LampBand);
  EXPECT_EQ(s->SensCMU, state.BandSens);
  EXPECT_EQ(s->Steps, state.Steps);
  EXPECT_EQ(s->Interval.From, state.RunFrom);
  EXPECT_EQ(s->Speed, 25);
  EXPECT_EQ(s->RunningFires, 0);
  EXPECT_TRUE(s->Graphics);
  EXPECT_EQ(s->Timer, 15);
  // The 888 written on the first run, seen as a port address.
  EXPECT_EQ(s->Data, 0x378);
}

// ---- Read ------------------------------------------------------------------------------------

TEST(RegistrySettingsRead, ReadsInTheLoadOrderBetweenOpenAndClose) {
  MemoryRegistry reg;
  EngineState state;
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));
  // Without this the log would begin with the existence check made by the creation, and front()
  // below would not be the read's own open.
  reg.ClearCalls();
  ASSERT_TRUE(ReadStoredSettings(state, reg).has_value());

  // Not the order of writing: Auto is read before UseAuto. Job1 is written on a first run but not
  // read, which leaves 25 names out of 26.
  EXPECT_EQ(ReadNames(reg), (std::vector<std::string>{"Config",
                                                      "Duration",
                                                      "Kivrel",
                                                      "RL",
                                                      "CE",
                                                      "Sens",
                                                      "DownLimit",
                                                      "Auto",
                                                      "UseAuto",
                                                      "Level",
                                                      "Save",
                                                      "EffectLevel",
                                                      "EffectCMU",
                                                      "EffectStreamy",
                                                      "EffectInversion",
                                                      "CMU",
                                                      "Freq",
                                                      "SensCMU",
                                                      "Steps",
                                                      "Interval",
                                                      "Speed",
                                                      "RunningFires",
                                                      "Graphics",
                                                      "Timer",
                                                      "Data"}));
  EXPECT_EQ(reg.Calls().front().Op, RegistryOp::OpenKey);
  // Reading also asks for creation, which is why a missing key does not make it fail.
  EXPECT_TRUE(reg.Calls().front().Create);
  EXPECT_EQ(reg.Calls().back().Op, RegistryOp::CloseKey);
  EXPECT_TRUE(WrittenNames(reg).empty());
}

TEST(RegistrySettingsRead, MissingKeyIsCreatedEmptyAndReadsFirstRunNumbers) {
  MemoryRegistry reg;
  EngineState state;
  // The first-run table has 2 at this index, so a 6 in the result can only have come from the
  // state passed in.
  state.LampBand[4] = 6;
  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(reg.HasKey(Key));
  // With the key empty, numbers and tables part ways: a number takes its first-run value, a table
  // keeps what the state holds.
  EXPECT_EQ(s->Speed, 25);
  EXPECT_EQ(s->Freq[4], 6);  // missing binary: destination unchanged
}

TEST(RegistrySettingsRead, KeyThatCannotBeOpenedLoadsNothing) {
  MemoryRegistry reg;
  EngineState state;
  // The key exists and is filled, so the empty result below is due to the refused open and not to
  // missing data.
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));
  reg.RefuseOpen = true;
  reg.ClearCalls();
  // An empty optional lets the caller tell a key that could not be opened from one that opened but
  // lacked values, which still yields settings.
  EXPECT_FALSE(ReadStoredSettings(state, reg).has_value());
  EXPECT_TRUE(ReadNames(reg).empty());
}

TEST(RegistrySettingsRead, BoolsAreTrueForAnyNonZeroNumber) {
  MemoryRegistry reg;
  reg.SetDword(Key, "Kivrel", 2);
  reg.SetDword(Key, "RL", 0xFFFFFFFFu);
  reg.SetDword(Key, "CE", 0);
  // The low byte is zero, so a conversion that kept only eight bits would wrongly give false.
  reg.SetDword(Key, "Graphics", 0x100);
  const std::optional<StoredSettings> s = ReadStoredSettings(EngineState{}, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->Kivrel);
  EXPECT_TRUE(s->RL);
  EXPECT_FALSE(s->CE);
  EXPECT_TRUE(s->Graphics);
}

TEST(RegistrySettingsRead, NumbersAreSigned32BitAndDataKeepsItsLow16Bits) {
  MemoryRegistry reg;
  // The bit pattern of -1: the stored word is unsigned, the setting is signed.
  reg.SetDword(Key, "RunningFires", 0xFFFFFFFFu);
  reg.SetDword(Key, "Duration", 600);
  // The upper half 0x1234 is dropped and 0x0278 remains.
  reg.SetDword(Key, "Data", 0x12340278u);
  const std::optional<StoredSettings> s = ReadStoredSettings(EngineState{}, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->RunningFires, -1);
  EXPECT_EQ(s->Duration, 600);  // clamping is the track bar's business
  EXPECT_EQ(s->Data, 0x0278);
}

struct BadNumber {
  const char* Case;
  // The registry value to spoil; the test also uses it to choose which field of the result to
  // compare.
  const char* Name;
  RegistryValueKind Stored;  // Missing, Binary or Other
  // Used by the Binary rows only. Missing rows store nothing, and Other rows store fixed text
  // bytes.
  int32_t StoredValue;
  int32_t Expected;  // the first-run value
};

class BadNumberTest : public ::testing::TestWithParam<BadNumber> {};

TEST_P(BadNumberTest, ReadsTheFirstRunValue) {
  const BadNumber& b = GetParam();
  MemoryRegistry reg;
  EngineState state;
  ASSERT_TRUE(CreateSettingsIfMissing(state, reg));
  // Comes first in each case: a Missing row needs nothing more, and the other rows put their badly
  // typed value in place of the good one.
  reg.RemoveValue(Key, b.Name);
  if (b.Stored == RegistryValueKind::Binary) reg.SetBinary(Key, b.Name, Le32({b.StoredValue}));
  if (b.Stored == RegistryValueKind::Other) reg.SetOther(Key, b.Name, {'4', '0', 0});
  // A value that is good must not be touched by the neighbour's fallback.
  reg.SetDword(Key, "Speed", 7);

  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  const std::string name = b.Name;
  // Maps the value name to its field, with bools becoming 0 or 1. A name without a branch gives
  // -12345, which matches no expected value, so a row for another setting needs a branch here.
  const int32_t got = name == "Duration"    ? s->Duration
                      : name == "Sens"      ? s->Sens
                      : name == "UseAuto"   ? s->UseAuto
                      : name == "Level"     ? s->Level
                      : name == "Timer"     ? s->Timer
                      : name == "Data"      ? s->Data
                      : name == "Kivrel"    ? s->Kivrel
                      : name == "EffectCMU" ? s->EffectCMU
                                            : -12345;
  EXPECT_EQ(got, b.Expected);
  // 7 is not the first-run 25, so it shows that the stored number was used.
  EXPECT_EQ(s->Speed, 7);
}

// The binary rows hold exactly four bytes that would make a plausible number, such as 99 for
// Duration. The result must still be the first-run 0, because the kind of the value decides and
// not its size.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNumberTest,
    ::testing::Values(BadNumber{"MissingSens", "Sens", RegistryValueKind::Missing, 0, 10},
                      BadNumber{"MissingTimer", "Timer", RegistryValueKind::Missing, 0, 15},
                      BadNumber{"MissingKivrel", "Kivrel", RegistryValueKind::Missing, 0, 1},
                      BadNumber{"MissingData", "Data", RegistryValueKind::Missing, 0, 888},
                      BadNumber{"DurationAsBinary", "Duration", RegistryValueKind::Binary, 99, 0},
                      BadNumber{"UseAutoAsBinary", "UseAuto", RegistryValueKind::Binary, 2, 1},
                      BadNumber{"EffectCMUAsBinary", "EffectCMU", RegistryValueKind::Binary, 0, 1},
                      BadNumber{"LevelAsString", "Level", RegistryValueKind::Other, 40, 14}),
    [](const auto& info) { return std::string(info.param.Case); });

TEST(RegistrySettingsRead, ShortBinaryFillsOnlyTheLeadingBytes) {
  MemoryRegistry reg;
  EngineState state;
  // Each bin gets its own value, so the untouched ones can be recognised: bin 3 must still be 103
  // and bin 575 must be 675.
  for (int32_t bin = 0; bin < Bins; ++bin) state.ThresholdCurve[bin] = 100 + bin;
  state.LampBand = {8, 7, 6, 5, 4, 3, 2, 1};
  state.RunFrom = {1, 2, 3, 4, 5};
  state.RunTo = {6, 7, 8, 9, 10};
  // Two whole entries and the low byte of a third (0x1FF -> keeps the destination's upper bytes).
  reg.SetBinary(Key, "Config", {10, 0, 0, 0, 20, 0, 0, 0, 0xFF});
  reg.SetBinary(Key, "Freq", Le32({9, 9, 9}));
  // Reaches across From into To.
  reg.SetBinary(Key, "Interval", Le32({11, 12, 13, 14, 15, 16}));

  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->Config[0], 10);
  EXPECT_EQ(s->Config[1], 20);
  // The destination held 102, which is 0x66 with its upper bytes zero. Only the lowest byte is
  // replaced, so the entry becomes 255.
  EXPECT_EQ(s->Config[2], (102 & ~0xFF) | 0xFF);
  EXPECT_EQ(s->Config[3], 103);
  EXPECT_EQ(s->Config[575], 675);
  // Three numbers cover 12 of the 32 bytes; the other five entries keep what LampBand held.
  EXPECT_EQ(s->Freq, (std::array<int32_t, 8>{9, 9, 9, 5, 4, 3, 2, 1}));
  EXPECT_EQ(s->Interval.From, (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
  // The value is one run of bytes over both arrays: numbers one to five fill From, and the sixth
  // lands in To[0], replacing 6 by 16.
  EXPECT_EQ(s->Interval.To, (std::array<int32_t, 5>{16, 7, 8, 9, 10}));
}

TEST(RegistrySettingsRead, LongBinaryReadsOnlyTheDestinationsSize) {
  MemoryRegistry reg;
  EngineState state;
  // Four numbers more than the 16 that the band limits hold; 1016 to 1019 must be cut off without
  // spoiling the rest.
  std::vector<int32_t> cmu(20);
  for (int i = 0; i < 20; ++i) cmu[static_cast<std::size_t>(i)] = 1000 + i;
  reg.SetBinary(Key, "CMU", Le32(cmu));
  // The size goes far beyond the eight entries of the destination, so a read that trusted the
  // stored size would run over whatever follows it.
  std::vector<int32_t> sens(8 + 100, 77);
  sens[0] = 3;
  reg.SetBinary(Key, "SensCMU", Le32(sens));
  std::vector<int32_t> steps(400 + 1, 0);
  // The flat index is column times 50 plus step, both from zero: 50 is [1][0], and 399 is 7 * 50 +
  // 49, that is [7][49].
  steps[50] = 1;    // column 2, step 1
  steps[399] = 1;   // column 8, step 50
  steps[400] = 55;  // past the end
  reg.SetBinary(Key, "Steps", Le32(steps));

  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->CMU.From[0], 1000);
  EXPECT_EQ(s->CMU.From[7], 1007);
  EXPECT_EQ(s->CMU.To[0], 1008);
  EXPECT_EQ(s->CMU.To[7], 1015);
  EXPECT_EQ(s->SensCMU[0], 3);
  EXPECT_EQ(s->SensCMU[7], 77);
  EXPECT_EQ(s->Steps[1][0], 1);
  EXPECT_EQ(s->Steps[7][49], 1);
  EXPECT_EQ(s->Steps[0][0], 0);
  // Reading went on after the oversized values.
  EXPECT_EQ(s->Speed, 25);
}

TEST(RegistrySettingsRead, BinaryStoredAsNumberLeavesTheDestinationAlone) {
  MemoryRegistry reg;
  EngineState state;
  state.BandSens = {1, 2, 3, 4, 5, 6, 7, 8};
  // The four bytes of this number would fit the first entry and turn its 1 into 30; the wrong kind
  // must keep them out.
  reg.SetDword(Key, "SensCMU", 30);
  const std::optional<StoredSettings> s = ReadStoredSettings(state, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->SensCMU, state.BandSens);
}

// ---- Save ------------------------------------------------------------------------------------

EngineState StateToSave() {
  EngineState s;
  for (int32_t bin = 0; bin < Bins; ++bin) {
    // Stays within 0 to 250, while the saved curve runs from 51 to 250. The two differ already at
    // bin 0, with 0 against 250, so a test can tell which of them was stored.
    s.ThresholdCurve[bin] = bin % 251;
    s.SavedCurve[bin] = 250 - bin % 200;
  }
  s.Duration = 120;
  // Several fields are stored under other names: BrightMode as Kivrel, RightSide as RL, CentreMode
  // as CE, AutoPeriod as Auto, SaveOnOff as Save, ShowGraphics as Graphics and PortAddress as
  // Data.
  s.BrightMode = false;
  s.RightSide = true;
  s.CentreMode = false;
  s.Sens = 4;
  s.DownLimit = 33;
  s.UseAuto = 2;
  s.AutoPeriod = 1500;
  s.Level = 9;
  s.SaveOnOff = true;
  s.EffectLevel = true;
  s.EffectCMU = false;
  s.EffectStreamy = true;
  s.EffectInversion = false;
  for (int b = 0; b < 8; ++b) {
    // Band 3, for example, runs from 30 to 35, so mixing up bands, or lower and upper limits,
    // changes the stored bytes.
    s.BandFrom[static_cast<std::size_t>(b)] = 10 * b;
    s.BandTo[static_cast<std::size_t>(b)] = 10 * b + 5;
    s.BandSens[static_cast<std::size_t>(b)] = b + 1;
    s.LampBand[static_cast<std::size_t>(b)] = 8 - b;
  }
  // The first and the last cell mark both ends of the flattened table, at index 0 and index 399.
  s.Steps[0][0] = 1;
  s.Steps[7][49] = 1;
  s.RunFrom = {1, 2, 3, 4, 5};
  s.RunTo = {5, 10, 15, 20, 50};
  s.Speed = 40;
  s.ShowGraphics = false;
  s.PortAddress = 0x3BC;
  return s;
}

TEST(RegistrySettingsSave, WritesTheSavedValuesInOrder) {
  MemoryRegistry reg;
  const EngineState state = StateToSave();
  // The last argument is stored as RunningFires. It is passed separately and does not come from
  // EngineState.
  ASSERT_TRUE(SaveSettings(state, reg, 3));

  // The first-run order without Job1 and Timer, which makes 24 values. UseAuto comes before Auto
  // here, unlike in the load.
  EXPECT_EQ(WrittenNames(reg), (std::vector<std::string>{"Config",
                                                         "Duration",
                                                         "Kivrel",
                                                         "RL",
                                                         "CE",
                                                         "Sens",
                                                         "DownLimit",
                                                         "UseAuto",
                                                         "Auto",
                                                         "Level",
                                                         "Save",
                                                         "EffectLevel",
                                                         "EffectCMU",
                                                         "EffectStreamy",
                                                         "EffectInversion",
                                                         "CMU",
                                                         "Freq",
                                                         "SensCMU",
                                                         "Steps",
                                                         "Interval",
                                                         "Speed",
                                                         "RunningFires",
                                                         "Graphics",
                                                         "Data"}));
  // No existence check comes first: the open asks for creation, so saving works on a registry
  // without the key.
  EXPECT_EQ(KeyOps(reg), (std::vector<RegistryOp>{RegistryOp::OpenKey, RegistryOp::CloseKey}));
  EXPECT_TRUE(reg.Calls().front().Create);

  struct Number {
    const char* Name;
    uint32_t Value;
  };
  // Bools are stored as whole numbers 0 or 1: BrightMode is false, so Kivrel must be 0.
  for (const Number& n :
       {Number{"Duration", 120}, Number{"Kivrel", 0}, Number{"RL", 1}, Number{"CE", 0},
        Number{"Sens", 4}, Number{"DownLimit", 33}, Number{"UseAuto", 2}, Number{"Auto", 1500},
        Number{"Level", 9}, Number{"Save", 1}, Number{"EffectLevel", 1}, Number{"EffectCMU", 0},
        Number{"EffectStreamy", 1}, Number{"EffectInversion", 0}, Number{"Speed", 40},
        Number{"RunningFires", 3}, Number{"Graphics", 0}, Number{"Data", 0x3BC}}) {
    SCOPED_TRACE(n.Name);
    const platform::fake::StoredValue* v = reg.Find(Key, n.Name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind, RegistryValueKind::Dword);
    EXPECT_EQ(Dword(*v), n.Value);
  }
  // All lower limits come first and then all upper ones, not pairs; reading depends on the same
  // layout.
  EXPECT_EQ(reg.Find(Key, "CMU")->Bytes,
            Le32({0, 10, 20, 30, 40, 50, 60, 70, 5, 15, 25, 35, 45, 55, 65, 75}));
  EXPECT_EQ(reg.Find(Key, "Freq")->Bytes, Le32({8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(reg.Find(Key, "SensCMU")->Bytes, Le32({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(reg.Find(Key, "Interval")->Bytes, Le32({1, 2, 3, 4, 5, 5, 10, 15, 20, 50}));
  std::vector<int32_t> steps(400, 0);
  steps[0] = 1;
  steps[399] = 1;
  EXPECT_EQ(reg.Find(Key, "Steps")->Bytes, Le32(steps));
}

struct CurveCase {
  const char* Name;
  int32_t UseAuto;
  // True where Config must come from SavedCurve, false where it must come from ThresholdCurve.
  bool FromSaved;
};

class SaveCurveTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(SaveCurveTest, ConfigHoldsTheUsersCurveWhileCalibrating) {
  MemoryRegistry reg;
  EngineState state = StateToSave();
  // The only thing that varies: 0 stores the current ThresholdCurve, while 1 and 2 store the
  // SavedCurve in its place.
  state.UseAuto = GetParam().UseAuto;
  ASSERT_TRUE(SaveSettings(state, reg, 0));
  const BinArray& curve = GetParam().FromSaved ? state.SavedCurve : state.ThresholdCurve;
  EXPECT_EQ(reg.Find(Key, "Config")->Bytes, Le32(std::vector<int32_t>(curve.begin(), curve.end())));
  // 576 entries of four bytes each.
  EXPECT_EQ(reg.Find(Key, "Config")->Bytes.size(), 2304u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveCurveTest,
                         ::testing::Values(CurveCase{"Off", 0, false}, CurveCase{"Mode1", 1, true},
                                           CurveCase{"Mode2", 2, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RegistrySettingsSave, NeverWritesTimerOrJob1) {
  MemoryRegistry reg;
  // Differs from the first-run 15, so both an overwrite and a fallback in the later read would be
  // noticed.
  reg.SetDword(Key, "Timer", 50);
  reg.SetDword(Key, "Job1", 10);
  // The -1 must come through as the word 0xFFFFFFFF and be read back as -1 further down.
  ASSERT_TRUE(SaveSettings(StateToSave(), reg, -1));
  EXPECT_EQ(Dword(*reg.Find(Key, "Timer")), 50u);
  EXPECT_EQ(Dword(*reg.Find(Key, "RunningFires")), 0xFFFFFFFFu);
  for (const std::string& name : WrittenNames(reg)) {
    EXPECT_NE(name, "Timer");
    EXPECT_NE(name, "Job1");
  }
  // And the next load takes the outside value.
  const std::optional<StoredSettings> s = ReadStoredSettings(EngineState{}, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->Timer, 50);
  EXPECT_EQ(s->RunningFires, -1);
}

TEST(RegistrySettingsSave, KeyThatCannotBeOpenedSavesNothing) {
  MemoryRegistry reg;
  reg.RefuseOpen = true;
  EXPECT_FALSE(SaveSettings(StateToSave(), reg, 0));
  EXPECT_TRUE(WrittenNames(reg).empty());
  // A refused open must not leave an empty key behind, since the next start would take that for
  // existing settings and skip the first-run values.
  EXPECT_FALSE(reg.HasKey(Key));
}

TEST(RegistrySettingsSave, RefusedWriteIsReportedAndTheRestStillGoOut) {
  MemoryRegistry reg;
  reg.RefuseWrites = true;
  EXPECT_FALSE(SaveSettings(StateToSave(), reg, 0));
  // All 24 writes are attempted: a failure is remembered for the return value but does not end the
  // save, so one bad value cannot hold back those after it.
  EXPECT_EQ(WrittenNames(reg).size(), 24u);
  EXPECT_TRUE(reg.Values(Key).empty());
}

TEST(RegistrySettingsSave, SaveThenReadGivesBackTheState) {
  MemoryRegistry reg;
  EngineState state = StateToSave();
  // StateToSave sets 2, which would store SavedCurve. With 0 the stored curve is ThresholdCurve,
  // the one compared below.
  state.UseAuto = 0;
  ASSERT_TRUE(SaveSettings(state, reg, 4));
  // Reads over a blank state, so tables that match can only have come from the registry and not
  // from the starting content.
  const std::optional<StoredSettings> s = ReadStoredSettings(EngineState{}, reg);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->Config, state.ThresholdCurve);
  EXPECT_EQ(s->Duration, state.Duration);
  EXPECT_EQ(s->Kivrel, state.BrightMode);
  EXPECT_EQ(s->RL, state.RightSide);
  EXPECT_EQ(s->Auto, state.AutoPeriod);
  EXPECT_EQ(s->CMU.From, state.BandFrom);
  EXPECT_EQ(s->CMU.To, state.BandTo);
  EXPECT_EQ(s->Freq, state.LampBand);
  EXPECT_EQ(s->SensCMU, state.BandSens);
  EXPECT_EQ(s->Steps, state.Steps);
  EXPECT_EQ(s->Interval.From, state.RunFrom);
  EXPECT_EQ(s->Interval.To, state.RunTo);
  EXPECT_EQ(s->RunningFires, 4);
  EXPECT_EQ(s->Graphics, state.ShowGraphics);
  EXPECT_EQ(s->Data, state.PortAddress);
  EXPECT_EQ(s->Timer, 15);  // never saved: the first-run value stands in
}

}  // namespace
}  // namespace kivrel
