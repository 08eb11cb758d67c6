#pragma once
// Hands spectrum frames from a Render that runs on another thread (some hosts call it from
// their audio thread) to the engine tick on the window's thread, without a lock and without
// ever showing the tick a half-written frame: a triple buffer. The writer fills its own buffer
// and swaps it in; the reader swaps the newest one out. Neither ever waits for the other.
#include <array>
#include <atomic>
#include <cstdint>

namespace kivrel {

using SpectrumFrame = std::array<std::array<uint8_t, 576>, 2>;

class SpectrumMailbox {
 public:
  // Writer side: copies both rows (channel 0, then channel 1) and makes them the newest frame.
  void Publish(const uint8_t (&rows)[2][576]);
  // Reader side: when a frame newer than the last one taken is there, copies it into `out` and
  // returns true; otherwise leaves `out` alone and returns false.
  bool TakeLatest(SpectrumFrame& out);
  // Forgets a frame not yet taken (a newer one went the direct way).
  void Discard();

 private:
  static constexpr uint32_t FreshBit = 4;  // set in slots_ when the middle buffer is unread
  SpectrumFrame buffers_[3]{};
  // Low 2 bits: index of the middle buffer; FreshBit: it holds an unread frame.
  std::atomic<uint32_t> middle_{1};
  uint32_t back_ = 0;   // owned by the writer
  uint32_t front_ = 2;  // owned by the reader
};

}  // namespace kivrel
