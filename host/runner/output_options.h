#pragma once
// What an `--output` value asks for: the kind of output, its device, host or file, and its
// `,key=value` options, parsed and range-checked before anything is opened. The help text of
// the outputs lives here too, beside the parser it describes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivrel::host {

// Per-lamp limits that spare mechanical relays and lamp filaments: a lamp that went on stays on
// for MinOnMs, one that went off stays off for MinOffMs, and no lamp goes on (or off) more
// often than MaxSwitchHz times a second. All zero: the stage is off and bytes pass unchanged.
struct RelayProtectionSpec {
  int MinOnMs = 0;
  int MinOffMs = 0;
  int MaxSwitchHz = 0;  // 0 = no cap
  bool Active() const { return MinOnMs > 0 || MinOffMs > 0 || MaxSwitchHz > 0; }
  bool operator==(const RelayProtectionSpec&) const = default;
};

// Where a relay board's stage starts when the command line says nothing.
inline constexpr RelayProtectionSpec RelayBoardProtection{20, 20, 0};

struct OutputSpec {
  enum class Kind { Terminal, Ppdev, IoPort, Bytes, Sacn, ArtNet, Gpio, Serial };
  Kind Type = Kind::Terminal;
  // The device of ppdev: and serial:, the file of bytes: ("-" = standard output), the host of
  // sacn: and artnet: (empty = the universe's multicast group, or the broadcast address), the
  // chip of gpio:.
  std::string Path{};

  // sacn: and artnet:
  int Universe = 1;    // sacn: 1..63999; artnet: the 15-bit port address (net, sub-net, universe)
  int Channel = 1;     // the first of the eight channels, 1..505
  int Priority = 100;  // sacn: 0..200
  std::string SourceName{};  // sacn: empty = "kivrel"
  int OffLevel = 0;
  int OnLevel = 255;
  int Port = 0;  // UDP port; 0 = the protocol's own (5568, 6454)
  // A local IPv4 address: where sacn: multicast leaves from, whose network artnet: broadcasts
  // to; empty = the system's choice.
  std::string Interface{};

  // gpio:
  std::array<unsigned, 8> Lines{};  // line offsets of lamps 1..8
  bool ActiveLow = false;

  // serial:
  int Baud = 9600;

  RelayProtectionSpec Protection{};

  bool operator==(const OutputSpec&) const = default;
};

inline constexpr int SacnPort = 5568;
inline constexpr int ArtNetPort = 6454;

// "terminal", "ppdev:/dev/parport0", "ioport", "bytes:FILE", "sacn:[HOST][,key=value]...",
// "artnet:[HOST][,...]", "gpio:CHIP,L1,...,L8[,active-low]", "serial:DEVICE[,baud=N]", each
// with the relay-protection keys; false with a message otherwise.
bool ParseOutputSpec(std::string_view text, OutputSpec* spec, std::string* error);

// The outputs part of `kivrel --help`.
std::string_view OutputHelpText();

}  // namespace kivrel::host
