#pragma once
// The `kivrel` command line: subcommands, their options, help texts. Parsing only; nothing is
// opened here, so every argument mistake is found before anything touches a file or a port.
#include <string>
#include <string_view>
#include <vector>

#include "output_options.h"

namespace kivrel::host {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // the command ran and failed (missing file, device, ...)
inline constexpr int ExitUsage = 2;    // wrong arguments

enum class Command {
  Help,
  Version,
  Play,
  Listen,
  Analyze,
  Simulate,
  Demo,
  Settings,
  TestLamps,
  Sources,
  Web,
  Tune
};

// The live view of play, listen and demo on the terminal.
enum class ViewKind {
  Auto,      // the spectrum when standard output is a terminal wide enough, else the lamps line
  Spectrum,  // spectrum bars with the band ends, the lamps, the level and the byte
  Lamps,     // the lamps, the level and the byte on one line
  None,      // nothing on the terminal (for scripts)
};

// kivrel settings ACTION
enum class SettingsAction { Show, Set, Reset, Import, Export };

// Where the settings page is served: `--web [ADDR:]PORT`. ADDR is an IPv4 address, a host name
// or a bracketed IPv6 address; without it the page is served on loopback only. Port 0 lets the
// system pick a free port (the address printed at start says which).
struct WebAddress {
  std::string Host = "127.0.0.1";
  int Port = 8080;
  bool operator==(const WebAddress&) const = default;
};

struct CommandLine {
  Command Cmd = Command::Help;
  std::string HelpTopic;  // Help: the subcommand asked about, empty for the overview
  std::string Input;      // play, analyze: the audio file
  std::string Out;        // analyze: -o
  std::string Settings;   // play, listen: --settings (empty = the default file); simulate: required
  std::string Spectrum;   // simulate: --spectrum
  std::string Source;     // listen: --source (empty = the default monitor)
  int FrameMs = 20;       // --frame-ms, 1..1000
  bool NoSound = false;   // play, demo: --no-sound
  std::vector<OutputSpec> Outputs;  // empty = terminal (web: none)
  bool Web = false;                 // play, listen, demo: --web given; always for web
  WebAddress WebAt;                 // --web [ADDR:]PORT
  std::string Preset;               // play, listen, demo, settings show/reset: --preset NAME
  ViewKind View = ViewKind::Auto;   // play, listen, demo: --view
  std::string Sink;                 // play, demo: --sink (empty = the default output)
  SettingsAction Action = SettingsAction::Show;  // settings
  std::vector<std::string> Assignments;          // settings set: NAME=VALUE...
  std::string File;   // settings import/export: FILE ("-" = standard output for export)
  int StepMs = 1000;  // test-lamps: --step-ms, 50..10000
  std::vector<std::string> Songs;  // tune: the recordings, played one after another
  int LitMinPercent = 20;          // tune: --lamps-on LO-HI, percent of the time lit
  int LitMaxPercent = 50;
  bool Write = false;       // tune: --write
  std::string SilenceGate;  // play, listen, demo, web, simulate: --silence-gate (empty = as stored)
  int OffsetMs = 0;         // play, demo: --offset-ms -2000..2000; listen: 0..2000 (only delays)
};

struct ParseResult {
  bool Ok = false;
  CommandLine Line;
  std::string Error;  // what was wrong, for standard error
  std::string Usage;  // the usage line of the subcommand concerned
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);  // without the program name

// The program's version (the project's), as --version prints it.
std::string_view VersionNumber();

// "kivrel: ..." messages
std::string UsageLine(Command command);
std::string HelpText(std::string_view topic);  // "" = overview

// "PORT", "ADDR:PORT" or "[IPV6]:PORT"; false with a message otherwise.
bool ParseWebAddress(std::string_view text, WebAddress* address, std::string* error);

}  // namespace kivrel::host
