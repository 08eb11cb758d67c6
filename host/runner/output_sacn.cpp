/*
 * Builds E1.31 data packets byte by byte in network order and opens the universe that sends them.
 * OpenSacnUniverse opens the UDP sender first, then gives a DmxUniverse that sender and a
 * SacnStream, whose Packet turns slots into bytes through SacnDataPacket. The sequence number
 * lives in the stream, so outputs sharing a universe also share one count.
 */
#include "output_sacn.h"

#include <algorithm>

namespace kivrel::host {

namespace {

// High byte first, as the protocol wants: 0x0010 is stored as 0x00, 0x10. The vector must already
// reach past `at`, since nothing here grows it.
void Put16(std::vector<uint8_t>& p, std::size_t at, uint16_t v) {
  p[at] = static_cast<uint8_t>(v >> 8);
  p[at + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& p, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Flags 0x7 in the high nibble, then the length of the layer from this field to the end.
void PutFlagsAndLength(std::vector<uint8_t>& p, std::size_t at) {
  // The length is taken from p.size(), so the packet must have its final size before this is
  // called. In a 638-byte packet the root layer at 16 gets 638 - 16 = 622 = 0x26E, stored as
  // 0x726E.
  Put16(p, at, static_cast<uint16_t>(0x7000 | (p.size() - at)));
}

constexpr uint8_t AcnPacketIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};

class SacnStream : public DmxStream {
 public:
  explicit SacnStream(SacnSource source) : source_(std::move(source)) {}
  std::vector<uint8_t> Packet(const DmxSlotArray& slots, bool terminated) override {
    // The count goes up with every packet built, terminated ones included, and wraps from 255 to
    // 0.
    return SacnDataPacket(source_, sequence_++, terminated, slots);
  }
  int EndPackets() const override { return 3; }

 private:
  SacnSource source_;
  uint8_t sequence_ = 0;
};

}  // namespace

std::vector<uint8_t> SacnDataPacket(const SacnSource& source, uint8_t sequence, bool terminated,
                                    const DmxSlotArray& slots) {
  std::vector<uint8_t> p(SacnPacketSize, 0);
  // Root layer
  Put16(p, 0, 0x0010);  // preamble size
  Put16(p, 2, 0x0000);  // post-amble size
  std::copy(std::begin(AcnPacketIdentifier), std::end(AcnPacketIdentifier), p.begin() + 4);
  PutFlagsAndLength(p, 16);
  Put32(p, 18, 0x00000004);  // root vector: data
  std::copy(source.Cid.begin(), source.Cid.end(), p.begin() + 22);
  // Framing layer
  PutFlagsAndLength(p, 38);
  Put32(p, 40, 0x00000002);  // framing vector: DMP data
  // At most 63 bytes are copied, so the 64-byte field keeps a closing null from the zero-filled
  // vector.
  const std::size_t nameLength = std::min<std::size_t>(source.Name.size(), 63);
  std::copy_n(source.Name.begin(), nameLength, p.begin() + 44);  // null-padded to 64
  p[108] = source.Priority;
  Put16(p, 109, 0);  // synchronization address: none
  p[111] = sequence;
  p[112] = terminated ? SacnOptionTerminated : 0;
  Put16(p, 113, source.Universe);
  // DMP layer
  PutFlagsAndLength(p, 115);
  p[117] = 0x02;     // set property
  p[118] = 0xA1;     // address type and data type
  Put16(p, 119, 0);  // first property address
  Put16(p, 121, 1);  // address increment
  // The start code counts as a property value, hence 513 for 512 slots.
  Put16(p, 123, 1 + DmxSlots);
  p[125] = 0;  // DMX start code
  std::copy(slots.begin(), slots.end(), p.begin() + 126);
  return p;
}

// Universe 300 is 0x012C, which gives 239.255.1.44.
std::string SacnMulticastGroup(int universe) {
  return "239.255." + std::to_string((universe >> 8) & 0xFF) + "." +
         std::to_string(universe & 0xFF);
}

std::shared_ptr<DmxUniverse> OpenSacnUniverse(const OutputSpec& spec, const ComponentId& cid,
                                              std::function<void()> onFailure, std::string* error) {
  const std::string host = spec.Path.empty() ? SacnMulticastGroup(spec.Universe) : spec.Path;
  const int port = spec.Port != 0 ? spec.Port : SacnPort;
  auto sender = UdpSender::Open(host, port, spec.Interface, error);
  if (!sender) {
    *error = "sacn: " + *error;
    return nullptr;
  }
  SacnSource source;
  source.Cid = cid;
  source.Name = spec.SourceName.empty() ? "kivrel" : spec.SourceName;
  source.Priority = static_cast<uint8_t>(spec.Priority);
  source.Universe = static_cast<uint16_t>(spec.Universe);
  // Built before the return statement because it asks the sender for its destination, and the
  // sender is moved away there.
  const std::string name =
      "sacn: universe " + std::to_string(spec.Universe) + " to " + sender->Destination();
  return std::make_shared<DmxUniverse>(name, std::make_unique<SacnStream>(source),
                                       std::move(sender), std::move(onFailure));
}

}  // namespace kivrel::host
