/*
 * Builds Art-Net packets and opens a DMX universe that sends them. OpenArtNetUniverse settles the
 * destination, from the spec's host or from BroadcastAddress, opens the socket and joins it with
 * an ArtNetStream. The universe then asks that stream for each packet; the stream adds the
 * sequence number and leaves the byte layout to ArtDmxPacket.
 */
#include "output_artnet.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace kivrel::host {

namespace {

constexpr char ArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};

class ArtNetStream : public DmxStream {
 public:
  explicit ArtNetStream(int portAddress) : portAddress_(portAddress) {}
  std::vector<uint8_t> Packet(const DmxSlotArray& slots, bool) override {
    const uint8_t sequence = sequence_;
    // Runs from 1 to 255 and then starts at 1 again, so 0 is never sent.
    sequence_ = sequence_ == 255 ? 1 : static_cast<uint8_t>(sequence_ + 1);
    return ArtDmxPacket(portAddress_, sequence, slots);
  }
  // With 0 here, DmxUniverse::Release ends on the frame of off levels and sends no marked packet.
  int EndPackets() const override { return 0; }

 private:
  int portAddress_;
  uint8_t sequence_ = 1;
};

}  // namespace

bool BroadcastAddress(const std::string& interface, std::string* address, std::string* error) {
  in_addr wanted{};
  if (!interface.empty() && inet_pton(AF_INET, interface.c_str(), &wanted) != 1) {
    *error = "'" + interface + "' is not an IPv4 address";
    return false;
  }
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) all = nullptr;
  std::string found;
  bool addressFound = false;
  for (ifaddrs* i = all; i != nullptr && found.empty(); i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr own = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    if (!interface.empty() && own.s_addr != wanted.s_addr) continue;
    // Remembered so the message can tell an address that is not local from one whose interface
    // cannot broadcast.
    addressFound = true;
    const unsigned flags = i->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_LOOPBACK) != 0 || (flags & IFF_BROADCAST) == 0 ||
        i->ifa_broadaddr == nullptr)
      continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr, text,
              sizeof text);
    found = text;
  }
  // `found` holds its own copy of the text, so the list can go now.
  if (all != nullptr) freeifaddrs(all);
  if (!interface.empty() && found.empty()) {
    *error = addressFound ? "the interface with address " + interface + " has no broadcast address"
                          : "no local interface has the address " + interface;
    return false;
  }
  *address = found.empty() ? "255.255.255.255" : found;
  return true;
}

std::vector<uint8_t> ArtDmxPacket(int portAddress, uint8_t sequence, const DmxSlotArray& slots) {
  std::vector<uint8_t> p(ArtDmxHeaderSize + DmxSlots, 0);
  std::copy(std::begin(ArtNetId), std::end(ArtNetId), p.begin());
  p[8] = 0x00;  // OpCode 0x5000, low byte first
  p[9] = 0x50;
  p[10] = 0;  // protocol version 14, high byte first
  p[11] = 14;
  p[12] = sequence;
  p[13] = 0;                                                // physical input port
  // Port address 291 (0x123: net 1, sub-net 2, universe 3) gives 0x23 here and 1 in the next byte.
  p[14] = static_cast<uint8_t>(portAddress & 0xFF);         // sub-net and universe
  p[15] = static_cast<uint8_t>((portAddress >> 8) & 0x7F);  // net
  // The length 512 is 0x0200, so these two bytes are 2 and 0.
  p[16] = static_cast<uint8_t>(DmxSlots >> 8);
  p[17] = static_cast<uint8_t>(DmxSlots & 0xFF);
  std::copy(slots.begin(), slots.end(), p.begin() + ArtDmxHeaderSize);
  return p;
}

std::shared_ptr<DmxUniverse> OpenArtNetUniverse(const OutputSpec& spec,
                                                std::function<void()> onFailure,
                                                std::string* error) {
  std::string host = spec.Path;
  // The spec's interface is used only here, when no host is given.
  if (host.empty() && !BroadcastAddress(spec.Interface, &host, error)) {
    *error = "artnet: " + *error;
    return nullptr;
  }
  const int port = spec.Port != 0 ? spec.Port : ArtNetPort;
  auto sender = UdpSender::Open(host, port, "", error);
  if (!sender) {
    *error = "artnet: " + *error;
    return nullptr;
  }
  // The name needs the sender's destination, so it is built before the sender is moved into the
  // universe.
  const std::string name =
      "artnet: universe " + std::to_string(spec.Universe) + " to " + sender->Destination();
  return std::make_shared<DmxUniverse>(name, std::make_unique<ArtNetStream>(spec.Universe),
                                       std::move(sender), std::move(onFailure));
}

}  // namespace kivrel::host
