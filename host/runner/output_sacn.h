#pragma once
// sACN (ANSI E1.31) data packets: a root layer naming the source by its component identifier,
// a framing layer with the source name, priority, sequence number, options and universe, and a
// DMP layer with the start code and 512 slots. Multicast goes to 239.255.{universe high byte}.
// {universe low byte}, port 5568.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component_id.h"
#include "network_dmx.h"
#include "output_options.h"

namespace kivrel::host {

inline constexpr std::size_t SacnPacketSize = 638;
inline constexpr uint8_t SacnOptionPreview = 0x80;
inline constexpr uint8_t SacnOptionTerminated = 0x40;

struct SacnSource {
  ComponentId Cid{};
  std::string Name;  // up to 63 bytes of UTF-8
  uint8_t Priority = 100;
  uint16_t Universe = 1;
};

std::vector<uint8_t> SacnDataPacket(const SacnSource& source, uint8_t sequence, bool terminated,
                                    const DmxSlotArray& slots);
// "239.255.0.1" for universe 1.
std::string SacnMulticastGroup(int universe);

// The universe of a `sacn:` output, its source named by the output's name and priority; null with a
// message when the host cannot be resolved or reached.
std::shared_ptr<DmxUniverse> OpenSacnUniverse(const OutputSpec& spec, const ComponentId& cid,
                                              std::function<void()> onFailure, std::string* error);

}  // namespace kivrel::host
