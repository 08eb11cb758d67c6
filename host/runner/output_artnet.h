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
#include "output_spec.h"

namespace kivrel::host {

inline constexpr std::size_t ArtDmxHeaderSize = 18;

std::vector<uint8_t> ArtDmxPacket(int portAddress, uint8_t sequence, const DmxSlotArray& slots);

// The output of an `artnet:` spec (no host: the broadcast address 255.255.255.255); null with a
// message when the host cannot be resolved.
std::unique_ptr<LampOutput> OpenArtNetOutput(const OutputSpec& spec,
                                             std::function<void()> onFailure, std::string* error);

}  // namespace kivrel::host
