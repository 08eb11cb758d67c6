#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "spectrum_mailbox.h"

namespace kivrel {
namespace {

void Fill(uint8_t (&rows)[2][576], uint8_t value) { std::memset(rows, value, sizeof rows); }

TEST(SpectrumMailbox, HandsOverOnlyTheNewestFrameOnce) {
  SpectrumMailbox box;
  SpectrumFrame out{};
  EXPECT_FALSE(box.TakeLatest(out));

  uint8_t rows[2][576];
  Fill(rows, 1);
  box.Publish(rows);
  Fill(rows, 2);
  rows[1][575] = 9;
  box.Publish(rows);
  ASSERT_TRUE(box.TakeLatest(out));
  EXPECT_EQ(out[0][0], 2);
  EXPECT_EQ(out[1][574], 2);
  EXPECT_EQ(out[1][575], 9);
  // Taken once: the next look finds nothing new and leaves the frame alone.
  out[0][0] = 77;
  EXPECT_FALSE(box.TakeLatest(out));
  EXPECT_EQ(out[0][0], 77);

  Fill(rows, 3);
  box.Publish(rows);
  box.Discard();
  EXPECT_FALSE(box.TakeLatest(out));
}

// A writer thread publishes uniform frames as fast as it can; every frame the reader takes
// must be uniform, never half of one and half of another.
TEST(SpectrumMailbox, ConcurrentReaderNeverSeesATornFrame) {
  SpectrumMailbox box;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    uint8_t rows[2][576];
    uint32_t n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      Fill(rows, static_cast<uint8_t>(1 + n++ % 200));
      box.Publish(rows);
    }
  });
  SpectrumFrame out{};
  int taken = 0;
  // Bounded by a generous deadline, not by a number of tries: on a loaded machine the writer
  // may not run for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken < 5000 && std::chrono::steady_clock::now() < deadline) {
    if (!box.TakeLatest(out)) {
      std::this_thread::yield();
      continue;
    }
    ++taken;
    const uint8_t v = out[0][0];
    ASSERT_NE(v, 0);
    for (const auto& row : out)
      for (uint8_t b : row) ASSERT_EQ(b, v) << "torn frame";
  }
  stop = true;
  writer.join();
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace kivrel
