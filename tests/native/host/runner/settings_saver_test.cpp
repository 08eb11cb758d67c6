// Saving away from the engine's thread: the snapshot's values land in the file beside what the
// file already holds, what is pending is written before Finish returns, and a failed save is
// reported.
#include "settings_saver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace kivrel::host {
namespace {

constexpr const char* Existing =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n\"Duration\"=dword:00000001\r\n"
    "\"Kept\"=\"a string the plug-in does not use\"\r\n\r\n";

std::unique_ptr<SettingsFile> Snapshot(uint32_t duration) {
  std::string error;
  auto s = SettingsFile::FromText("REGEDIT4\r\n\r\n", "snapshot", &error);
  auto key = s->OpenKey("\\KivrelByTorvan", true);
  key->WriteDword("Duration", duration);
  const uint8_t curve[] = {1, 0, 0, 0, 2, 0, 0, 0};
  key->WriteBinary("Config", curve);
  return s;
}

TEST(SettingsSaver, WritesTheSnapshotIntoTheFileAndKeepsTheRest) {
  kivrel_test::TempDir dir;
  const auto path = dir / "settings.reg";
  { std::ofstream(path, std::ios::binary) << Existing; }
  std::string error;
  auto file = SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, &error);
  ASSERT_TRUE(file) << error;
  SettingsSaver saver(*file);
  for (uint32_t d = 2; d <= 40; ++d) saver.Save(Snapshot(d));
  saver.Finish();
  EXPECT_EQ(saver.LastError(), "");
  const std::string text = kivrel_test::ReadAll(path);
  EXPECT_NE(text.find("\"Duration\"=dword:00000028"), std::string::npos) << "the newest: " << text;
  EXPECT_NE(text.find("\"Config\"=hex:01,00,00,00,02,00,00,00"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Kept\"=\"a string the plug-in does not use\""), std::string::npos);
}

TEST(SettingsSaver, AFailedSaveIsReported) {
  kivrel_test::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const auto path = dir / "folder" / "settings.reg";
  std::string error;
  auto file = SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, &error);
  ASSERT_TRUE(file) << error;
  // The folder becomes a file: nothing can be written there, not even by root.
  std::filesystem::remove(dir / "folder");
  std::ofstream(dir / "folder") << "in the way";
  SettingsSaver saver(*file);
  saver.Save(Snapshot(7));
  saver.Flush();
  EXPECT_NE(saver.LastError(), "");
  saver.Finish();
  EXPECT_EQ(kivrel_test::ReadAll(dir / "folder"), "in the way");
}

}  // namespace
}  // namespace kivrel::host
