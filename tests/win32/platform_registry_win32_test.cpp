// The Win32 registry backend and the first run against the real registry of the Wine prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_state.h"
#include "registry_settings.h"
#include "platform/win32/registry.h"

namespace {

using platform::RegistryValueKind;

// Checks the Win32 registry backend by writing through it and reading back through the plain
// registry API, and the other way round, so a mistake shared by its own reads and writes still
// shows. Two fixtures clear their key before and after each test: one uses a scratch key, the
// other the key that holds the engine's settings. The state lives in HKEY_CURRENT_USER, outside
// the process, so tests on the same key must not run at the same time.
constexpr wchar_t TestKey[] = L"KivrelPlatformRegistryTest";
// The same key as TestKey in the form the backend takes; the escape stands for one backslash, so
// TestPath + 1 is the bare name.
constexpr char TestPath[] = "\\KivrelPlatformRegistryTest";

// The status is dropped because the key is often not there yet; the fixture's TearDown checks
// separately that its key is gone.
void DeleteTree(const wchar_t* key) { RegDeleteTreeW(HKEY_CURRENT_USER, key); }

struct RawValue {
  LONG Result = ERROR_FILE_NOT_FOUND;
  DWORD Type = REG_NONE;
  std::vector<BYTE> Bytes;
};

// Reads straight through the registry API, not the backend.
RawValue QueryRaw(const wchar_t* key, const wchar_t* name) {
  RawValue v;
  HKEY h = nullptr;
  v.Result = RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h);
  if (v.Result != ERROR_SUCCESS) return v;
  DWORD size = 0;
  v.Result = RegQueryValueExW(h, name, nullptr, &v.Type, nullptr, &size);
  if (v.Result == ERROR_SUCCESS) {
    v.Bytes.resize(size);
    // The first call gave only type and size, this one fetches the data. A zero-length value has
    // no buffer to offer, so null is passed outright.
    v.Result = RegQueryValueExW(h, name, nullptr, &v.Type,
                                v.Bytes.empty() ? nullptr : v.Bytes.data(), &size);
    // The call has put its own byte count into size, so the buffer ends up with exactly that
    // length.
    v.Bytes.resize(size);
  }
  RegCloseKey(h);
  return v;
}

// Creates the key if it is missing, so a test can plant values before the backend has touched it.
// A failed ASSERT leaves only this helper, not the test that called it.
void SetRaw(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(h);
}

class Win32RegistryTest : public ::testing::Test {
 protected:
  // Removes what an interrupted earlier run may have left; otherwise the first KeyExists check
  // would fail.
  void SetUp() override { DeleteTree(TestKey); }
  void TearDown() override {
    DeleteTree(TestKey);
    HKEY h = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, TestKey, 0, KEY_READ, &h), ERROR_SUCCESS);
  }
  platform::win32::Win32Registry registry;
};

TEST_F(Win32RegistryTest, CreatesTheKeyDirectlyBelowTheCurrentUsersRoot) {
  EXPECT_FALSE(registry.KeyExists(TestPath));
  EXPECT_EQ(registry.OpenKey(TestPath, false), nullptr);
  {
    auto key = registry.OpenKey(TestPath, true);
    ASSERT_NE(key, nullptr);
  }
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TestKey, 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_TRUE(registry.KeyExists(TestPath));
  EXPECT_TRUE(registry.KeyExists(TestPath + 1));  // with or without the leading backslash
}

TEST_F(Win32RegistryTest, WritesNumbersAndBinariesWithTheirKindsAndSizes) {
  {
    auto key = registry.OpenKey(TestPath, true);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->WriteDword("Data", 888));
    EXPECT_TRUE(key->WriteDword("Minus", 0xFFFFFFFFu));
    const std::vector<uint8_t> bytes{1, 0, 0, 0, 0xFA, 0, 0, 0, 0x7F};
    EXPECT_TRUE(key->WriteBinary("Config", bytes));
    // An empty value still exists: the raw query succeeds with no bytes, and ReadBinary must give
    // an empty vector, not nullopt.
    EXPECT_TRUE(key->WriteBinary("Empty", std::vector<uint8_t>{}));
    EXPECT_TRUE(key->WriteDword("Уровень", 5));
  }
  RawValue data = QueryRaw(TestKey, L"Data");
  ASSERT_EQ(data.Result, ERROR_SUCCESS);
  EXPECT_EQ(data.Type, static_cast<DWORD>(REG_DWORD));
  // REG_DWORD is stored low byte first: 888 is 0x378, hence 78 03 00 00.
  EXPECT_EQ(data.Bytes, (std::vector<BYTE>{0x78, 0x03, 0, 0}));
  RawValue config = QueryRaw(TestKey, L"Config");
  EXPECT_EQ(config.Type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(config.Bytes, (std::vector<BYTE>{1, 0, 0, 0, 0xFA, 0, 0, 0, 0x7F}));
  RawValue empty = QueryRaw(TestKey, L"Empty");
  EXPECT_EQ(empty.Result, ERROR_SUCCESS);
  EXPECT_EQ(empty.Type, static_cast<DWORD>(REG_BINARY));
  EXPECT_TRUE(empty.Bytes.empty());
  // The UTF-8 name arrives as the same UTF-16 name.
  EXPECT_EQ(QueryRaw(TestKey, L"\x0423\x0440\x043E\x0432\x0435\x043D\x044C").Result, ERROR_SUCCESS);

  auto key = registry.OpenKey(TestPath, false);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReadDword("Data"), 888u);
  // Registry value names ignore case, so this finds the value written as "Data".
  EXPECT_EQ(key->ReadDword("data"), 888u);
  // All ones is an ordinary number here, since absence is reported by nullopt and not by a
  // reserved value.
  EXPECT_EQ(key->ReadDword("Minus"), 0xFFFFFFFFu);
  EXPECT_EQ(key->ReadDword("Уровень"), 5u);
  EXPECT_EQ(key->ReadBinary("Config"), (std::vector<uint8_t>{1, 0, 0, 0, 0xFA, 0, 0, 0, 0x7F}));
  EXPECT_EQ(key->ReadBinary("Empty"), std::vector<uint8_t>{});
  EXPECT_EQ(key->KindOf("Data"), RegistryValueKind::Dword);
  EXPECT_EQ(key->KindOf("Config"), RegistryValueKind::Binary);
  EXPECT_EQ(key->KindOf("Nothing"), RegistryValueKind::Missing);
}

TEST_F(Win32RegistryTest, ValuesOfAnotherKindAreNotTakenForNumbersOrBytes) {
  // Two characters and the terminator at two bytes each make 6 bytes.
  SetRaw(TestKey, L"Text", REG_SZ, L"40", 6);
  const BYTE two[] = {1, 2};
  // The registry doesn't check the size against the type, so a REG_DWORD of 2 bytes can exist. The
  // backend must look at both, and reports this one as Other.
  SetRaw(TestKey, L"ShortDword", REG_DWORD, two, 2);
  const DWORD four = 4;
  SetRaw(TestKey, L"Number", REG_DWORD, &four, 4);
  auto key = registry.OpenKey(TestPath, false);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->KindOf("Text"), RegistryValueKind::Other);
  EXPECT_EQ(key->ReadDword("Text"), std::nullopt);
  EXPECT_EQ(key->ReadBinary("Text"), std::nullopt);
  EXPECT_EQ(key->KindOf("ShortDword"), RegistryValueKind::Other);
  EXPECT_EQ(key->ReadDword("ShortDword"), std::nullopt);
  EXPECT_EQ(key->ReadBinary("Number"), std::nullopt);
  // Reads give nullopt for a missing value as well as for a wrong kind; only KindOf tells Missing
  // from Other.
  EXPECT_EQ(key->ReadDword("Nothing"), std::nullopt);
  EXPECT_EQ(key->ReadBinary("Nothing"), std::nullopt);
}

// The settings key itself: the first run through the real backend. The prefix belongs to the
// tests, so the key is removed before and after.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTree(L"KivrelByTorvan"); }
  void TearDown() override { DeleteTree(L"KivrelByTorvan"); }
};

TEST_F(FirstRunTest, WritesTheTwentySixValuesThatReadBack) {
  platform::win32::Win32Registry registry;
  kivrel::EngineState state;
  ASSERT_TRUE(kivrel::CreateSettingsIfMissing(state, registry));
  // The settings exist by now, so the second call must report that it created nothing.
  EXPECT_FALSE(kivrel::CreateSettingsIfMissing(state, registry));

  struct Expected {
    const wchar_t* Name;
    DWORD Type;
    DWORD Size;
    DWORD Number;  // REG_DWORD only
  };
  const Expected expected[] = {
      {L"Config", REG_BINARY, 2304, 0},
      {L"Duration", REG_DWORD, 4, 0},
      {L"Kivrel", REG_DWORD, 4, 1},
      {L"RL", REG_DWORD, 4, 1},
      {L"CE", REG_DWORD, 4, 1},
      {L"Sens", REG_DWORD, 4, 10},
      {L"DownLimit", REG_DWORD, 4, 10},
      {L"UseAuto", REG_DWORD, 4, 1},
      {L"Auto", REG_DWORD, 4, 300},
      {L"Level", REG_DWORD, 4, 14},
      {L"Save", REG_DWORD, 4, 1},
      {L"EffectLevel", REG_DWORD, 4, 0},
      {L"EffectCMU", REG_DWORD, 4, 1},
      {L"EffectStreamy", REG_DWORD, 4, 0},
      {L"EffectInversion", REG_DWORD, 4, 1},
      {L"CMU", REG_BINARY, 64, 0},
      {L"Freq", REG_BINARY, 32, 0},
      {L"SensCMU", REG_BINARY, 32, 0},
      {L"Steps", REG_BINARY, 1600, 0},
      {L"Interval", REG_BINARY, 40, 0},
      {L"Speed", REG_DWORD, 4, 25},
      {L"Job1", REG_DWORD, 4, 10},
      {L"RunningFires", REG_DWORD, 4, 0},
      {L"Graphics", REG_DWORD, 4, 1},
      {L"Timer", REG_DWORD, 4, 15},
      {L"Data", REG_DWORD, 4, 888},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(e.Name)));
    const RawValue v = QueryRaw(L"KivrelByTorvan", e.Name);
    ASSERT_EQ(v.Result, ERROR_SUCCESS);
    EXPECT_EQ(v.Type, e.Type);
    // Has to hold before the memcpy below, which takes 4 bytes from the buffer.
    ASSERT_EQ(v.Bytes.size(), e.Size);
    if (e.Type == REG_DWORD) {
      DWORD n = 0;
      memcpy(&n, v.Bytes.data(), 4);
      EXPECT_EQ(n, e.Number);
    }
  }
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"KivrelByTorvan", 0, KEY_READ, &h), ERROR_SUCCESS);
  // Starts at zero so that a failed query, whose status is not looked at, shows as a wrong count.
  // The count also catches extra values, which the loop over the table cannot notice.
  DWORD count = 0;
  RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(h);
  EXPECT_EQ(count, 26u);

  const RawValue cmu = QueryRaw(L"KivrelByTorvan", L"CMU");
  int32_t bands[16] = {};
  // The loop above has already asserted that CMU holds 64 bytes, which fill the 16 four-byte
  // entries exactly.
  memcpy(bands, cmu.Bytes.data(), 64);
  EXPECT_EQ(bands[3], 488);
  EXPECT_EQ(bands[7], 568);
  EXPECT_EQ(bands[15], 570);

  // Reads with a fresh EngineState, so the results cannot come from the state that created the
  // settings.
  const std::optional<kivrel::StoredSettings> s =
      kivrel::ReadStoredSettings(kivrel::EngineState{}, registry);
  ASSERT_TRUE(s.has_value());
  // The last entry: 2304 bytes are 576 four-byte numbers, indexed 0 to 575.
  EXPECT_EQ(s->Config[575], 250);
  EXPECT_EQ(s->Freq[2], 9);
  EXPECT_EQ(s->Interval.To[4], 1);
  EXPECT_EQ(s->Data, 0x378);
  EXPECT_EQ(s->Timer, 15);
}

TEST_F(FirstRunTest, SaveReplacesValuesButLeavesTimerAsSetOutside) {
  platform::win32::Win32Registry registry;
  kivrel::EngineState state;
  ASSERT_TRUE(kivrel::CreateSettingsIfMissing(state, registry));
  const DWORD fifty = 50;
  // Differs from the first-run 15, so a save that also wrote the default Timer back would be
  // noticed.
  SetRaw(L"KivrelByTorvan", L"Timer", REG_DWORD, &fifty, 4);
  state.Speed = 3;
  state.PortAddress = 0x278;
  // The last argument is what comes back as RunningFires below.
  ASSERT_TRUE(kivrel::SaveSettings(state, registry, 2));
  const std::optional<kivrel::StoredSettings> s =
      kivrel::ReadStoredSettings(kivrel::EngineState{}, registry);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->Timer, 50);
  EXPECT_EQ(s->Speed, 3);
  EXPECT_EQ(s->RunningFires, 2);
  EXPECT_EQ(s->Data, 0x278);
}

}  // namespace
