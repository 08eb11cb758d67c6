/*
 * Turns the text of an --output option into an OutputSpec, or into a message that says what is
 * wrong with it. ParseOutputSpec picks the kind from the leading word or prefix and passes the
 * rest to the parser for that kind. Those parsers split at commas and share an OptionParser, which
 * checks ranges, refuses repeated keys and handles the relay-protection keys common to all kinds.
 * The parts are views into the caller's text, so that text must outlive the parse; what ends up in
 * the spec is copied.
 */
#include "output_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace kivrel::host {

namespace {

// Returns at least one part, so callers may read parts[0] unchecked: empty text gives one empty
// part, and "a,,b" gives "a", "" and "b". Each part points into `text`, which
// ParsePathWithProtection relies on to work out offsets.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The whole text must be a decimal number that fits a long: "5x", "+5", " 5" and "" all give
// nullopt. "-1" does parse, so callers check the lower bound themselves.
std::optional<long> Number(std::string_view text) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The state of one spec's parse: the keys seen so far and where the message goes. Use a new one
// for each spec. The failing methods write the message and return false, so a caller can return
// their result directly.
class OptionParser {
 public:
  OptionParser(std::string_view spec, std::string* error) : spec_(spec), error_(error) {}

  // Reads `value` as a whole number in [lo, hi] into *out; false with a message otherwise.
  bool Int(std::string_view key, std::string_view value, long lo, long hi, int* out) {
    // *out is left as it was when the value is refused, so a default already in the spec survives.
    const std::optional<long> v = Number(value);
    if (!v || *v < lo || *v > hi) {
      *error_ = "output '" + std::string(spec_) + "': " + std::string(key) +
                " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", not '" + std::string(value) + "'";
      return false;
    }
    *out = static_cast<int>(*v);
    return true;
  }

  bool Fail(const std::string& what) {
    *error_ = "output '" + std::string(spec_) + "': " + what;
    return false;
  }

  // The relay-protection keys, which every kind takes. nullopt when `key` is not one of them.
  std::optional<bool> Protection(std::string_view key, std::string_view value,
                                 RelayProtectionSpec* p) {
    // The result has three states: nullopt for a key that is not handled here, false for a bad
    // value whose message is already written, and true for a value stored in *p. The keys must be
    // the same as those in IsProtectionKey.
    if (key == "min-on") {
      seenMinOn_ = true;
      return Int(key, value, 0, 60000, &p->MinOnMs);
    }
    if (key == "min-off") {
      seenMinOff_ = true;
      return Int(key, value, 0, 60000, &p->MinOffMs);
    }
    if (key == "max-switch") {
      seenMaxSwitch_ = true;
      return Int(key, value, 0, 1000, &p->MaxSwitchHz);
    }
    return std::nullopt;
  }

  // `min-on=0` given on its own switches a default-on stage off entirely.
  void SettleProtection(RelayProtectionSpec* p) const {
    // With the 20 ms defaults of gpio: and serial:, "min-on=0" alone would still leave min-off at
    // 20, so the whole stage is reset. "min-on=0,min-off=50" is kept as 0 and 50. This can only be
    // decided after the last option, so the parsers call it at their end.
    if (seenMinOn_ && p->MinOnMs == 0 && !seenMinOff_ && !seenMaxSwitch_) *p = {};
  }

  // Called before a value is read, so a repeated key is refused even when both values are the
  // same.
  bool Once(std::string_view key) {
    for (std::string_view k : seen_)
      if (k == key) return Fail(std::string(key) + " given twice");
    seen_.push_back(key);
    return true;
  }

 private:
  std::string_view spec_;
  std::string* error_;
  std::vector<std::string_view> seen_;
  bool seenMinOn_ = false, seenMinOff_ = false, seenMaxSwitch_ = false;
};

// Tells whether a key is a protection key without storing anything, which lets
// ParsePathWithProtection find the end of the path first.
bool IsProtectionKey(std::string_view key) {
  return key == "min-on" || key == "min-off" || key == "max-switch";
}

// Splits "key=value"; false when there is no '='.
bool KeyValue(std::string_view part, std::string_view* key, std::string_view* value) {
  // Splits at the first '=', so the value may hold more of them: "name=a=b" gives "name" and
  // "a=b". The key or the value may come out empty.
  const std::size_t eq = part.find('=');
  if (eq == std::string_view::npos) return false;
  *key = part.substr(0, eq);
  *value = part.substr(eq + 1);
  return true;
}

// A path-like output (ppdev:, bytes:, or a bare word): trailing ",min-on=..." style parts are
// options, the rest is the path as given (so a file name may hold commas).
bool ParsePathWithProtection(std::string_view text, std::string_view rest, OutputSpec* spec,
                             std::string* error) {
  OptionParser options(text, error);
  std::vector<std::string_view> parts = Split(rest, ',');
  std::size_t pathParts = parts.size();
  // Goes backwards and stops at the first part that is not a protection option, so in
  // "a,min-on=5,b" everything is path. The first part is never taken as an option:
  // "bytes:min-on=5" writes to a file of that name.
  while (pathParts > 1) {
    std::string_view key, value;
    if (!KeyValue(parts[pathParts - 1], &key, &value) || !IsProtectionKey(key)) break;
    --pathParts;
  }
  for (std::size_t i = pathParts; i < parts.size(); ++i) {
    std::string_view key, value;
    KeyValue(parts[i], &key, &value);
    if (!options.Once(key)) return false;
    // The optional holds a value here because the loop above let through only keys that
    // IsProtectionKey accepts.
    if (!*options.Protection(key, value, &spec->Protection)) return false;
  }
  options.SettleProtection(&spec->Protection);
  // The path ends at the comma before the first option. For "a,b,min-on=5" that option starts at
  // offset 4, so the path is the first 3 characters, "a,b". Cutting from the original text keeps
  // the commas within the path.
  const std::size_t pathEnd =
      pathParts == parts.size()
          ? rest.size()
          : static_cast<std::size_t>(parts[pathParts].data() - 1 - rest.data());
  spec->Path = std::string(rest.substr(0, pathEnd));
  return true;
}

// Accepts dotted-quad text only, not a host name. The view is copied into a string because
// inet_pton needs a terminating zero.
bool IsIpv4Address(std::string_view text) {
  in_addr a{};
  return inet_pton(AF_INET, std::string(text).c_str(), &a) == 1;
}

bool ParseNetwork(std::string_view text, std::string_view rest, OutputSpec* spec,
                  std::string* error) {
  const bool sacn = spec->Type == OutputSpec::Kind::Sacn;
  OptionParser options(text, error);
  std::vector<std::string_view> parts = Split(rest, ',');
  std::size_t first = 0;
  std::string_view key, value;
  // A first part without '=' is the host, which may be empty as in "sacn:" or "artnet:,net=1".
  // With '=' it is already an option, so "sacn:universe=2" has no host.
  if (!parts.empty() && !KeyValue(parts[0], &key, &value)) {
    spec->Path = std::string(parts[0]);
    first = 1;
  }
  // Set before the options are read, so a universe option replaces it. The default differs because
  // sACN universes start at 1 and Art-Net port addresses at 0.
  spec->Universe = sacn ? 1 : 0;
  // -1 means not given, which differs from an explicit 0: "net=0" still limits universe to 0..15
  // below.
  int net = -1, subNet = -1;
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!KeyValue(parts[i], &key, &value)) {
      // Empty parts are skipped, so a trailing or doubled comma does no harm here.
      if (parts[i].empty()) continue;
      return options.Fail("'" + std::string(parts[i]) + "' is not a key=value option");
    }
    if (!options.Once(key)) return false;
    // Tried before the keys of the protocol. A value in `p` means the key was a protection key,
    // and *p tells whether its value was good.
    if (auto p = options.Protection(key, value, &spec->Protection)) {
      if (!*p) return false;
      continue;
    }
    // The branches that call Int leave their result in `ok`, with the message already written on
    // failure; the other failures return at once. A key that belongs only to the other protocol
    // falls through to the unknown-option message.
    bool ok = true;
    if (key == "universe")
      ok = sacn ? options.Int(key, value, 1, 63999, &spec->Universe)
                : options.Int(key, value, 0, 32767, &spec->Universe);
    else if (key == "channel")
      ok = options.Int(key, value, 1, 505, &spec->Channel);
    else if (key == "off")
      ok = options.Int(key, value, 0, 255, &spec->OffLevel);
    else if (key == "on")
      ok = options.Int(key, value, 0, 255, &spec->OnLevel);
    else if (key == "port")
      ok = options.Int(key, value, 1, 65535, &spec->Port);
    else if (sacn && key == "priority")
      ok = options.Int(key, value, 0, 200, &spec->Priority);
    else if (sacn && key == "name") {
      // The source name field of sACN is 64 bytes with its terminating zero, which leaves 63 for
      // the text.
      if (value.size() > 63) return options.Fail("name is longer than 63 bytes");
      spec->SourceName = std::string(value);
    } else if (key == "interface") {
      if (!IsIpv4Address(value))
        return options.Fail("interface wants the IPv4 address of a local interface, not '" +
                            std::string(value) + "'");
      spec->Interface = std::string(value);
    } else if (!sacn && key == "net")
      ok = options.Int(key, value, 0, 127, &net);
    else if (!sacn && key == "subnet")
      ok = options.Int(key, value, 0, 15, &subNet);
    else
      return options.Fail("unknown option '" + std::string(key) + "' (" +
                          (sacn ? "universe, channel, priority, name, off, on, port, interface"
                                : "universe, net, subnet, channel, off, on, port, interface") +
                          ", min-on, min-off, max-switch)");
    if (!ok) return false;
  }
  // Done after the loop because the options may come in any order. net=1, subnet=2 and universe=3
  // give 256 + 32 + 3 = 291, and the largest values give 32767. A part that was not given counts
  // as 0. Above 15, universe would run into the bits of the sub-net, so it is refused.
  if (net >= 0 || subNet >= 0) {
    if (spec->Universe > 15)
      return options.Fail(
          "with net or subnet, universe is the universe within the sub-net, "
          "0 to 15");
    spec->Universe = (std::max(net, 0) << 8) | (std::max(subNet, 0) << 4) | spec->Universe;
  }
  options.SettleProtection(&spec->Protection);
  return true;
}

bool ParseGpio(std::string_view text, std::string_view rest, OutputSpec* spec, std::string* error) {
  OptionParser options(text, error);
  std::vector<std::string_view> parts = Split(rest, ',');
  if (parts[0].empty()) return options.Fail("needs a chip (gpiochip0, /dev/gpiochip0 or 0)");
  spec->Path = std::string(parts[0]);
  // Set before the options are read, so that they change single values of this default.
  spec->Protection = RelayBoardProtection;
  std::size_t lines = 0;
  // Offsets, options and the polarity words may be mixed in any order. Only the order of the
  // offsets among themselves counts: the first is lamp 1, the eighth lamp 8.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view key, value;
    if (KeyValue(parts[i], &key, &value)) {
      if (!options.Once(key)) return false;
      auto p = options.Protection(key, value, &spec->Protection);
      if (!p) return options.Fail("unknown option '" + std::string(key) + "'");
      if (!*p) return false;
      continue;
    }
    if (parts[i] == "active-low") {
      if (!options.Once("active-low")) return false;
      spec->ActiveLow = true;
      continue;
    }
    if (parts[i] == "active-high") {
      // Active-high is the default, so nothing is stored. It is recorded under the same key as
      // active-low, so giving both words, or either one twice, is refused.
      if (!options.Once("active-low")) return false;
      continue;
    }
    // An empty part ends up here and is refused, unlike in ParseNetwork. The upper bound is only a
    // limit on the text; whether the chip has the line is checked when the lines are requested.
    const std::optional<long> line = Number(parts[i]);
    if (!line || *line < 0 || *line > 65535)
      return options.Fail("'" + std::string(parts[i]) +
                          "' is not a line offset (a whole number from 0)");
    // Comes before the store below, so a ninth offset cannot be written past the eight entries of
    // Lines.
    if (lines == 8) return options.Fail("takes exactly eight line offsets, lamps 1 to 8");
    // Two lamps on one line would set it against each other, so each offset must be new.
    for (std::size_t k = 0; k < lines; ++k)
      if (spec->Lines[k] == *line)
        return options.Fail("line " + std::to_string(*line) + " is given twice");
    spec->Lines[lines++] = static_cast<unsigned>(*line);
  }
  if (lines != 8)
    return options.Fail("takes exactly eight line offsets, lamps 1 to 8 (got " +
                        std::to_string(lines) + ")");
  options.SettleProtection(&spec->Protection);
  return true;
}

// The rates ParseSerial accepts. Its error message lists them again as text, so a change here
// needs one there too.
constexpr int Bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool ParseSerial(std::string_view text, std::string_view rest, OutputSpec* spec,
                 std::string* error) {
  OptionParser options(text, error);
  std::vector<std::string_view> parts = Split(rest, ',');
  if (parts[0].empty()) return options.Fail("needs a device (/dev/ttyUSB0)");
  spec->Path = std::string(parts[0]);
  spec->Protection = RelayBoardProtection;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view key, value;
    // After the device each part must be key=value, so a trailing comma is an error here.
    if (!KeyValue(parts[i], &key, &value))
      return options.Fail("'" + std::string(parts[i]) + "' is not a key=value option");
    if (!options.Once(key)) return false;
    if (auto p = options.Protection(key, value, &spec->Protection)) {
      if (!*p) return false;
      continue;
    }
    if (key != "baud")
      return options.Fail("unknown option '" + std::string(key) +
                          "' (baud, min-on, min-off, max-switch)");
    const std::optional<long> baud = Number(value);
    bool known = false;
    // A value that is not a number leaves `known` false, so *baud is read further down only when
    // it holds one of the rates.
    for (int b : Bauds) known = known || (baud && *baud == b);
    if (!known)
      return options.Fail(
          "baud wants one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, "
          "115200, not '" +
          std::string(value) + "'");
    spec->Baud = static_cast<int>(*baud);
  }
  options.SettleProtection(&spec->Protection);
  return true;
}

// Shown for a spec whose start matches no kind; a kind added to ParseOutputSpec belongs here as
// well.
constexpr std::string_view ExpectedKinds =
    "terminal, ppdev:/dev/parportN, ioport, bytes:FILE, sacn:[HOST], artnet:[HOST], "
    "gpio:CHIP,L1,...,L8 or serial:DEVICE";

}  // namespace

// Parses into a local spec and copies it out only on success, so *spec is unchanged after a
// failure. The kinds are tried in turn, and text that matches none of them leaves `ok` false.
bool ParseOutputSpec(std::string_view text, OutputSpec* spec, std::string* error) {
  OutputSpec s;
  // Matches the bare word or the word followed by a comma: "terminal" and "terminal,min-on=5"
  // match, "terminal2" does not.
  auto word = [&](std::string_view name) {
    return text.substr(0, name.size()) == name &&
           (text.size() == name.size() || text[name.size()] == ',');
  };
  // Gives what follows the prefix, which may be empty; nullopt means the prefix is absent. The
  // branches below depend on that difference, since "sacn:" with nothing after it is valid.
  auto after = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    return text.substr(prefix.size());
  };
  bool ok = false;
  if (word("terminal") || word("ioport")) {
    s.Type = word("terminal") ? OutputSpec::Kind::Terminal : OutputSpec::Kind::IoPort;
    const std::size_t comma = text.find(',');
    // The rest is passed with its leading comma, so its first part is empty and
    // "terminal,min-on=5" yields an empty path. Anything that is not a protection option ends up
    // in the path, as ",foo" does for "terminal,foo", and is refused just below.
    ok = ParsePathWithProtection(text, comma == std::string_view::npos ? "" : text.substr(comma),
                                 &s, error);
    if (ok && !s.Path.empty()) {
      *error =
          "output '" + std::string(text) + "': takes only min-on, min-off and max-switch options";
      ok = false;
    }
  } else if (auto rest = after("ppdev:"), bytes = after("bytes:"); rest || bytes) {
    s.Type = rest ? OutputSpec::Kind::Ppdev : OutputSpec::Kind::Bytes;
    ok = ParsePathWithProtection(text, rest ? *rest : *bytes, &s, error);
    // Catches "bytes:" and also "bytes:,min-on=5", where the options leave nothing for the path.
    if (ok && s.Path.empty()) {
      *error = "output '" + std::string(text) + "' needs a path after the colon";
      ok = false;
    }
  } else if (auto sacn = after("sacn:"), artnet = after("artnet:"); sacn || artnet) {
    s.Type = sacn ? OutputSpec::Kind::Sacn : OutputSpec::Kind::ArtNet;
    ok = ParseNetwork(text, sacn ? *sacn : *artnet, &s, error);
  } else if (auto gpio = after("gpio:")) {
    s.Type = OutputSpec::Kind::Gpio;
    ok = ParseGpio(text, *gpio, &s, error);
  } else if (auto serial = after("serial:")) {
    s.Type = OutputSpec::Kind::Serial;
    ok = ParseSerial(text, *serial, &s, error);
  } else {
    *error =
        "unknown output '" + std::string(text) + "' (expected " + std::string(ExpectedKinds) + ")";
  }
  if (ok) *spec = s;
  return ok;
}

// The ranges and defaults in this text are written out by hand, not taken from the parsers, so a
// changed limit or key has to be changed here too.
std::string_view OutputHelpText() {
  return "Outputs (--output SPEC, may repeat; options are ,key=value):\n"
         "  terminal              the live view: spectrum, band ends, lamps, level (default; "
         "--view)\n"
         "  ppdev:/dev/parportN   a parallel port through the kernel's ppdev driver\n"
         "  ioport                the data register at the settings' port address through "
         "/dev/port\n"
         "                        (needs root)\n"
         "  bytes:FILE            one byte per engine tick into FILE (\"-\" = standard output)\n"
         "  sacn:[HOST]           DMX over sACN (E1.31): multicast to the universe's group, or\n"
         "                        unicast to HOST; universe=1..63999 (1), channel=1..505 (1, the\n"
         "                        first of eight, lamp 1 first), priority=0..200 (100), "
         "name=TEXT,\n"
         "                        off=0..255 (0), on=0..255 (255), port=N (5568),\n"
         "                        interface=ADDR (local IPv4 address multicast leaves from)\n"
         "  artnet:[HOST]         DMX over Art-Net (ArtDmx) to HOST or the local network's\n"
         "                        broadcast address (interface=ADDR: the network of that "
         "address);\n"
         "                        universe=0..32767 (0, the whole port address) or net=0..127,\n"
         "                        subnet=0..15 with universe=0..15; channel, off, on as for sacn;\n"
         "                        port=N (6454)\n"
         "  gpio:CHIP,L1,L2,L3,L4,L5,L6,L7,L8[,active-low]\n"
         "                        eight GPIO lines (lamps 1..8) of a chip (gpiochip0, 0 or\n"
         "                        /dev/gpiochip0) through libgpiod; active-low for boards whose\n"
         "                        relays close on a low line\n"
         "  serial:DEVICE[,baud=N]  a USB-serial relay board (CH340 style: frame 0xA0, relay\n"
         "                        1..8, state 0/1, sum of the three) at baud=N (9600)\n"
         "A channel, line or relay is on when its lamp's bit of the port byte is 1, so every\n"
         "output follows the same byte, inversion included. At the end the sacn:, artnet:,\n"
         "gpio: and serial: lamps go off; the others get the Quit byte 0xFF.\n"
         "Relay protection, per lamp, on any output: min-on=MS and min-off=MS (shortest time\n"
         "on and off, 0..60000), max-switch=HZ (at most HZ switch-ons a second, 0 = no cap).\n"
         "Off for terminal, ppdev:, ioport, bytes:, sacn: and artnet:; gpio: and serial: start\n"
         "with min-on=20,min-off=20 (min-on=0 alone switches the stage off).\n";
}

}  // namespace kivrel::host
