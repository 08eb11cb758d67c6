#pragma once
// Art-Net ArtDmx packets: "Art-Net" and a zero, the OpCode 0x5000 (low byte first), protocol
// version 14 (high byte first), a sequence number (1..255; 0 would switch receivers' reordering
// off), the physical port, the 15-bit port address as SubUni (sub-net and universe) and Net,
// and the data length (high byte first) followed by the slots. Port 6454.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network_dmx.h"
#include "output_options.h"

namespace kivrel::host {

inline constexpr std::size_t ArtDmxHeaderSize = 18;

std::vector<uint8_t> ArtDmxPacket(int portAddress, uint8_t sequence, const DmxSlotArray& slots);

// The directed broadcast address of the network that `interface` (a local IPv4 address) is on,
// or without one of the first interface that is up, not loopback and can broadcast; with no such
// interface, 255.255.255.255. False with a message when `interface` is no local address.
bool BroadcastAddress(const std::string& interface, std::string* address, std::string* error);

// The universe of an `artnet:` spec (no host: the broadcast address of the local network); null
// with a message when the host cannot be resolved or reached.
std::shared_ptr<DmxUniverse> OpenArtNetUniverse(const OutputSpec& spec,
                                                std::function<void()> onFailure,
                                                std::string* error);

}  // namespace kivrel::host
