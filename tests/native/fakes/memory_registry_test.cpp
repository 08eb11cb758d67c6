#include <gtest/gtest.h>

#include "fakes/memory_registry.h"

namespace platform::fake {
namespace {

TEST(MemoryRegistry, RecordsEveryOperationInOrderWithNamesKindsAndSizes) {
  MemoryRegistry reg;
  reg.SetOther("K", "Str", {'a', 0});
  EXPECT_FALSE(reg.KeyExists("\\Other"));
  {
    std::unique_ptr<RegistryKey> key = reg.OpenKey("\\K", false);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->WriteDword("N", 7));
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(key->WriteBinary("B", bytes));
    EXPECT_EQ(key->ReadDword("N"), 7u);
    EXPECT_EQ(key->ReadBinary("B"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(key->ReadDword("B"), std::nullopt);
    EXPECT_EQ(key->KindOf("Str"), RegistryValueKind::Other);
  }
  struct Expected {
    RegistryOp Op;
    const char* Path;
    const char* Name;
    RegistryValueKind Kind;
    std::size_t Size;
    bool Ok;
  };
  const Expected expected[] = {
      {RegistryOp::KeyExists, "Other", "", RegistryValueKind::Missing, 0, false},
      {RegistryOp::OpenKey, "K", "", RegistryValueKind::Missing, 0, true},
      {RegistryOp::WriteDword, "K", "N", RegistryValueKind::Dword, 4, true},
      {RegistryOp::WriteBinary, "K", "B", RegistryValueKind::Binary, 3, true},
      {RegistryOp::ReadDword, "K", "N", RegistryValueKind::Dword, 4, true},
      {RegistryOp::ReadBinary, "K", "B", RegistryValueKind::Binary, 3, true},
      {RegistryOp::ReadDword, "K", "B", RegistryValueKind::Binary, 0, false},
      {RegistryOp::KindOf, "K", "Str", RegistryValueKind::Other, 2, true},
      {RegistryOp::CloseKey, "K", "", RegistryValueKind::Missing, 0, true},
  };
  ASSERT_EQ(reg.Calls().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const RegistryCall& c = reg.Calls()[i];
    EXPECT_EQ(c.Op, expected[i].Op);
    EXPECT_EQ(c.Path, expected[i].Path);
    EXPECT_EQ(c.Name, expected[i].Name);
    EXPECT_EQ(c.Kind, expected[i].Kind);
    EXPECT_EQ(c.Size, expected[i].Size);
    EXPECT_EQ(c.Ok, expected[i].Ok);
  }
}

TEST(MemoryRegistry, NamesCompareLikeTheRegistryAndKeepTheirFirstOrder) {
  MemoryRegistry reg;
  std::unique_ptr<RegistryKey> key = reg.OpenKey("\\KivrelByTorvan", true);
  ASSERT_NE(key, nullptr);
  key->WriteDword("Speed", 1);
  key->WriteDword("Data", 2);
  key->WriteBinary("SPEED", std::vector<uint8_t>{9});
  EXPECT_TRUE(reg.KeyExists("kivrelbytorvan"));
  const std::vector<StoredValue> values = reg.Values("KIVRELBYTORVAN");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].Name, "Speed");
  EXPECT_EQ(values[0].Kind, RegistryValueKind::Binary);
  EXPECT_EQ(values[1].Name, "Data");
}

TEST(MemoryRegistry, RefusalsLeaveTheStoreUnchanged) {
  MemoryRegistry reg;
  reg.RefuseOpen = true;
  EXPECT_EQ(reg.OpenKey("\\K", true), nullptr);
  EXPECT_FALSE(reg.HasKey("K"));
  EXPECT_FALSE(reg.Calls().back().Ok);
  EXPECT_TRUE(reg.Calls().back().Create);

  reg.RefuseOpen = false;
  EXPECT_EQ(reg.OpenKey("\\K", false), nullptr);  // missing and not to be created
  std::unique_ptr<RegistryKey> key = reg.OpenKey("\\K", true);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(reg.OpenKeys(), 1);
  reg.RefuseWrites = true;
  EXPECT_FALSE(key->WriteDword("N", 1));
  EXPECT_FALSE(key->WriteBinary("B", std::vector<uint8_t>{1}));
  EXPECT_TRUE(reg.Values("K").empty());
  EXPECT_FALSE(reg.Calls().back().Ok);
  key.reset();
  EXPECT_EQ(reg.OpenKeys(), 0);
}

}  // namespace
}  // namespace platform::fake
