// The settings file in the registry editor's export format: round trip of the 26 values, a
// Windows UTF-16 export, refusal of malformed files with nothing overwritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "demo_preset.h"
#include "settings_file.h"

namespace kivrel::host {

using namespace platform;
namespace {

namespace fs = std::filesystem;

using kivrel_test::ReadAll;
using kivrel_test::TempDir;
using kivrel_test::WriteAll;

// Returns count integers as little-endian bytes, the last given value filling the rest.
// Int32s({250}, 576) is 576 times fa 00 00 00, 2304 bytes in all.
std::vector<uint8_t> Int32s(std::initializer_list<int32_t> values, std::size_t count) {
  std::vector<uint8_t> out;
  std::vector<int32_t> v(values);
  // A list longer than count would be cut here without notice, so count has to be at least the
  // number of values given.
  v.resize(count, v.empty() ? 0 : v.back());
  for (int32_t x : v)
    for (int b = 0; b < 4; ++b)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * b)));
  return out;
}

// The 26 values as the plug-in writes them on a first run, in its order.
struct Entry {
  std::string Name;
  // Chooses which of the next two fields counts: Bytes when true, Dword when false. The other is
  // left empty or zero.
  bool Binary;
  uint32_t Dword;
  std::vector<uint8_t> Bytes;
};
// The order is part of the expectation: the round trip and the demo preset are both compared with
// this list position by position.
std::vector<Entry> FirstRunValues() {
  auto d = [](const char* n, uint32_t v) { return Entry{n, false, v, {}}; };
  auto b = [](const char* n, std::vector<uint8_t> v) { return Entry{n, true, 0, std::move(v)}; };
  return {b("Config", Int32s({250}, 576)),
          d("Duration", 0),
          d("Kivrel", 1),
          d("RL", 1),
          d("CE", 1),
          d("Sens", 10),
          d("DownLimit", 10),
          d("UseAuto", 1),
          d("Auto", 300),
          d("Level", 14),
          d("Save", 1),
          d("EffectLevel", 0),
          d("EffectCMU", 1),
          d("EffectStreamy", 0),
          d("EffectInversion", 1),
          b("CMU",
            Int32s({0, 7, 161, 488, 508, 528, 548, 568, 5, 158, 185, 490, 510, 530, 550, 570}, 16)),
          b("Freq", Int32s({1, 1, 9, 2, 2, 9, 3, 3}, 8)),
          b("SensCMU", Int32s({0}, 8)),
          b("Steps", Int32s({0}, 400)),
          b("Interval", Int32s({1}, 10)),
          d("Speed", 25),
          d("Job1", 10),
          d("RunningFires", 0),
          d("Graphics", 1),
          d("Timer", 15),
          d("Data", 888)};
}

TEST(RegFile, FirstRunValuesSurviveTheRoundTripInOrder) {
  TempDir dir;
  // The folder "sub" is not there yet, so the save has to create it as well.
  const fs::path file = dir / "sub" / "settings.reg";
  std::string error;
  {
    auto reg = SettingsFile::Open(file, SettingsFile::Mode::ReadWrite, &error);
    ASSERT_TRUE(reg) << error;
    EXPECT_FALSE(reg->KeyExists("\\KivrelByTorvan"));
    auto key = reg->OpenKey("\\KivrelByTorvan", true);
    ASSERT_TRUE(key);
    for (const Entry& e : FirstRunValues())
      ASSERT_TRUE(e.Binary ? key->WriteBinary(e.Name, e.Bytes) : key->WriteDword(e.Name, e.Dword));
    // The key and the store are both still open here. They close at the end of this block, the key
    // first because it was declared last.
    EXPECT_FALSE(fs::exists(file)) << "saved when the key closes, not value by value";
  }
  ASSERT_TRUE(fs::exists(file)) << "closing the written key saves the file";
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // file begins. The stored key name has the root in front, which callers leave out.
  EXPECT_EQ(ReadAll(file).rfind("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n", 0), 0u);

  auto reg = SettingsFile::Open(file, SettingsFile::Mode::ReadOnly, &error);
  ASSERT_TRUE(reg) << error;
  ASSERT_TRUE(reg->KeyExists("\\KivrelByTorvan"));
  ASSERT_EQ(reg->Keys().size(), 1u);
  // A reference into the store, so reg must stay open for as long as the loop uses it.
  const auto& values = reg->Keys()[0].Values;
  const std::vector<Entry> expected = FirstRunValues();
  ASSERT_EQ(values.size(), 26u);
  auto key = reg->OpenKey("\\KivrelByTorvan", false);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Entry& e = expected[i];
    EXPECT_EQ(values[i].Name, e.Name) << "order kept";
    if (e.Binary) {
      EXPECT_EQ(key->KindOf(e.Name), RegistryValueKind::Binary) << e.Name;
      EXPECT_EQ(key->ReadBinary(e.Name), e.Bytes) << e.Name;
      // Reading with the wrong type has to give nothing; the bytes must not be turned into a
      // number.
      EXPECT_FALSE(key->ReadDword(e.Name)) << e.Name;
    } else {
      EXPECT_EQ(key->KindOf(e.Name), RegistryValueKind::Dword) << e.Name;
      EXPECT_EQ(key->ReadDword(e.Name), e.Dword) << e.Name;
    }
  }
  EXPECT_EQ(key->KindOf("NoSuchValue"), RegistryValueKind::Missing);
}

TEST(RegFile, WrapsHexLinesAsTheEditorDoes) {
  // The value is 2304 bytes long, enough to need many continuation lines. Splitting at the line
  // feed leaves the carriage return on each line, which is why the expected texts end in one.
  std::string text = regfile::FormatHexValue("\"Config\"", Int32s({250}, 576));
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_GT(all.size(), 2u);
  // The name and "=hex:" take 13 characters, 22 bytes at three characters each take 66, and the
  // backslash makes 80. Later lines start with two spaces and hold 25 bytes.
  EXPECT_EQ(
      all[0],
      "\"Config\"=hex:fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,\\\r");
  EXPECT_EQ(all[1],
            "  00,00,fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,00,00,fa,00,00,\\\r");
  // 81 is 80 visible characters and the carriage return. The last line is left out of the loop.
  for (std::size_t i = 0; i + 1 < all.size(); ++i) EXPECT_LE(all[i].size(), 81u) << "line " << i;
  EXPECT_EQ(all.back().back(), '0') << "the last line has no comma or backslash";
  // An empty value keeps its prefix, so it can be told from a value that is missing.
  EXPECT_EQ(regfile::FormatHexValue("\"E\"", {}), "\"E\"=hex:");
}

// UTF-16LE with BOM, as a Windows export writes it.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  // A zero after each character makes a correct UTF-16LE unit for ASCII only; other text would
  // come out wrong.
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(RegFile, ReadsAWindowsExportAndWritesItBackAsRegedit4KeepingWhatItDoesNotUse) {
  TempDir dir;
  const fs::path file = dir / "export.reg";
  // Mixes what the program reads with what it must only carry along: a string, a hex(7) value and
  // a key of another program. The CMU value is split over two lines to exercise the continuation.
  WriteAll(file, Utf16("Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n"
                       "\"Duration\"=dword:0000012c\r\n"
                       "\"CMU\"=hex:00,00,00,00,07,00,\\\r\n"
                       "  00,00\r\n"
                       "\"Note\"=\"made on Windows\"\r\n"
                       "\"Multi\"=hex(7):41,00,00,00\r\n"
                       "\"Raw\"=hex(3):01,02\r\n\r\n"
                       "[HKEY_CURRENT_USER\\Other\\Sub]\r\n"
                       "@=\"x\"\r\n"));
  std::string error;
  {
    auto reg = SettingsFile::Open(file, SettingsFile::Mode::ReadWrite, &error);
    ASSERT_TRUE(reg) << error;
    auto key = reg->OpenKey("\\KivrelByTorvan", false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadDword("Duration"), 300u);
    EXPECT_EQ(key->ReadBinary("CMU"), (std::vector<uint8_t>{0, 0, 0, 0, 7, 0, 0, 0}));
    // Type 3 is the registry's binary type, so hex(3) reads like plain hex and is saved in that
    // shorter form below.
    EXPECT_EQ(key->ReadBinary("Raw"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(key->KindOf("Note"), RegistryValueKind::Other);
    EXPECT_EQ(key->KindOf("duration"), RegistryValueKind::Dword) << "names are case-insensitive";
    EXPECT_TRUE(reg->KeyExists("\\Other")) << "a subkey implies its parent";
    // The one change in this block. Without a changed value the file would stay in UTF-16, as the
    // save tests further down show.
    EXPECT_TRUE(key->WriteDword("Duration", 120));
  }
  const std::string saved = ReadAll(file);
  // The whole file is compared, so nothing may be lost or reordered. 120 becomes 00000078, and the
  // eight CMU bytes now fit on one line.
  EXPECT_EQ(saved,
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n"
            "\"Duration\"=dword:00000078\r\n"
            "\"CMU\"=hex:00,00,00,00,07,00,00,00\r\n"
            "\"Note\"=\"made on Windows\"\r\n"
            "\"Multi\"=hex(7):41,00,00,00\r\n"
            "\"Raw\"=hex:01,02\r\n\r\n"
            "[HKEY_CURRENT_USER\\Other\\Sub]\r\n"
            "@=\"x\"\r\n\r\n");
}

struct Malformed {
  std::string Text;
  // Counted from 1, as an editor shows it.
  int Line;
  std::string Says;
};

class RegFileMalformed : public ::testing::TestWithParam<Malformed> {};

// Opens for reading and writing, so a rewrite would be possible, then checks that the bytes are
// the same and the folder holds one entry.
TEST_P(RegFileMalformed, IsRefusedWithItsLineAndLeftAsItWas) {
  const Malformed m = GetParam();
  TempDir dir;
  const fs::path file = dir / "settings.reg";
  WriteAll(file, m.Text);
  std::string error;
  EXPECT_FALSE(SettingsFile::Open(file, SettingsFile::Mode::ReadWrite, &error));
  // The message must carry the path and line as "path:line:", so the user can find the fault in a
  // file edited by hand.
  EXPECT_NE(error.find(file.string() + ":" + std::to_string(m.Line) + ":"), std::string::npos)
      << error;
  EXPECT_NE(error.find(m.Says), std::string::npos) << error;
  EXPECT_EQ(ReadAll(file), m.Text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1)
      << "no temporary file left beside it";
}

constexpr const char* Head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\KivrelByTorvan]\n";
std::string WithHead(const char* body) { return std::string(Head) + body; }

// The reported line is the one at fault: a bad pair on a continuation line gives 5, while a value
// whose continuation never comes gives 4, where it began. The duplicate row differs only in case,
// since names are compared without it, and must point back to the first use.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileMalformed,
    ::testing::Values(
        Malformed{"[HKEY_CURRENT_USER\\KivrelByTorvan]\n\"Sens\"=dword:0000000a\n", 1,
                  "first line"},
        Malformed{"", 1, "empty"},
        Malformed{"REGEDIT4\n\"Sens\"=dword:0000000a\n", 2, "before the first [key]"},
        Malformed{
            WithHead("\"Sens\"=dword:0000000a\n\"Duration\"=dword:12345678\n\"Level\"=dword:1g\n"),
            6, "dword"},
        Malformed{WithHead("\"Sens\"=dword:000000000a\n"), 4, "dword"},
        Malformed{WithHead("\"CMU\"=hex:00,01,\\\n  02,zz,03\n"), 5, "hex"},
        Malformed{WithHead("\"CMU\"=hex:00,01,\\\n"), 4, "past the end"},
        Malformed{WithHead("\"Sens\"=dword:1\n\"Duration\"=dword:2\n\"sens\"=dword:3\n"), 6,
                  "twice (first on line 4)"},
        Malformed{WithHead("\"Sens=dword:1\n"), 4, "closing quote"},
        Malformed{WithHead("Sens=dword:1\n"), 4, "expected a [key]"},
        Malformed{WithHead("\"Sens\"=word:1\n"), 4, "unknown value type"},
        Malformed{WithHead("\"Sens\"=-\n"), 4, "deleting"},
        Malformed{WithHead("[HKEY_CURRENT_USER\\Broken\n"), 4, "']'"},
        Malformed{WithHead("\"Name\"=\"unterminated\n"), 4, "quoted"},
        Malformed{WithHead("\"Se\x01ns\"=dword:1\n"), 4, "control character"},
        // Far more digits than an int holds: refused, without overflowing on the way.
        Malformed{WithHead("\"CMU\"=hex:00,ffffffffffffffffffffffffffffffffffffffff\n"), 4,
                  "more than two digits"},
        Malformed{WithHead("\"Sens\"=dword:1\n\"Spe\red\"=dword:2\n"), 5, "control character"}));

TEST(RegFile, AUtf16FileWithABrokenSurrogateIsRefused) {
  TempDir dir;
  const fs::path file = dir / "bad16.reg";
  std::string bytes = Utf16("Windows Registry Editor Version 5.00\r\n");
  // The unit is D800, low byte first. The length is given because that first byte is zero and
  // would otherwise end the string.
  bytes += std::string("\x00\xD8", 2);  // a high surrogate with nothing after it
  WriteAll(file, bytes);
  std::string error;
  EXPECT_FALSE(SettingsFile::Open(file, SettingsFile::Mode::ReadWrite, &error));
  EXPECT_NE(error.find("UTF-16"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(file), bytes);
}

TEST(RegFile, ReadOnlyStoreTakesWritesInMemoryAndNeverTouchesTheFile) {
  TempDir dir;
  const fs::path file = dir / "settings.reg";
  const std::string original = WithHead("\"Sens\"=dword:0000000a\n");
  WriteAll(file, original);
  std::string error;
  {
    // Even with create set, a read-only store hands out a key that can be written. The new value
    // is visible through that key, but Save refuses and closing leaves the file alone.
    auto reg = SettingsFile::Open(file, SettingsFile::Mode::ReadOnly, &error);
    ASSERT_TRUE(reg) << error;
    auto key = reg->OpenKey("\\KivrelByTorvan", true);
    EXPECT_TRUE(key->WriteDword("Sens", 99));
    EXPECT_EQ(key->ReadDword("Sens"), 99u);
    EXPECT_FALSE(reg->Save(&error));
  }
  EXPECT_EQ(ReadAll(file), original);

  // A missing file stays missing too.
  const fs::path none = dir / "none.reg";
  {
    auto reg = SettingsFile::Open(none, SettingsFile::Mode::ReadOnly, &error);
    ASSERT_TRUE(reg);
    // The key is a temporary and closes at the end of this statement, the store at the end of the
    // block; neither may create the file.
    reg->OpenKey("\\KivrelByTorvan", true)->WriteDword("Sens", 1);
  }
  EXPECT_FALSE(fs::exists(none));
}

// Saving over the user's file: the writes of a Quit, and what the file looks like afterwards.
class RegFileSave : public ::testing::Test {
 protected:
  // Runs before each test, so every one starts from the same bytes.
  void SetUp() override { WriteAll(file_, original_); }
  // Opens the file, writes Sens (and the other values unchanged), closes the key.
  std::string QuitWriting(uint32_t sens, const fs::path& path) {
    std::string error;
    auto reg = SettingsFile::Open(path, SettingsFile::Mode::ReadWrite, &error);
    // The prefix tells a failed open from a failed save; an empty result means that both went
    // well.
    if (!reg) return "open: " + error;
    {
      // The inner block closes the key, which triggers the save, before LastSaveError is read.
      auto key = reg->OpenKey("\\KivrelByTorvan", true);
      key->WriteDword("Sens", sens);
      // The same bytes as in the file, so Sens alone decides whether anything has changed.
      key->WriteBinary("CMU", std::vector<uint8_t>{0, 0, 0, 0, 7, 0, 0, 0});
    }
    return reg->LastSaveError();
  }
  TempDir dir_;
  // Built from dir_, which therefore has to be declared before it.
  const fs::path file_ = dir_ / "settings.reg";
  // Differs on purpose from the layout the program writes: a comment, bare line feeds and a
  // one-digit dword. Any rewrite would alter it, so equal bytes prove the file was left alone.
  const std::string original_ =
      "REGEDIT4\n; the user's own comment\n[HKEY_CURRENT_USER\\KivrelByTorvan]\n"
      "\"Sens\"=dword:a\n\"CMU\"=hex:00,00,00,00,07,00,00,00\n";
};

TEST_F(RegFileSave, WritingBackWhatWasReadLeavesTheFileByteForByte) {
  // 10 is the "a" already in the file. The comparison has to be by value, since the program itself
  // would write it with eight digits.
  EXPECT_EQ(QuitWriting(10, file_), "");
  EXPECT_EQ(ReadAll(file_), original_) << "comments, spelling and line ends kept";

  // A Windows export in UTF-16 keeps its encoding too.
  const std::string utf16 = Utf16(
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\KivrelByTorvan]\r\n"
      "\"Sens\"=dword:0000000a\r\n\"CMU\"=hex:00,00,00,00,07,00,00,00\r\n");
  WriteAll(file_, utf16);
  EXPECT_EQ(QuitWriting(10, file_), "");
  EXPECT_EQ(ReadAll(file_), utf16);

  EXPECT_EQ(QuitWriting(11, file_), "");
  // The search is for plain ASCII in the raw bytes, so it also shows that a changed UTF-16 file is
  // saved as single-byte text.
  EXPECT_NE(ReadAll(file_).find("\"Sens\"=dword:0000000b"), std::string::npos) << "a change saves";
}

TEST_F(RegFileSave, AReadOnlyFileIsRefusedAndKept) {
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string error = QuitWriting(11, file_);
  // There is no "open: " in front, so a read-only file can still be opened and only the save is
  // refused. The mode has to be looked at for that: replacing a file by a rename needs rights on
  // the folder, not on the file.
  EXPECT_EQ(error, file_.string() + " is read-only");
  EXPECT_EQ(ReadAll(file_), original_);
  EXPECT_EQ(fs::status(file_).permissions(),
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator{}), 1)
      << "no temporary file left beside it";
}

TEST_F(RegFileSave, ALinkIsWrittenThroughAndTheModeKept) {
  // A mode narrower than the usual default, so a replacement file created without copying the mode
  // would show.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(dir_ / "elsewhere");
  const fs::path link = dir_ / "elsewhere" / "link.reg";
  // A relative target counts from the link's own folder, not from the current one, so the save has
  // to resolve it from there.
  fs::create_symlink("../settings.reg", link);
  EXPECT_EQ(QuitWriting(11, link), "");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_NE(ReadAll(file_).find("dword:0000000b"), std::string::npos) << "its target changed";
  EXPECT_EQ(fs::status(file_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegFileSave, AStaleTemporaryFileOfAnInterruptedSaveIsCleanedUp) {
  // A temporary file is named after its target with ".tmp-" and a suffix. The first two differ
  // only in age, the third in the file it belongs to.
  const fs::path stale = dir_ / "settings.reg.tmp-AbC123", fresh = dir_ / "settings.reg.tmp-XyZ789",
                 other = dir_ / "notes.reg.tmp-AbC123";
  for (const fs::path& p : {stale, fresh, other}) WriteAll(p, "half a save");
  // The files have just been written, so their times are set back by hand; fresh keeps the present
  // time.
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(stale, hourAgo);
  fs::last_write_time(other, hourAgo);
  // An ordinary open, write and close; the cleanup needs no call of its own.
  EXPECT_EQ(QuitWriting(11, file_), "");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh)) << "a save in progress elsewhere is left alone";
  EXPECT_TRUE(fs::exists(other)) << "another file's temporary is not ours";
}

TEST(RegFile, AGivenPathMustBeASettingsFileOrANewRegFileInAnExistingFolder) {
  TempDir dir;
  WriteAll(dir / "old.txt", "REGEDIT4\n");
  struct Case {
    fs::path Path;
    bool Accepted;
    std::string Says;
  } cases[] = {
      {dir / "new.reg", true, ""},
      {dir / "old.txt", true, ""},  // an existing file: Open judges its content
      {dir / "demo", false, "ending in .reg"},
      {dir / "missing" / "new.reg", false, "does not exist"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Only the path is judged here. new.reg is accepted although it does not exist, while "demo"
    // is refused for its ending, which keeps a mistyped word from becoming a settings file.
    EXPECT_EQ(CheckGivenSettingsPath(c.Path, &error), c.Accepted) << c.Path;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "missing")) << "no folder is made";
  }

  // Opening a FIFO to read waits for a writer, and there is none here. The file type has to be
  // checked first, or this test would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.reg").c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(SettingsFile::Open(dir / "fifo.reg", SettingsFile::Mode::ReadWrite, &error))
      << "a FIFO would block the read";
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

TEST(RegFile, OpeningAMissingKeyWithoutCreateGivesNull) {
  // A caller that does not want the message may pass null for the error, as here with text that
  // parses.
  auto reg = SettingsFile::FromText(WithHead(""), "text", nullptr);
  ASSERT_TRUE(reg);
  EXPECT_FALSE(reg->OpenKey("\\Elsewhere", false));
  EXPECT_TRUE(reg->OpenKey("\\KivrelByTorvan", false));
  EXPECT_FALSE(reg->OpenKey("\\", true)) << "the root itself is not a key of ours";
}

// Null means the variable is removed, which is not the same as setting it to an empty text.
void SetOrUnset(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(RegFile, DefaultPathFollowsXdgConfigHomeThenHome) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied because the pointers from getenv may no longer hold the old text once setenv has run.
  // Afterwards the pointers serve only to tell whether the variable was set.
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  struct Row {
    const char* Xdg;
    const char* Home;
    const char* Expected;
  } rows[] = {{"/cfg", "/home/u", "/cfg/kivrel/settings.reg"},
              {nullptr, "/home/u", "/home/u/.config/kivrel/settings.reg"},
              {"relative", "/home/u", "/home/u/.config/kivrel/settings.reg"},
              {nullptr, nullptr, ""}};
  // A relative XDG_CONFIG_HOME is passed over as if it were unset, and with no HOME either the
  // path is empty.
  for (const Row& r : rows) {
    SetOrUnset("XDG_CONFIG_HOME", r.Xdg);
    SetOrUnset("HOME", r.Home);
    EXPECT_EQ(DefaultSettingsPath().string(), r.Expected);
  }
  // Puts the environment back for the tests that follow in this process, removing a variable that
  // was not there before.
  SetOrUnset("XDG_CONFIG_HOME", oldXdg ? savedXdg.c_str() : nullptr);
  SetOrUnset("HOME", oldHome ? savedHome.c_str() : nullptr);
}

TEST(RegFile, TheDemoPresetIsAComplete26ValueFileInOurOwnLayoutThatLightsBands) {
  std::string error;
  const std::string_view text = kivrel::host::DemoPresetText();
  auto reg = SettingsFile::FromText(text, "demo.reg", &error);
  ASSERT_TRUE(reg) << error;
  // Parsing and writing must reproduce the text exactly, so a preset edited by hand into another
  // layout fails here.
  EXPECT_EQ(reg->ToText(), text) << "demo.reg is kept in the layout the program writes";
  auto key = reg->OpenKey("\\KivrelByTorvan", false);
  ASSERT_TRUE(key);
  ASSERT_EQ(reg->Keys()[0].Values.size(), 26u);
  const std::vector<Entry> names = FirstRunValues();
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(reg->Keys()[0].Values[i].Name, names[i].Name);
    EXPECT_EQ(key->KindOf(names[i].Name),
              names[i].Binary ? RegistryValueKind::Binary : RegistryValueKind::Dword);
    if (names[i].Binary) {
      // Compares sizes, not contents, since the preset is free to choose other values than a first
      // run.
      EXPECT_EQ(key->ReadBinary(names[i].Name)->size(), names[i].Bytes.size());
    }
  }
  EXPECT_EQ(key->ReadDword("EffectCMU"), 1u);
  const std::vector<uint8_t> sens = *key->ReadBinary("SensCMU");
  // The value holds eight 32-bit numbers, low byte first, so 4 * b is the lowest byte for band b.
  // The first-run values are all zero here.
  for (std::size_t b = 0; b < 8; ++b) EXPECT_GT(sens[4 * b], 0) << "band " << b + 1 << " can light";
}

}  // namespace
}  // namespace kivrel::host
