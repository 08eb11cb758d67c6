#pragma once
// What the settings page's graph and lamp strip show, taken from the engine state after a
// display tick: the bars, peaks and reference curve of the 576 bins, the band markers, the lamp
// byte before inversion and the byte on the port. The page draws it with the display's own
// colours and geometry; values are clipped to 0..255 for the wire (the graph shows 0..250 and
// clips the rest anyway).
#include <array>
#include <cstdint>
#include <string>

#include "engine_state.h"

namespace kivrel::host {

struct LiveFrame {
  uint64_t TimeMs = 0;
  bool Graphics = false;
  uint8_t LampByte = 0;
  uint8_t PortByte = 0;
  std::array<uint8_t, Bins> Bars{};
  std::array<uint8_t, Bins> Peaks{};
  std::array<uint8_t, Bins> Curve{};
  std::array<int32_t, BandCount> BandFrom{};
  std::array<int32_t, BandCount> BandTo{};
};

LiveFrame CaptureLiveFrame(const EngineState& state, uint64_t timeMs);
// {"t":..,"graphics":..,"lamp":..,"port":..,"bandFrom":[..],"bandTo":[..],
//  "bars":"<base64>","peaks":"<base64>","curve":"<base64>"}
std::string LiveFrameJson(const LiveFrame& frame);
std::string Base64(const uint8_t* data, std::size_t size);

}  // namespace kivrel::host
