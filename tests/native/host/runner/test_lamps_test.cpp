// The wiring check's steps, and a run stopped half-way still leaving the lamps off.
#include "test_lamps.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivrel::host {
namespace {

// Keeps the writes in order together with their address, so a test can check the sequence and what
// was written last, not just the final state of the port.
struct Recorder : platform::PortOutput {
  std::vector<std::pair<uint16_t, uint8_t>> Writes;
  void WriteByte(uint16_t address, uint8_t value) override { Writes.push_back({address, value}); }
};

TEST(LampTest, StoppedHalfWayEndsWithTheLampsOff) {
  for (bool inverted : {false, true}) {
    Recorder port;
    int waits = 0;
    std::FILE* sink = std::tmpfile();
    // The wait callback answers true twice and false on its third call, so exactly three lamps
    // have been lit when the run stops; the false result reports that it did not finish.
    EXPECT_FALSE(RunLampTest(port, 0x278, inverted, sink, false, [&] { return ++waits < 3; }));
    std::fclose(sink);
    // Inversion flips all eight bits: lamp 1 is 0x80 plainly and 0x7F inverted, and all off is
    // 0x00 or 0xFF. The last expected write is that off byte.
    const uint8_t x = inverted ? 0xFF : 0x00;
    const std::vector<std::pair<uint16_t, uint8_t>> expected{{0x278, uint8_t(0x80 ^ x)},
                                                             {0x278, uint8_t(0x40 ^ x)},
                                                             {0x278, uint8_t(0x20 ^ x)},
                                                             {0x278, x}};
    EXPECT_EQ(port.Writes, expected) << "inverted " << inverted;
  }
}

TEST(LampTest, LinesShowTheLampsAndThePortByte) {
  // Index 1 is lamp 2, whose 0x40 inverted gives 0xBF.
  const std::vector<LampTestStep> steps = LampTestSteps();
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(LampTestLine(steps[1], true, true),
            "lamp 2: data bit 6 (D6), pin 8    \u00B7 \u25CF \u00B7 \u00B7 \u00B7 \u00B7 "
            "\u00B7 \u00B7  port 0xBF (inverted)");
  EXPECT_EQ(LampTestLine(steps[8], false, false),
            "all eight lamps                   O O O O O O O O  port 0xFF");
}

}  // namespace
}  // namespace kivrel::host
