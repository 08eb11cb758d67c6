/*
 * Checks the integer conversions, the TIniFile class that raises exceptions on failed writes, and
 * the text INI implementation beneath it. The file tests work on real files in a TempDir of their
 * own, so none depends on what another left behind. Reads are checked against a prepared file.
 * Writes are checked by comparing the whole file, so a changed line ending, blank line or
 * neighbouring key also fails the test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "inifiles.h"
#include "fakes/ini_file_text.h"
#include "temp_dir.h"

namespace companion {
namespace {

namespace fs = std::filesystem;

using kivrel_test::ReadAll;
using kivrel_test::TempDir;
using kivrel_test::WriteAll;

// ---- StrToInt ----

TEST(StrToInt, AcceptsSignedDecimalAndDollarHex) {
  // The edges matter here. The lowest int is written as -2147483647 - 1 because 2147483648 does
  // not fit an int literal. Hex takes the full 32-bit pattern, so $FFFFFFFF is -1, and leading
  // zeros don't count against its width: $000000001 has nine digits and is still 1.
  const struct {
    const char* Text;
    int Value;
  } cases[] = {
      {"0", 0},
      {"191", 191},
      {"-5", -5},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$000000001", 1},
      {"500", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(StrToInt(c.Text), c.Value);
  }
}

TEST(StrToInt, RefusesEverythingElseWithTheTextInTheMessage) {
  // Blanks are not trimmed, and a sign or "$" needs digits after it. 2147483648 and -2147483649
  // lie one step outside the int range, $100000000 needs 33 bits, and the last number exceeds even
  // a signed 64-bit integer.
  for (const char* text :
       {"", "-", "+", "$", "x", "1a", "F10", " 1", "1 ", "1.0", "1e3", "0x10", "2147483648",
        "-2147483649", "$100000000", "--1", "+-1", "$G", "12345678901234567890"}) {
    SCOPED_TRACE(text);
    try {
      StrToInt(text);
      // Reached only when StrToInt returned; without it a wrongly accepted text would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(IntToStr, PlainDecimalWithMinusOnlyForNegatives) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(300), "300");
  EXPECT_EQ(IntToStr(-40), "-40");
}

// ---- TIniFile ----

TEST(TIniFile, FailedWriteRaisesUnableToWriteWithThePath) {
  TempDir dir;
  platform::IniFileTextSystem files;
  // The folder does not exist, so the temporary file for the write cannot be created there.
  const std::string path = dir.File("missing-folder/Setup.ini");
  TIniFile ini(files, path);
  try {
    ini.WriteString("Pos", "Top", "113");
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  // The failed write must not create the folder either.
  EXPECT_FALSE(fs::exists(dir.File("missing-folder")));
}

TEST(TIniFile, ReadsAndWritesThroughTheFile) {
  TempDir dir;
  platform::IniFileTextSystem files;
  TIniFile ini(files, dir.File("Setup.ini"));
  ini.WriteString("Uroven", "U1", "120");
  EXPECT_EQ(ini.ReadString("Uroven", "U1", ""), "120");
  EXPECT_EQ(ini.ReadString("Uroven", "U2", "dflt"), "dflt");
}

// ---- The private-profile semantics of our text implementation ----

TEST(IniFileText, ReadsLikeThePrivateProfileFunctions) {
  TempDir dir;
  const std::string path = dir.File("a.ini");
  // Mixes CR LF, LF and lone CR endings in one file, starts with a byte order mark, and ends
  // without a line end. The repeated Left and the second [Pos] are there to show that the first
  // match wins.
  WriteAll(path,
           "\xEF\xBB\xBF"
           "top=outside any section\r\n"
           "[Pos]\r\n"
           "Left=191\r\n"
           "  top  =   -40   \r\n"
           "; Right=5\r\n"
           "Bare\r\n"
           "Quoted=\"  12 \"\r\n"
           "Single='x'\r\n"
           "Half=\"x\r\n"
           "Empty=\r\n"
           "Left=999\r\n"
           "[ uroven ]  trailing text\n"
           "U1=300\n"
           "[Pos]\r\n"
           "Later=1\r\n"
           "[Fon]\r"
           "F9=1");
  platform::IniFileText ini(path);
  // Some results follow from the order of steps. The comment test comes before the search for "=",
  // so "; Right=5" yields no key. Blanks are trimmed before quotes are removed, so those inside
  // the quotes survive. Half has no closing quote and keeps its opening one. The search for Later
  // stops at [ uroven ], before the second [Pos].
  const struct {
    const char* Section;
    const char* Key;
    const char* Expected;
  } cases[] = {
      {"Pos", "Left", "191"},                                // the first of two keys counts
      {"POS", "LEFT", "191"},                                // names ignore case
      {"pos", "Top", "-40"},                                 // blanks around key and value go
      {"Pos", "; Right", "dflt"},                            // comments are no keys
      {"Pos", "Right", "dflt"},    {"Pos", "Bare", "dflt"},  // a key without '=' has no value
      {"Pos", "Quoted", "  12 "},  // one pair of quotes goes, the blanks inside stay
      {"Pos", "Single", "x"},      {"Pos", "Half", "\"x"},  {"Pos", "Empty", ""},
      {"Pos", "Later", "dflt"},  // only the first section of a name counts
      {"Uroven", "U1", "300"},   // bracket name trimmed, text after ']' ignored, LF lines
      {"Fon", "F9", "1"},        // CR-only line end, no end at the last line
      {"Missing", "Left", "dflt"}, {"", "top", "dflt"},  // lines before the first section belong to
                                                         // none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    // The default "dflt" occurs nowhere in the file, so an empty value, as for Empty, can be told
    // from a missing one.
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "dflt"), c.Expected);
  }
}

TEST(IniFileText, MissingOrUnreadableFileGivesTheDefault) {
  TempDir dir;
  EXPECT_EQ(platform::IniFileText(dir.File("none.ini")).ReadString("Pos", "Left", ""), "");
  // The default is trimmed like a stored value, so " 7 " comes back as "7".
  EXPECT_EQ(platform::IniFileText(dir.File("none.ini")).ReadString("Pos", "Left", " 7 "), "7");
  // A folder at this path exists but cannot be read as a file, which is a different branch from
  // the missing file above.
  fs::create_directories(dir.File("folder.ini"));
  EXPECT_EQ(platform::IniFileText(dir.File("folder.ini")).ReadString("Pos", "Left", "d"), "d");
}

TEST(IniFileText, WriteCreatesTheFileAndSections) {
  TempDir dir;
  const std::string path = dir.File("Setup.ini");
  platform::IniFileText ini(path);
  EXPECT_TRUE(ini.WriteString("Pos", "Top", "113"));
  EXPECT_TRUE(ini.WriteString("Pos", "Left", "191"));
  EXPECT_TRUE(ini.WriteString("Uroven", "U1", "0"));
  // A new file has no line ending to copy, so CR LF is used. Left joins the existing [Pos], and a
  // blank line is put before the new section.
  EXPECT_EQ(ReadAll(path), "[Pos]\r\nTop=113\r\nLeft=191\r\n\r\n[Uroven]\r\nU1=0\r\n");
  EXPECT_FALSE(fs::exists(path + ".tmp~"));
}

TEST(IniFileText, WriteReplacesInPlaceAndKeepsEverythingElse) {
  TempDir dir;
  const std::string path = dir.File("Setup.ini");
  // Uses LF throughout, so a CR LF in an added line would show, and leaves the last line without
  // an end.
  const std::string before =
      "; levels for the lamps\n"
      "[pos]\n"
      "  LEFT = 10 \n"
      "Top=20\n"
      "\n"
      "[Uroven]\n"
      "U1=5\n"
      "Other=kept\n"
      "\n"
      "\n"
      "[Fon]\n"
      "F9=0";
  WriteAll(path, before);
  platform::IniFileText ini(path);
  // The line is rebuilt from the trimmed name in the file, so "  LEFT = 10 " becomes "LEFT=-3" and
  // loses its blanks.
  EXPECT_TRUE(ini.WriteString("Pos", "Left", "-3"));    // key spelling of the file is kept
  // The new key goes after the last non-blank line, "Other=kept", so the two blank lines still
  // separate the sections.
  EXPECT_TRUE(ini.WriteString("Uroven", "U2", "300"));  // added after the section's last line
  // "F9=0" must get a line end first, or the result would be "F9=0F10=1".
  EXPECT_TRUE(ini.WriteString("fon", "F10", "1"));      // last line had no line end
  EXPECT_EQ(ReadAll(path),
            "; levels for the lamps\n"
            "[pos]\n"
            "LEFT=-3\n"
            "Top=20\n"
            "\n"
            "[Uroven]\n"
            "U1=5\n"
            "Other=kept\n"
            "U2=300\n"
            "\n"
            "\n"
            "[Fon]\n"
            "F9=0\n"
            "F10=1\n");
  EXPECT_EQ(ini.ReadString("POS", "left", ""), "-3");
}

TEST(IniFileText, RefusedWritesChangeNothing) {
  TempDir dir;
  const std::string path = dir.File("Setup.ini");
  WriteAll(path, "[Pos]\r\nTop=1\r\n");
  platform::IniFileText ini(path);
  // Each of these would read back as something else: a line break starts a new line, "]" cuts the
  // section name short, "=" splits the key early, and a leading "[" or ";" turns the key into a
  // section or a comment. Empty and blank names are refused as well.
  const struct {
    const char* Section;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"Pos", "Top", "1\r\n[Evil]"}, {"Pos", "To\np", "1"}, {"Po]s", "Top", "1"},
      {"Pos", "T=p", "1"},           {"", "Top", "1"},      {"Pos", "  ", "1"},
      {"Pos", "[Top", "1"},          {"Pos", ";Top", "1"},  {"P\ros", "Top", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_FALSE(ini.WriteString(c.Section, c.Key, c.Value));
  }
  EXPECT_EQ(ReadAll(path), "[Pos]\r\nTop=1\r\n");
  // A path that is a folder, or lies in a missing folder, cannot be written either.
  fs::create_directories(dir.File("folder.ini"));
  // Loading fails for a folder, so this write ends before anything is saved; the next one fails at
  // creating its temporary file.
  EXPECT_FALSE(platform::IniFileText(dir.File("folder.ini")).WriteString("Pos", "Top", "1"));
  EXPECT_FALSE(platform::IniFileText(dir.File("no/Setup.ini")).WriteString("Pos", "Top", "1"));
  EXPECT_FALSE(fs::exists(dir.File("no")));

  // A read-only file stays as it is, whoever writes (root could open it for writing).
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  // No write bit is left, so the save gives up on the mode alone, before it tries to open the
  // file.
  EXPECT_FALSE(ini.WriteString("Pos", "Top", "2"));
  EXPECT_EQ(ReadAll(path), "[Pos]\r\nTop=1\r\n");
}

TEST(IniFileText, AWriteKeepsThePermissionsAndGoesThroughALink) {
  TempDir dir;
  const std::string path = dir.File("Setup.ini"), link = dir.File("link.ini");
  WriteAll(path, "[Pos]\r\nTop=1\r\n");
  // The write replaces the file with a new one, so this mode survives only because it is copied
  // over before the rename.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  // The link's target is relative and is resolved from the link's own folder.
  fs::create_symlink("Setup.ini", link);
  EXPECT_TRUE(platform::IniFileText(link).WriteString("Pos", "Top", "2"));
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(ReadAll(path), "[Pos]\r\nTop=2\r\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write)
      << "a private file stays private";
  // The temporary file is made beside the link's target, so its name comes from Setup.ini and not
  // from link.ini.
  EXPECT_FALSE(fs::exists(dir.File("Setup.ini.tmp~")));
}

}  // namespace
}  // namespace companion
