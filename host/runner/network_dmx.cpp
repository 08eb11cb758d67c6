/*
 * Gathers the port bytes of several outputs into one 512-slot DMX universe and sends it from a
 * worker thread. WriteByte leads to Set, which packs one byte per output into a 64-bit word and
 * posts it; the worker's callback expands that word with SlotsOf and sends the packet. BeginQuit
 * takes an output out of the gathering, and the last Close sends the final frames. The callback
 * reads the patches without a lock, so patches must be added before the first byte.
 */
#include "network_dmx.h"

#include <algorithm>
#include <chrono>

namespace kivrel::host {

DmxSlotArray SlotsFor(const DmxPatch& patch, uint8_t portByte) {
  DmxSlotArray slots{};
  // Bit 7 is lamp 1: with Channel 10, byte 0x81 puts On in slots[9] and slots[16] and Off in the
  // six between.
  for (int k = 0; k < 8; ++k)
    slots[static_cast<std::size_t>(patch.Channel - 1 + k)] =
        (portByte & (0x80 >> k)) != 0 ? patch.On : patch.Off;
  return slots;
}

DmxSlotArray OffSlots(const DmxPatch& patch) {
  DmxSlotArray slots{};
  for (int k = 0; k < 8; ++k) slots[static_cast<std::size_t>(patch.Channel - 1 + k)] = patch.Off;
  return slots;
}

DmxUniverse::DmxUniverse(std::string name, std::unique_ptr<DmxStream> stream,
                         std::unique_ptr<UdpSender> sender, std::function<void()> onFailure)
    : name_(std::move(name)), stream_(std::move(stream)), sender_(std::move(sender)) {
  OutputWorker::Timing timing;
  timing.KeepAlive = std::chrono::milliseconds(800);
  worker_ = std::make_unique<OutputWorker>(
      [this](uint64_t bytes, bool, std::string* error) {
        return Send(SlotsOf(bytes), false, error);
      },
      timing, std::move(onFailure));
}

DmxUniverse::~DmxUniverse() { worker_->Stop(); }

int DmxUniverse::AddPatch(const DmxPatch& patch) {
  if (static_cast<int>(patches_.size()) == MaxPatches) return -1;
  patches_.push_back(patch);
  ++open_;
  return static_cast<int>(patches_.size()) - 1;
}

void DmxUniverse::Set(int index, uint8_t byte) {
  if ((quitting_ >> index) & 1) return;
  const int shift = 8 * index;
  bytes_ = (bytes_ & ~(uint64_t(0xFF) << shift)) | (uint64_t(byte) << shift);
  fresh_ |= uint32_t(1) << index;
  // With three outputs `all` is 7. If output 1 is quitting (bit value 2), bytes from outputs 0 and
  // 2 (value 5) are enough to post.
  const uint32_t all = (uint32_t(1) << patches_.size()) - 1;
  if (((fresh_ | quitting_) & all) != all) return;
  fresh_ = 0;
  worker_->Post(bytes_);
}

void DmxUniverse::Quitting(int index) { quitting_ |= uint32_t(1) << index; }

DmxSlotArray DmxUniverse::SlotsOf(uint64_t bytes) const {
  DmxSlotArray slots{};
  for (std::size_t i = 0; i < patches_.size(); ++i) {
    const DmxSlotArray mine = SlotsFor(patches_[i], static_cast<uint8_t>(bytes >> (8 * i)));
    for (int k = 0; k < 8; ++k) {
      const std::size_t at = static_cast<std::size_t>(patches_[i].Channel - 1 + k);
      // A slot outside a patch is 0 in `mine`, so it cannot lower what another output put there.
      slots[at] = std::max(slots[at], mine[at]);
    }
  }
  return slots;
}

bool DmxUniverse::Send(const DmxSlotArray& slots, bool terminated, std::string* error) {
  const std::vector<uint8_t> packet = stream_->Packet(slots, terminated);
  if (sender_->Send(packet, error)) return true;
  *error = name_ + ": " + *error;
  return false;
}

bool DmxUniverse::Release(std::string* error) {
  // An output that is not the last to close only reports a failure so far; the stream goes on for
  // the others.
  if (--open_ > 0 || ended_) {
    if (std::string failed = worker_->Error(); !failed.empty()) {
      *error = failed;
      return false;
    }
    return true;
  }
  ended_ = true;
  // The worker must have stopped before the sends below, because both use the stream and its
  // sequence number.
  worker_->Stop();
  if (std::string failed = worker_->Error(); !failed.empty()) {
    *error = failed;
    return false;
  }
  // The stream is the caller's alone now that the thread has ended.
  DmxSlotArray off{};
  for (const DmxPatch& patch : patches_) {
    const DmxSlotArray mine = OffSlots(patch);
    for (int k = 0; k < 8; ++k) {
      const std::size_t at = static_cast<std::size_t>(patch.Channel - 1 + k);
      off[at] = std::max(off[at], mine[at]);
    }
  }
  if (!Send(off, false, error)) return false;
  for (int i = 0; i < stream_->EndPackets(); ++i)
    if (!Send(off, true, error)) return false;
  return true;
}

NetworkDmxOutput::~NetworkDmxOutput() {
  std::string ignored;
  Close(&ignored);
}

void NetworkDmxOutput::WriteByte(uint16_t, uint8_t value) {
  if (!closed_) universe_->Set(index_, value);
}

void NetworkDmxOutput::BeginQuit() { universe_->Quitting(index_); }

bool NetworkDmxOutput::Close(std::string* error) {
  if (closed_) return true;
  // Set before Release, so the destructor's Close after an explicit one does not lower open_
  // twice.
  closed_ = true;
  return universe_->Release(error);
}

}  // namespace kivrel::host
