/*
 * Passes frames by swapping buffer indices through one atomic word, so writer, reader and middle
 * slot each own a different buffer.
 */
#include "spectrum_mailbox.h"

#include <cstring>

namespace kivrel {

void SpectrumMailbox::Publish(const uint8_t (&rows)[2][576]) {
  std::memcpy(buffers_[back_].data(), rows, sizeof(SpectrumFrame));
  // Release: the frame's bytes are visible to whoever acquires the new middle.
  uint32_t old = middle_.exchange(back_ | FreshBit, std::memory_order_acq_rel);
  // On the first call 0 goes in with FreshBit and 1 comes back as the next buffer to fill.
  back_ = old & 3u;
}

bool SpectrumMailbox::TakeLatest(SpectrumFrame& out) {
  if ((middle_.load(std::memory_order_relaxed) & FreshBit) == 0) return false;
  uint32_t old = middle_.exchange(front_, std::memory_order_acq_rel);
  front_ = old & 3u;
  out = buffers_[front_];
  return true;
}

void SpectrumMailbox::Discard() {
  uint32_t cur = middle_.load(std::memory_order_relaxed);
  // A failed exchange reloads cur, so a frame published meanwhile is dropped too.
  while ((cur & FreshBit) != 0 &&
         !middle_.compare_exchange_weak(cur, cur & 3u, std::memory_order_acq_rel)) {
  }
}

}  // namespace kivrel
