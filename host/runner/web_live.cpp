/*
 * Takes a snapshot of the engine state as a LiveFrame of plain bytes and numbers, then turns that
 * copy into compact JSON without going back to the state.
 */
#include "web_live.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kivrel::host {
namespace {

// Clamping before the cast keeps the byte from wrapping: -5 becomes 0, and 300 becomes 255 where a
// bare cast would give 44.
uint8_t Clip(int32_t v) { return static_cast<uint8_t>(std::clamp<int32_t>(v, 0, 255)); }

}  // namespace

LiveFrame CaptureLiveFrame(const EngineState& s, uint64_t timeMs) {
  LiveFrame f;
  f.TimeMs = timeMs;
  f.Graphics = s.ShowGraphics;
  f.LampByte = s.LampByte;
  // With inversion on, a lamp byte of 200 goes to the port as 55.
  f.PortByte = s.EffectInversion ? static_cast<uint8_t>(0xFF - s.LampByte) : s.LampByte;
  for (int32_t b = 0; b < Bins; ++b) {
    f.Bars[b] = Clip(s.FallBars[b]);
    f.Peaks[b] = Clip(s.PeakLine[b]);
    f.Curve[b] = Clip(s.ThresholdCurve[b]);
  }
  f.BandFrom = s.BandFrom;
  f.BandTo = s.BandTo;
  return f;
}

std::string Base64(const uint8_t* data, std::size_t size) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four characters, so 576 bytes become 768 and one byte
  // becomes 4: 0x01 gives "AQ==".
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const uint32_t n = (uint32_t(data[i]) << 16) | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? uint32_t(data[i + 2]) : 0);
    out.push_back(table[(n >> 18) & 63]);
    out.push_back(table[(n >> 12) & 63]);
    out.push_back(i + 1 < size ? table[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < size ? table[n & 63] : '=');
  }
  return out;
}

std::string LiveFrameJson(const LiveFrame& f) {
  nlohmann::json j;
  j["t"] = f.TimeMs;
  j["graphics"] = f.Graphics;
  j["lamp"] = f.LampByte;
  j["port"] = f.PortByte;
  j["bandFrom"] = f.BandFrom;
  j["bandTo"] = f.BandTo;
  j["bars"] = Base64(f.Bars.data(), f.Bars.size());
  j["peaks"] = Base64(f.Peaks.data(), f.Peaks.size());
  j["curve"] = Base64(f.Curve.data(), f.Curve.size());
  return j.dump();
}

}  // namespace kivrel::host
