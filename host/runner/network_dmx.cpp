#include "network_dmx.h"

#include <chrono>

namespace kivrel::host {

DmxSlotArray SlotsFor(const DmxPatch& patch, uint8_t portByte) {
  DmxSlotArray slots{};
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

NetworkDmxOutput::NetworkDmxOutput(std::string name, std::unique_ptr<DmxStream> stream,
                                   std::unique_ptr<UdpSender> sender, const DmxPatch& patch,
                                   std::function<void()> onFailure)
    : name_(std::move(name)),
      stream_(std::move(stream)),
      sender_(std::move(sender)),
      patch_(patch) {
  OutputWorker::Timing timing;
  timing.KeepAlive = std::chrono::milliseconds(800);
  worker_ = std::make_unique<OutputWorker>(
      [this](uint8_t byte, bool, std::string* error) {
        return SendSlots(SlotsFor(patch_, byte), false, error);
      },
      timing, std::move(onFailure));
}

NetworkDmxOutput::~NetworkDmxOutput() {
  std::string ignored;
  Close(&ignored);
}

void NetworkDmxOutput::WriteByte(uint16_t, uint8_t value) {
  if (!quitting_) worker_->Post(value);
}

bool NetworkDmxOutput::SendSlots(const DmxSlotArray& slots, bool terminated, std::string* error) {
  const std::vector<uint8_t> packet = stream_->Packet(slots, terminated);
  if (sender_->Send(packet, error)) return true;
  *error = name_ + ": " + *error;
  return false;
}

bool NetworkDmxOutput::Close(std::string* error) {
  if (closed_) return true;
  closed_ = true;
  worker_->Stop();
  if (std::string failed = worker_->Error(); !failed.empty()) {
    *error = failed;
    return false;
  }
  // The stream is the caller's alone now that the thread has ended.
  const DmxSlotArray off = OffSlots(patch_);
  if (!SendSlots(off, false, error)) return false;
  for (int i = 0; i < stream_->EndPackets(); ++i)
    if (!SendSlots(off, true, error)) return false;
  return true;
}

}  // namespace kivrel::host
