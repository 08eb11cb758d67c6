// The USB-serial relay board output against a pseudo-terminal pair: the test holds the
// terminal's master side, the output writes to its other end as it would to /dev/ttyUSB0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "output_serial.h"
#include "outputs.h"

namespace kivrel::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Owns the master side and knows the path of the other end. The output under test opens that path
// itself, so Read sees exactly what a board would receive.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt. If any step fails the path
    // stays empty, which the tests check before going on.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) device_ = ptsname(master_);
  }
  ~PseudoTerminal() { CloseMaster(); }
  const std::string& Device() const { return device_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    // Marks the descriptor as closed, so the destructor after an explicit CloseMaster does not
    // close a number the system may have given out again.
    master_ = -1;
  }
  // Exactly `n` bytes, or what came before a quiet `timeout`.
  Bytes Read(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    Bytes got;
    while (got.size() < n) {
      pollfd p{master_, POLLIN, 0};
      // The timeout starts again for each wait, so it limits the silence between bytes and not the
      // whole call.
      if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) break;
      uint8_t buffer[256];
      // Takes no more than is still wanted, so later frames stay queued for the next Read.
      const ssize_t r = read(master_, buffer, std::min(sizeof buffer, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), buffer, buffer + r);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string device_;
};

// Builds the expected bytes without calling RelayFrame, so a mistake there cannot hide in the
// expectation. Relay 7 on gives A0 07 01 A8, the last byte being the sum of the other three.
Bytes Frames(std::initializer_list<std::pair<int, bool>> relays) {
  Bytes b;
  for (auto [relay, on] : relays) {
    const uint8_t state = on ? 1 : 0;
    b.insert(b.end(), {0xA0, static_cast<uint8_t>(relay), state,
                       static_cast<uint8_t>(0xA0 + relay + state)});
  }
  return b;
}

OutputSpec Spec(const std::string& text) {
  OutputSpec spec;
  std::string error;
  EXPECT_TRUE(ParseOutputSpec(text, &spec, &error)) << error;
  return spec;
}

TEST(SerialRelays, TheFrameLayout) {
  EXPECT_EQ(RelayFrame(1, true), (std::array<uint8_t, 4>{0xA0, 0x01, 0x01, 0xA2}));
  EXPECT_EQ(RelayFrame(1, false), (std::array<uint8_t, 4>{0xA0, 0x01, 0x00, 0xA1}));
  EXPECT_EQ(RelayFrame(8, true), (std::array<uint8_t, 4>{0xA0, 0x08, 0x01, 0xA9}));
  EXPECT_EQ(RelayFrames(0x00, 0x00), Bytes{});
  // Bit 7 is relay 1 and bit 0 is relay 8. From 0x80 to 0x41 the bits 0xC1 differ, so relays 1, 2
  // and 8 get frames, in rising order, and the other five none.
  EXPECT_EQ(RelayFrames(0x80, 0x41), Frames({{1, false}, {2, true}, {8, true}}));
}

TEST(SerialRelays, OnlyTheRelaysThatChangeGetAFrame) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Device().empty()) << "no pseudo-terminal";
  SerialRelayOutput out(nullptr);
  std::string error;
  ASSERT_TRUE(out.Open(Spec("serial:" + pty.Device() + ",baud=115200"), &error)) << error;
  // Eight frames of four bytes make the 32 asked for. Reading them here also keeps them out of the
  // checks that follow.
  EXPECT_EQ(pty.Read(32), Frames({{1, false},
                                  {2, false},
                                  {3, false},
                                  {4, false},
                                  {5, false},
                                  {6, false},
                                  {7, false},
                                  {8, false}}))
      << "every relay opened at start, so the board's state is known";
  out.WriteByte(0x378, 0x81);
  EXPECT_EQ(pty.Read(8), Frames({{1, true}, {8, true}}));
  // The repeated byte must send nothing. A stray frame for it would be the first thing the next
  // Read returns, in place of relay 1 going off.
  out.WriteByte(0x378, 0x81);
  out.WriteByte(0x378, 0x01);
  EXPECT_EQ(pty.Read(4), Frames({{1, false}}));
  out.WriteByte(0x378, 0x03);
  EXPECT_EQ(pty.Read(4), Frames({{7, true}}));
  out.BeginQuit();
  out.WriteByte(0x378, 0xFF);  // the parallel port's Quit byte is not for the relays
  ASSERT_TRUE(out.Close(&error)) << error;
  // Asks for far more than is expected, so extra frames would be caught, and gives up after 300 ms
  // of silence. Relays 7 and 8 are the ones 0x03 left closed.
  EXPECT_EQ(pty.Read(100, std::chrono::milliseconds(300)), Frames({{7, false}, {8, false}}))
      << "closed relays opened at the end, nothing else";
}

TEST(SerialRelays, ABoardThatGoesAwayEndsTheRunWithAMessage) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Device().empty());
  // Atomic, so that the callback may set it from another thread while the loop below reads it.
  std::atomic<bool> stop{false};
  SerialRelayOutput out([&] { stop = true; });
  std::string error;
  ASSERT_TRUE(out.Open(Spec("serial:" + pty.Device()), &error)) << error;
  ASSERT_EQ(pty.Read(32).size(), 32u);
  pty.CloseMaster();  // unplugged
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The byte changes on every pass because an unchanged one sends no frame, and without a write
  // the loss of the board could go unnoticed. The deadline ends the loop if stop is never set.
  for (uint8_t b = 1; !stop && std::chrono::steady_clock::now() < deadline; ++b) {
    out.WriteByte(0x378, b);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(stop) << "the run is told to end";
  EXPECT_FALSE(out.Close(&error));
  EXPECT_NE(error.find("serial: " + pty.Device()), std::string::npos) << error;
  EXPECT_NE(error.find("unplugged"), std::string::npos) << error;
}

// The first path does not exist. The second opens without trouble but is no terminal, so opening
// alone does not prove there is a board.
TEST(SerialRelays, RefusesWhatIsNoBoard) {
  struct Row {
    std::string Device, Says;
  } rows[] = {{"/dev/no-such-ttyUSB", "is the board plugged in?"},
              {"/dev/null", "is not a serial device"}};
  for (const Row& r : rows) {
    SerialRelayOutput out(nullptr);
    std::string error;
    EXPECT_FALSE(out.Open(Spec("serial:" + r.Device), &error)) << r.Device;
    EXPECT_NE(error.find(r.Says), std::string::npos) << error;
    EXPECT_NE(error.find(r.Device), std::string::npos) << error;
  }
}

TEST(SerialRelays, TheProtectionStageHoldsAFlicker) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Device().empty());
  std::string error;
  // min-off is set to 0 because a serial output otherwise starts with 20 ms, and this test is
  // about min-on alone.
  auto outputs = OpenOutputs({Spec("serial:" + pty.Device() + ",min-on=300,min-off=0")},
                             OutputContext{}, &error);
  ASSERT_TRUE(outputs) << error;
  ASSERT_EQ(pty.Read(32).size(), 32u);
  // On for a tick, then off: the relay stays closed for its 300 ms, then opens with the first
  // byte that comes after.
  const auto on = std::chrono::steady_clock::now();
  outputs->WriteByte(0x378, 0x80);
  EXPECT_EQ(pty.Read(4), Frames({{1, true}}));
  for (int t = 0; t < 10; ++t) outputs->WriteByte(0x378, 0x00);
  // Noted before the quiet read below. On a slow machine the off bytes may have come after the 300
  // ms, and then an open relay is correct, so the check is skipped.
  const bool early = std::chrono::steady_clock::now() - on < std::chrono::milliseconds(250);
  const Bytes held = pty.Read(4, std::chrono::milliseconds(100));
  if (early) {
    EXPECT_EQ(held, Bytes{}) << "still held";
  }
  std::this_thread::sleep_until(on + std::chrono::milliseconds(320));
  outputs->WriteByte(0x378, 0x00);
  // If the slow case already delivered the opening frame, that one is compared; waiting for a
  // second would fail, as an open relay gets no further frame.
  EXPECT_EQ(held.empty() ? pty.Read(4) : held, Frames({{1, false}}));
  ASSERT_TRUE(outputs->Close(&error)) << error;
}

}  // namespace
}  // namespace kivrel::host
