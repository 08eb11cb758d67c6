// The Linux outputs of the lamp byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "outputs.h"
#include "platform/posix/dev_port_output.h"
#include "platform/posix/ppdev_port_output.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;

using kivrel_test::TempDir;

using kivrel_test::ReadAll;

// Both files must hold the same four bytes in the order written. The bytes all differ, so a lost,
// doubled or swapped write shows up in the comparison.
TEST(Outputs, FanOutGivesEveryByteToEveryOutputInOrder) {
  TempDir dir;
  std::string error;
  auto outputs = OpenOutputs({{OutputSpec::Kind::Bytes, (dir / "a.bin").string()},
                              {OutputSpec::Kind::Bytes, (dir / "b.bin").string()}},
                             nullptr, &error);
  ASSERT_TRUE(outputs) << error;
  EXPECT_EQ(outputs->Size(), 2u);
  for (uint8_t v : {0x00, 0xC0, 0x18, 0xFF}) outputs->WriteByte(0x378, v);
  ASSERT_TRUE(outputs->Close(&error)) << error;
  // The length is given because the first byte is zero: without it the string would be built as a
  // C string and end up empty.
  EXPECT_EQ(ReadAll(dir / "a.bin"), std::string("\x00\xC0\x18\xFF", 4));
  EXPECT_EQ(ReadAll(dir / "b.bin"), std::string("\x00\xC0\x18\xFF", 4));
}

// Two kinds fail here, a file in a folder that does not exist and a device node that is missing.
// In both cases the message has to carry the name, since several outputs may be opened in one
// call.
TEST(Outputs, AnOutputThatCannotOpenIsNamed) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(OpenOutputs({{OutputSpec::Kind::Bytes, (dir / "no" / "such" / "x.bin").string()}},
                           nullptr, &error));
  EXPECT_NE(error.find("x.bin"), std::string::npos) << error;
  EXPECT_FALSE(
      OpenOutputs({{OutputSpec::Kind::Ppdev, (dir / "parport9").string()}}, nullptr, &error));
  EXPECT_NE(error.find("parport9"), std::string::npos) << error;
}

// /dev/port maps I/O address n to file offset n: a plain file of zeros as large as the I/O
// space of the parallel ports shows where each byte went.
class DevPortFile {
 public:
  // 0x400 bytes cover addresses 0 to 0x3FF, which takes in every address the tests below write to.
  DevPortFile() { kivrel_test::WriteAll(dir_ / "port", std::string(0x400, '\0')); }
  std::string Path() const { return dir_.File("port"); }
  std::string Bytes() const { return ReadAll(dir_ / "port"); }

 private:
  TempDir dir_;
};

TEST(Outputs, DevPortWritesTheByteAtThePortAddress) {
  DevPortFile fake;
  platform::posix::DevPortOutput port;
  std::string error;
  ASSERT_TRUE(port.Open(&error, fake.Path())) << error;
  port.WriteByte(0x378, 0x5A);
  port.WriteByte(0x278, 0xA5);
  port.Close();
  const std::string bytes = fake.Bytes();
  // An unchanged size shows that the bytes replaced zeros at their offsets and were not appended.
  // The zero at 0x379 shows that each write touches one byte only.
  ASSERT_EQ(bytes.size(), 0x400u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x378]), 0x5A);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x278]), 0xA5);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x379]), 0x00);
}

TEST(Outputs, DevPortNeverWritesAnAddressThatIsNotAParallelPort) {
  // A hand-edited "Data" could name the keyboard controller (0x60) or a disk controller.
  DevPortFile fake;
  platform::posix::DevPortOutput port;
  std::string error;
  ASSERT_TRUE(port.Open(&error, fake.Path())) << error;
  // 0x379 and 0x3BD lie one above the accepted 0x378 and 0x3BC, so the check has to match exact
  // base addresses; a range would let them through.
  for (uint16_t address : {0x60, 0x1F0, 0x379, 0x3BD}) port.WriteByte(address, 0xAB);
  port.WriteByte(0x3BC, 0x11);
  // 0x60 was the first address refused. It must still be named after three more refusals and one
  // good write.
  EXPECT_NE(port.WriteError().find("0x60"), std::string::npos) << port.WriteError();
  port.Close();
  const std::string bytes = fake.Bytes();
  EXPECT_EQ(bytes.find('\xAB'), std::string::npos) << "nothing reached a refused address";
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x3BC]), 0x11);
}

TEST(Outputs, PpdevOnSomethingThatIsNotAPortIsRefused) {
  TempDir dir;
  const fs::path notPort = dir / "plain";
  std::ofstream(notPort) << "x";
  platform::posix::PpdevPortOutput port;
  std::string error;
  // The plain file exists, so a check for existence is not enough: the refusal has to come from
  // claiming the port, and the message says so.
  EXPECT_FALSE(port.Open(notPort.string(), &error));
  EXPECT_NE(error.find("claim"), std::string::npos) << error;
}

TEST(Outputs, TerminalShowsLampOneOnTheLeftAndUndoesInversion) {
  // LC_ALL overrides LC_CTYPE, which overrides LANG, so both must go before LANG=C can decide the
  // glyphs. The change holds for the whole process and is not undone.
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C", 1);  // ASCII glyphs: O lit, . dark
  EngineState state;
  state.Amplitude[100] = 125;  // loudest bin at half scale: half the bar
  TerminalOutput plain(&state, stdout);
  // The top bit is lamp 1: 0xC1 is 1100 0001, so lamps 1, 2 and 8 are lit. Half of the 25 bar
  // places is 12.5, drawn as 12.
  EXPECT_EQ(plain.Line(0xC1), "  O O . . . . . O  [############             ]  0xC1");
  state.EffectInversion = true;
  TerminalOutput inverted(&state, stdout);
  // 0x3E is 0xC1 with every bit flipped, so the lamps look the same as above, while the hex column
  // still shows the byte as written.
  EXPECT_EQ(inverted.Line(0x3E), "  O O . . . . . O  [############             ]  0x3E");
  EXPECT_EQ(inverted.Line(0xFF), "  . . . . . . . .  [############             ]  0xFF");
}

}  // namespace
}  // namespace kivrel::host
