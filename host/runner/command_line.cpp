/*
 * Turns the argument list into a checked command line, and builds the usage and help texts from
 * the same table of commands. ParseCommandLine deals with help and version first, looks the
 * command up, walks the options from left to right, and then checks combinations and positional
 * arguments, which needs all the options read. The first error ends the parse with a message and a
 * usage line. A new command or option has to be entered consistently in the table, the lists of
 * commands an option is allowed for and the final switch.
 */
#include "command_line.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "silence_settings.h"

namespace kivrel::host {

namespace {

// One row of the command table; the views point at string literals, so they stay valid for the
// whole run.
struct CommandInfo {
  Command Cmd;
  std::string_view Name;
  // Has no "usage: " in front and no line break at the end, because the callers add both as they
  // need them.
  std::string_view Usage;
  // Ends with a line break, so HelpText can append another section after one blank line.
  std::string_view Help;
};

// The order of the rows is the order of the general help, and the first row is what Info falls
// back to. The ranges and defaults quoted in the texts are typed by hand: the limits are enforced
// in ParseCommandLine, so a changed limit has to be changed in both places.
constexpr CommandInfo Commands[] = {
    {Command::Play, "play",
     "kivrel play FILE [--settings FILE | --preset NAME] [--output SPEC]... [--view V]\n"
     "       [--sink NAME] [--frame-ms N] [--no-sound] [--offset-ms N] [--silence-gate G]\n"
     "       [--web [ADDR:]PORT]",
     "Plays an audio file (WAV, FLAC, Ogg, MP3, ...) through the sound server, or silently in "
     "real\n"
     "time when there is none, and drives the lamps in time with it.\n"
     "  --settings FILE   settings file (default: $XDG_CONFIG_HOME/kivrel/settings.reg, else\n"
     "                    ~/.config/kivrel/settings.reg; created from the starter preset,\n"
     "                    saved at exit)\n"
     "  --preset NAME     run with a bundled preset instead (starter, demo, first-run); no\n"
     "                    settings file is read or written\n"
     "  --output SPEC     where the lamp byte goes; may repeat (default: terminal)\n"
     "  --view V          the terminal view: spectrum (bars, band ends, lamps; the default on a\n"
     "                    terminal of 40 columns or more), lamps (one line) or none\n"
     "  --sink NAME       the sound server's output to play to (kivrel sources lists them)\n"
     "  --frame-ms N      one spectrum frame per N ms of audio, 1..1000 (default 20)\n"
     "  --no-sound        do not use the sound server, play silently in real time\n"
     "  --offset-ms N     move the lamps against the sound, -2000..2000 ms: positive later,\n"
     "                    negative earlier (for lamps that answer late: relays, network)\n"
     "  --silence-gate G  off, or on[,level=N][,after=MS]: quiet input holds calibration and,\n"
     "                    after MS, darkens the lamps until the music returns (default: as\n"
     "                    kept in the settings, silence.gate; off at first)\n"
     "  --web [ADDR:]PORT also serve the settings page (live graph, lamps, every setting) at\n"
     "                    http://ADDR:PORT/ (ADDR defaults to 127.0.0.1, loopback only)\n"},
    {Command::Listen, "listen",
     "kivrel listen [--source NAME] [--settings FILE | --preset NAME] [--output SPEC]...\n"
     "       [--view V] [--frame-ms N] [--offset-ms N] [--silence-gate G] [--web [ADDR:]PORT]",
     "Drives the lamps from what the system plays, captured from the sound server's monitor "
     "source.\n"
     "  --source NAME     capture source (default: the monitor of the default output;\n"
     "                    kivrel sources lists them)\n"
     "  --offset-ms N     show the lamps N ms later, 0..2000 (live sound cannot be looked ahead "
     "of)\n"
     "  --settings, --preset, --output, --view, --frame-ms, --silence-gate, --web as for play\n"},
    {Command::Analyze, "analyze", "kivrel analyze FILE -o OUT.spec [--frame-ms N]",
     "Writes the spectrum stream of an audio file as fast as it can: frames of 1152 bytes (576 "
     "bins\n"
     "of channel 0, then of channel 1; bin i is about i x 38.28 Hz), one per N ms of audio.\n"
     "  -o, --out FILE    the stream file to write (\"-\" = standard output)\n"
     "  --frame-ms N      one frame per N ms of audio, 1..1000 (default 20)\n"},
    {Command::Simulate, "simulate",
     "kivrel simulate --settings FILE --spectrum FILE [--frame-ms N] [--silence-gate G]",
     "Runs the engine on a spectrum stream on a virtual clock, deterministically: frame k is\n"
     "rendered at k x N ms; one byte per engine tick (1 ms) goes to standard output, the byte the\n"
     "port receives. The settings file is read and never written.\n"
     "  --settings FILE   settings file (required)\n"
     "  --spectrum FILE   spectrum stream (required; \"-\" = standard input)\n"
     "  --frame-ms N      milliseconds between frames, 1..1000 (default 20)\n"
     "  --silence-gate G  as for play\n"},
    {Command::Demo, "demo",
     "kivrel demo [--preset NAME] [--output SPEC]... [--view V] [--sink NAME] [--no-sound]\n"
     "       [--offset-ms N] [--silence-gate G] [--web [ADDR:]PORT]",
     "Plays the bundled demo clip (synthesized beats and chords) with the bundled demo settings.\n"
     "Your own settings file is neither read nor written (changes made on the page last until\n"
     "the demo ends).\n"
     "  --preset NAME     another bundled preset (starter, first-run)\n"
     "  --output, --view, --sink, --offset-ms, --silence-gate as for play (default: terminal)\n"
     "  --no-sound        do not use the sound server\n"
     "  --web [ADDR:]PORT as for play\n"},
    {Command::Web, "web",
     "kivrel web [--settings FILE] [--web [ADDR:]PORT] [--output SPEC]... [--frame-ms N]\n"
     "       [--silence-gate G]",
     "Serves the settings page for a settings file with no audio: the engine runs on silence, so\n"
     "the page still shows the lamps, the curve and the running fires, and the silence gate's\n"
     "panel. Every change is saved.\n"
     "  --settings FILE   settings file (default as for play)\n"
     "  --web [ADDR:]PORT where the page is served (default 127.0.0.1:8080)\n"
     "  --output SPEC     as for play (default: none)\n"
     "  --frame-ms N      one silent frame per N ms, 1..1000 (default 20)\n"
     "  --silence-gate G  as for play, for this run (a change on the page is saved)\n"},
    {Command::Tune, "tune",
     "kivrel tune SONG... [--settings FILE] [--lamps-on LO-HI] [--write] [--frame-ms N]",
     "Finds band ends and sensitivities for the given recordings: every lamp lit for a share of\n"
     "the time within the range, the lamps following different parts of the music, few short\n"
     "flickers. The engine runs on the music with the settings' curve, calibration and hold,\n"
     "and the figures printed are those of a run of the engine with the result. Lamp k follows\n"
     "band k, from the bass on lamp 1 to the treble on lamp 8.\n"
     "  --settings FILE   settings file (default as for play)\n"
     "  --lamps-on LO-HI  the share of the time each lamp is lit, in percent (default 20-50)\n"
     "  --write           keep the result in the settings file (without it nothing is written)\n"
     "  --frame-ms N      one spectrum frame per N ms of audio, 1..1000 (default 20)\n"},
    {Command::Settings, "settings",
     "kivrel settings [show | set NAME=VALUE... | reset | import FILE | export FILE]\n"
     "       [--settings FILE] [--preset NAME]",
     "The settings by name, as the plug-in's window has them.\n"
     "  show              every value with its name, meaning, unit and range (the default)\n"
     "  set NAME=VALUE... change values, each checked against the window's range; nothing is\n"
     "                    written unless all are right (e.g. band3.sensitivity=20 hold=250\n"
     "                    band1.to=120Hz lamp3.band=none)\n"
     "  reset             the starter preset (or --preset NAME) in place of the file's values\n"
     "  import FILE       the values of a registry export from Windows (REGEDIT4 or UTF-16)\n"
     "  export FILE       the settings as a REGEDIT4 file that imports on Windows (- = stdout)\n"
     "  --settings FILE   the settings file (default as for play)\n"
     "  --preset NAME     show or export a bundled preset; reset to it\n"},
    {Command::TestLamps, "test-lamps",
     "kivrel test-lamps [--output SPEC]... [--settings FILE] [--step-ms N]",
     "Checks the wiring: lights each lamp in turn, naming it and its data pin, then all, then\n"
     "none. Lamp k is data bit 8-k on pin 10-k of the 25-pin connector (lamp 1 = D7 = pin 9,\n"
     "lamp 8 = D0 = pin 2); with inversion on in the settings each byte goes out inverted, as in\n"
     "a run. The settings file is read, never written.\n"
     "  --output SPEC     as for play (the terminal shows the lamps in any case)\n"
     "  --settings FILE   where inversion and the port address come from (default as for play)\n"
     "  --step-ms N       how long each step lasts, 50..10000 ms (default 1000)\n"},
    {Command::Sources, "sources", "kivrel sources",
     "Lists the sound server's capture sources (for listen --source) and outputs (for play\n"
     "--sink), the defaults marked.\n"},
};

// Matches the whole name exactly, case included, and returns null for anything else. The pointer
// refers to the static table, so callers may keep it.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& c : Commands)
    if (c.Name == name) return &c;
  return nullptr;
}

const CommandInfo& Info(Command cmd) {
  for (const CommandInfo& c : Commands)
    if (c.Cmd == cmd) return c;
  // Reached for commands without a row, which are Help and Version; UsageLine keeps Help away from
  // here so that it does not print the usage of play.
  return Commands[0];
}

// Accepts a decimal integer only if it fills the whole text and lies within min..max, both
// included. With 1..1000, "20" gives 20, while "20ms", " 20", "+20", "" and "1001" are refused. On
// failure *value is left as it was, so a default stored there survives.
bool ParseWhole(std::string_view text, int min, int max, int* value) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use and still reports success, so the end
  // pointer must be compared too: "20ms" would otherwise pass as 20. A number too large for int
  // comes back as an error code.
  if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
  *value = v;
  return true;
}

#ifndef KIVREL_VERSION
// Stands in when the build does not define the version, so the code still compiles.
#define KIVREL_VERSION "0"
#endif

}  // namespace

std::string_view VersionNumber() { return KIVREL_VERSION; }

std::string UsageLine(Command command) {
  // Help has no row in the table, so its line is written out here; the list of names must be
  // extended by hand when a command is added. Errors raised before a command is known use this
  // line.
  if (command == Command::Help)
    return "usage: kivrel {play|listen|analyze|simulate|demo|web|tune|settings|test-lamps|sources} "
           "... (kivrel --help)";
  // Continuation lines in the table start with seven spaces, the width of "usage: ", so they line
  // up under the program name.
  return "usage: " + std::string(Info(command).Usage);
}

// Gives the help of one command when the topic names one, and the general help for an empty or
// unknown topic. ParseCommandLine rejects unknown names after "help" beforehand, so a mistyped
// topic there gives an error and not the general text.
std::string HelpText(std::string_view topic) {
  if (const CommandInfo* c = FindCommand(topic)) {
    std::string text = "usage: " + std::string(c->Usage) + "\n\n" + std::string(c->Help);
    // The commands left out are those that do not take --output, so the description of output
    // forms would be of no use there. This list must stay in step with the commands allowed for
    // --output in ParseCommandLine.
    if (c->Cmd != Command::Analyze && c->Cmd != Command::Simulate && c->Cmd != Command::Settings &&
        c->Cmd != Command::Sources && c->Cmd != Command::Tune)
      text += "\n" + std::string(OutputHelpText());
    return text;
  }
  std::string text =
      "kivrel - colour music for eight lamps on a parallel port\n\n"
      "usage:\n";
  // Only the first line of each usage gets the two spaces; the continuation lines carry their own
  // indent from the table.
  for (const CommandInfo& c : Commands) text += "  " + std::string(c.Usage) + "\n";
  text += "  kivrel help COMMAND | kivrel COMMAND --help | kivrel --version\n\n";
  text += OutputHelpText();
  text +=
      "\nCtrl-C ends a run like the plug-in's Quit: 0xFF on the port (the network, GPIO and "
      "serial\nlamps off), settings saved.\n";
  text +=
      "With --web the settings page is served; bound to anything but loopback it asks for the\n"
      "access token printed at start (open the printed address once).\n";
  text +=
      "\nExit codes:\n"
      "  0  done\n"
      "  1  the command failed: a file, device, sound server or setting (the message says which)\n"
      "  2  wrong arguments (the usage line follows the message)\n";
  return text;
}

// Splits an optional address from the port and checks both by their characters, without looking a
// name up. "8080" keeps the default host of WebAddress, "localhost:8080" gives that host, and
// "[::1]:8080" gives host "::1" without the brackets. *address is written only on success, so a
// failed parse leaves the caller's defaults intact.
bool ParseWebAddress(std::string_view text, WebAddress* address, std::string* error) {
  // Sets the message and returns false, so each check can report and leave in one statement.
  auto bad = [&](std::string why) {
    *error = "--web wants [ADDR:]PORT, not '" + std::string(text) + "': " + std::move(why);
    return false;
  };
  WebAddress a;
  std::string_view port = text;
  // An IPv6 address contains colons itself, so it needs brackets to show where it ends and the
  // port begins.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    // A closing bracket at index 1 means "[]", an empty address.
    if (close == std::string_view::npos || close == 1) return bad("an IPv6 address in brackets");
    const std::string_view inner = text.substr(1, close - 1);
    // The cast to unsigned char is needed because isxdigit is undefined for negative values, which
    // a plain char can hold for bytes above 127. This checks the characters only, not whether they
    // form a valid address.
    for (char c : inner)
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
        return bad("'" + std::string(inner) + "' is not an IPv6 address");
    // The size test comes first so that "[::1]" is refused before the character after the bracket
    // is read. In "[::1]:8080" the bracket is at 4, the colon at 5 and the port starts at 6.
    if (close + 1 >= text.size() || text[close + 1] != ':') return bad("a port after the address");
    a.Host = std::string(inner);
    // For "[::1]:" this starts exactly at the end of the text, which substr allows; the empty port
    // is refused below.
    port = text.substr(close + 2);
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // The split is at the last colon. An IPv6 address without brackets, such as "::1:8080",
    // therefore leaves "::1" as the host, and the check below refuses it for its colons.
    const std::string_view host = text.substr(0, colon);
    // ":8080" is refused rather than read as every interface or as the default address; the port
    // alone is the way to ask for the default.
    if (host.empty()) return bad("an address before the colon");
    for (char c : host)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
        return bad("'" + std::string(host) + "' is not an address or host name");
    a.Host = std::string(host);
    port = text.substr(colon + 1);
  }
  int v = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), v);
  // The port must be digits to its end, so "80/" fails, and "-1" parses as a number but fails the
  // range. Zero is accepted on purpose and means any free port.
  if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || v < 0 || v > 65535)
    return bad("the port is a number from 0 to 65535 (0: any free port)");
  a.Port = v;
  *address = a;
  return true;
}

// Expects the arguments without the program name, so args[0] is the command. The result has Ok set
// only when every check has passed; on failure Line may be partly filled and only Error and Usage
// are meaningful.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  // Fills in the failure and returns a copy of r, so every check can end the parse with "return
  // fail(...)". The command passed in decides which usage line follows the message.
  auto fail = [&](Command cmd, std::string message) {
    r.Ok = false;
    r.Error = std::move(message);
    r.Usage = UsageLine(cmd);
    return r;
  };
  if (args.empty()) return fail(Command::Help, "no command given");
  const std::string& first = args[0];
  // As the first argument this gives the general help whatever follows; help for one command is
  // asked for as "help play" or "play --help".
  if (first == "--help" || first == "-h") {
    r.Ok = true;
    r.Line.Cmd = Command::Help;
    return r;
  }
  if (first == "--version" || first == "-V" || first == "version") {
    if (args.size() > 1) return fail(Command::Help, "--version takes no arguments");
    r.Ok = true;
    r.Line.Cmd = Command::Version;
    return r;
  }
  if (first == "help") {
    if (args.size() > 2) return fail(Command::Help, "help takes at most one command name");
    // The topic is checked here, so HelpTopic either is empty or names a row of the table.
    if (args.size() == 2 && FindCommand(args[1]) == nullptr)
      return fail(Command::Help, "unknown command '" + args[1] + "'");
    r.Ok = true;
    r.Line.Cmd = Command::Help;
    if (args.size() == 2) r.Line.HelpTopic = args[1];
    return r;
  }
  const CommandInfo* info = FindCommand(first);
  if (info == nullptr) return fail(Command::Help, "unknown command '" + first + "'");
  const Command cmd = info->Cmd;
  CommandLine& line = r.Line;
  line.Cmd = cmd;

  const std::string cmdName(info->Name);
  // Numbers, the view and the web address have defaults, so their fields cannot tell whether an
  // option was given. These flags record it, to refuse a second use; string options use their own
  // empty value for that.
  bool seenFrameMs = false, seenStepMs = false, seenView = false;
  bool seenWeb = false, seenLampsOn = false, seenOffset = false;
  // The web command serves the page even without --web; the option then only changes the address.
  if (cmd == Command::Web) line.Web = true;
  std::vector<std::string> positional;
  // The index also moves inside the loop, when an option takes the next argument as its value and
  // when "--" takes all the rest.
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    // Seen only where an option is expected: an error in an earlier argument is reported first,
    // and in "--settings --help" the word is taken as the value.
    if (arg == "--help" || arg == "-h") {
      // Starts from a fresh result so that options read so far do not travel with the help
      // request.
      r = ParseResult{};
      r.Ok = true;
      r.Line.Cmd = Command::Help;
      r.Line.HelpTopic = std::string(info->Name);
      return r;
    }
    // Positional are the empty argument, single characters and whatever does not begin with a
    // dash. A lone "-" belongs here because it names standard output, as in "settings export -".
    if (arg.size() < 2 || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      // After "--" everything is positional, so a file whose name begins with a dash can be given.
      for (++i; i < args.size(); ++i) positional.push_back(args[i]);
      break;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    // Only long options take a value after "=", and the split is at the first one:
    // "--silence-gate=on,level=5" gives the value "on,level=5" whole. "-o=x" is not split and so
    // is an unknown option.
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    auto allowed = [&](std::initializer_list<Command> cmds) {
      for (Command c : cmds)
        if (c == cmd) return true;
      return false;
    };
    // An option with a value must be listed here as well as in the chain below. If it were missing
    // here, the form with a space would leave the value empty and fail as "needs a value".
    const bool takesValue = name == "--settings" || name == "--spectrum" || name == "--output" ||
                            name == "--frame-ms" || name == "--source" || name == "-o" ||
                            name == "--out" || name == "--web" || name == "--preset" ||
                            name == "--view" || name == "--sink" || name == "--step-ms" ||
                            name == "--lamps-on" || name == "--offset-ms" ||
                            name == "--silence-gate";
    const bool flag = name == "--no-sound" || name == "--write";
    // Stays false both for names that do not exist and for options of other commands, so "listen
    // --sink X" is reported as an unknown option. Testing this before a value is taken makes the
    // message name the option and not a missing value.
    bool known = false;
    if (name == "--settings")
      known = allowed({Command::Play, Command::Listen, Command::Simulate, Command::Web,
                       Command::Settings, Command::TestLamps, Command::Tune});
    else if (name == "--web")
      known = allowed({Command::Play, Command::Listen, Command::Demo, Command::Web});
    else if (name == "--spectrum")
      known = allowed({Command::Simulate});
    else if (name == "--output")
      known = allowed(
          {Command::Play, Command::Listen, Command::Demo, Command::Web, Command::TestLamps});
    else if (name == "--frame-ms")
      known = allowed({Command::Play, Command::Listen, Command::Analyze, Command::Simulate,
                       Command::Web, Command::Tune});
    else if (name == "--source")
      known = allowed({Command::Listen});
    else if (name == "-o" || name == "--out")
      known = allowed({Command::Analyze});
    else if (name == "--preset")
      known = allowed({Command::Play, Command::Listen, Command::Demo, Command::Settings});
    else if (name == "--view")
      known = allowed({Command::Play, Command::Listen, Command::Demo});
    else if (name == "--sink")
      known = allowed({Command::Play, Command::Demo});
    else if (name == "--step-ms")
      known = allowed({Command::TestLamps});
    else if (name == "--silence-gate")
      known =
          allowed({Command::Play, Command::Listen, Command::Demo, Command::Web, Command::Simulate});
    else if (name == "--offset-ms")
      known = allowed({Command::Play, Command::Listen, Command::Demo});
    else if (name == "--lamps-on" || name == "--write")
      known = allowed({Command::Tune});
    else if (flag)
      known = allowed({Command::Play, Command::Demo});
    if (!known) return fail(cmd, std::string(info->Name) + ": unknown option '" + name + "'");
    if (flag) {
      if (inlineValue) return fail(cmd, std::string(info->Name) + ": " + name + " takes no value");
      (name == "--write" ? line.Write : line.NoSound) = true;
      // Flags may be repeated without an error, since a second one changes nothing.
      continue;
    }
    if (takesValue && !inlineValue) {
      // The next argument is taken as the value even if it begins with a dash, which is what lets
      // "--offset-ms -200" work.
      if (i + 1 >= args.size())
        return fail(cmd, std::string(info->Name) + ": " + name + " needs a value");
      value = args[++i];
    }
    // Catches both "--settings=" and an empty argument after the option. It also keeps the
    // duplicate check honest, because there an empty field means "not given yet".
    if (value.empty()) return fail(cmd, std::string(info->Name) + ": " + name + " needs a value");
    // Stores the value on first use and returns false on a second, leaving the first value in
    // place.
    auto once = [&](std::string& slot) {
      if (!slot.empty()) return false;
      slot = value;
      return true;
    };
    // From here false means only that the option was given twice; bad values return at once with
    // their own message.
    bool ok = true;
    if (name == "--settings")
      ok = once(line.Settings);
    else if (name == "--spectrum")
      ok = once(line.Spectrum);
    else if (name == "--source")
      ok = once(line.Source);
    else if (name == "-o" || name == "--out")
      ok = once(line.Out);
    else if (name == "--preset")
      ok = once(line.Preset);
    else if (name == "--sink")
      ok = once(line.Sink);
    else if (name == "--silence-gate") {
      ok = once(line.SilenceGate);
      // The option is tried on a throwaway object to find mistakes now; the text itself is what
      // the command line carries on, so nothing parsed here is kept.
      SilenceGateSettings probe;
      std::string error;
      if (ok && !ApplySilenceGateOption(value, &probe, &error))
        return fail(cmd, cmdName + ": " + error);
    } else if (name == "--frame-ms") {
      if (seenFrameMs) ok = false;
      seenFrameMs = true;
      // A repeated option skips the parse, so it is reported as given twice even if its second
      // value is also wrong.
      if (ok && !ParseWhole(value, 1, 1000, &line.FrameMs))
        return fail(cmd, std::string(info->Name) +
                             ": --frame-ms wants a whole number of milliseconds "
                             "from 1 to 1000, not '" +
                             value + "'");
    } else if (name == "--step-ms") {
      if (seenStepMs) ok = false;
      seenStepMs = true;
      if (ok && !ParseWhole(value, 50, 10000, &line.StepMs))
        return fail(cmd, cmdName +
                             ": --step-ms wants a whole number of milliseconds "
                             "from 50 to 10000, not '" +
                             value + "'");
    } else if (name == "--offset-ms") {
      if (seenOffset) ok = false;
      seenOffset = true;
      // Earlier lamps need sound that has not been played yet, which a file has and a live capture
      // does not. So -200 is accepted for play and demo, and refused for listen.
      const int lowest = cmd == Command::Listen ? 0 : -2000;
      if (ok && !ParseWhole(value, lowest, 2000, &line.OffsetMs))
        return fail(cmd, cmdName + ": --offset-ms wants whole milliseconds from " +
                             std::to_string(lowest) + " to 2000, not '" + value + "'" +
                             (cmd == Command::Listen
                                  ? " (live sound cannot be looked ahead of: the offset only "
                                    "delays the lamps)"
                                  : ""));
    } else if (name == "--lamps-on") {
      if (seenLampsOn) ok = false;
      seenLampsOn = true;
      // Splits at the first dash: "20-50" gives 20 and 50. "-5-20" fails on the empty text before
      // the dash, "20-50-60" on "50-60", and "30-30" because the low end must be below the high
      // end.
      const std::size_t dash = value.find('-');
      if (ok &&
          (dash == std::string::npos ||
           !ParseWhole(std::string_view(value).substr(0, dash), 0, 100, &line.LitMinPercent) ||
           !ParseWhole(std::string_view(value).substr(dash + 1), 0, 100, &line.LitMaxPercent) ||
           line.LitMinPercent >= line.LitMaxPercent))
        return fail(cmd, cmdName +
                             ": --lamps-on wants LO-HI, two percentages with LO below HI "
                             "(such as 20-50), not '" +
                             value + "'");
    } else if (name == "--view") {
      if (seenView) ok = false;
      seenView = true;
      if (value == "spectrum")
        line.View = ViewKind::Spectrum;
      else if (value == "lamps")
        line.View = ViewKind::Lamps;
      else if (value == "none")
        line.View = ViewKind::None;
      else
        return fail(cmd, cmdName + ": --view wants spectrum, lamps or none, not '" + value + "'");
    } else if (name == "--web") {
      if (seenWeb) ok = false;
      seenWeb = true;
      std::string error;
      if (ok && !ParseWebAddress(value, &line.WebAt, &error))
        return fail(cmd, std::string(info->Name) + ": " + error);
      line.Web = true;
    } else if (name == "--output") {
      // Each use adds one output, in the order given, so the option may be repeated and has no
      // duplicate check.
      OutputSpec spec;
      std::string error;
      if (!ParseOutputSpec(value, &spec, &error))
        return fail(cmd, std::string(info->Name) + ": " + error);
      line.Outputs.push_back(spec);
    }
    // Shared by every option that may appear only once.
    if (!ok) return fail(cmd, std::string(info->Name) + ": " + name + " given twice");
  }

  // The terminal view is drawn when no output is given, when `terminal` is, or when a view is
  // asked for; --view none draws none.
  bool terminal = false, bytesToStdout = false;
  // Needs the complete list of outputs, so it cannot run inside the option loop, where a later
  // --output or --view could still change the answer.
  for (const OutputSpec& o : line.Outputs) {
    terminal = terminal || o.Type == OutputSpec::Kind::Terminal;
    bytesToStdout = bytesToStdout || (o.Type == OutputSpec::Kind::Bytes && o.Path == "-");
  }
  if (cmd == Command::Play || cmd == Command::Listen || cmd == Command::Demo) {
    if (line.Outputs.empty() || line.View == ViewKind::Spectrum || line.View == ViewKind::Lamps)
      terminal = true;
    // Comes last so that --view none wins even over an explicit terminal output. "--output
    // terminal --output bytes:-" is refused below, and adding --view none makes it pass.
    if (line.View == ViewKind::None) terminal = false;
  }
  // Text drawn for a person would be mixed into the byte stream and spoil it for whatever reads
  // it.
  if (terminal && bytesToStdout)
    return fail(cmd, cmdName +
                         ": the terminal view and bytes:- would both go to standard output "
                         "(add --view none)");
  // Demo does not accept --settings, so it cannot get here with both. The settings command is left
  // to its own case, since there a reset may name a preset as the source and a file as the target.
  if (!line.Preset.empty() && !line.Settings.empty() &&
      (cmd == Command::Play || cmd == Command::Listen))
    return fail(cmd, cmdName +
                         ": --preset and --settings exclude each other (a preset run "
                         "reads and writes no settings file)");
  // An empty argument (a shell variable that was not set) names no file.
  for (const std::string& p : positional)
    if (p.empty()) return fail(cmd, cmdName + ": an empty argument (\"\") names nothing");
  // Positional arguments mean something different for each command, so they are only counted and
  // assigned now.
  switch (cmd) {
    case Command::Play:
      if (positional.size() != 1) return fail(cmd, cmdName + ": expects exactly one audio FILE");
      line.Input = positional[0];
      break;
    case Command::Analyze:
      if (positional.size() != 1) return fail(cmd, cmdName + ": expects exactly one audio FILE");
      line.Input = positional[0];
      if (line.Out.empty()) return fail(cmd, cmdName + ": -o OUT.spec is required");
      break;
    case Command::Tune:
      // At least one song is needed; the order given is kept.
      if (positional.empty()) return fail(cmd, cmdName + ": expects one or more audio files");
      line.Songs = positional;
      break;
    case Command::Simulate:
      if (!positional.empty())
        return fail(cmd, cmdName + ": unexpected argument '" + positional[0] + "'");
      if (line.Settings.empty()) return fail(cmd, cmdName + ": --settings FILE is required");
      if (line.Spectrum.empty()) return fail(cmd, cmdName + ": --spectrum FILE is required");
      break;
    case Command::Settings: {
      const std::string action = positional.empty() ? "show" : positional[0];
      // The empty case is separate because size() is unsigned and 0 - 1 would wrap to a huge
      // count.
      const std::size_t operands = positional.empty() ? 0 : positional.size() - 1;
      if (action == "show" || action == "reset") {
        line.Action = action == "show" ? SettingsAction::Show : SettingsAction::Reset;
        if (operands != 0)
          return fail(cmd,
                      cmdName + " " + action + ": unexpected argument '" + positional[1] + "'");
        if (action == "show" && !line.Preset.empty() && !line.Settings.empty())
          return fail(cmd, cmdName + " show: give --settings FILE or --preset NAME, not both");
      } else if (action == "set") {
        line.Action = SettingsAction::Set;
        if (operands == 0) return fail(cmd, cmdName + " set: expects NAME=VALUE...");
        // Starts at 1 because positional[0] is the word "set". "hold=250" passes and "=250" does
        // not; "hold=" passes as well, since only the form is checked here and not the name or the
        // value.
        for (std::size_t k = 1; k < positional.size(); ++k) {
          if (positional[k].find('=') == std::string::npos || positional[k][0] == '=')
            return fail(cmd, cmdName + " set: '" + positional[k] + "' is not NAME=VALUE");
          line.Assignments.push_back(positional[k]);
        }
      } else if (action == "import" || action == "export") {
        line.Action = action == "import" ? SettingsAction::Import : SettingsAction::Export;
        // Requiring exactly one operand makes it sure that positional[1] exists.
        if (operands != 1) return fail(cmd, cmdName + " " + action + ": expects one FILE");
        line.File = positional[1];
        if (action == "export" && !line.Preset.empty() && !line.Settings.empty())
          return fail(cmd, cmdName + " export: give --settings FILE or --preset NAME, not both");
      } else {
        return fail(cmd, cmdName + ": unknown action '" + action +
                             "' (show, set, reset, import or export)");
      }
      // Set and import change a settings file, and a preset is not one. Show, export and reset
      // only read the preset, so they may name it.
      if (!line.Preset.empty() &&
          (line.Action == SettingsAction::Set || line.Action == SettingsAction::Import))
        return fail(cmd, cmdName + " " + action + ": --preset cannot be changed; use --settings");
      break;
    }
    // Covers listen, demo, web, test-lamps and sources, which take options only; a stray word is
    // an error, so a forgotten option name does not go unnoticed.
    default:
      if (!positional.empty())
        return fail(cmd, cmdName + ": unexpected argument '" + positional[0] + "'");
      break;
  }
  // Set only here for ordinary commands, after every check has passed.
  r.Ok = true;
  return r;
}

}  // namespace kivrel::host
