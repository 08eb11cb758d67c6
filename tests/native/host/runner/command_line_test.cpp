// The `kivrel` command line: what each subcommand accepts, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

namespace kivrel::host {
namespace {

using Args = std::vector<std::string>;

// Passes argument lists, without the program's name, straight to ParseCommandLine and looks at the
// result; no program is started. An accepted list sets Ok and fills Line, whose fields the tests
// compare with what was typed or with the default. A refused one leaves Ok false and gives an
// Error, with a Usage line for the command concerned. Most checks are tables of rows, so a new
// case is usually one more row. HelpText is searched for single phrases, not compared whole.
TEST(CommandLine, AcceptsEachSubcommandWithItsOptions) {
  {
    ParseResult r =
        ParseCommandLine({"analyze", "song.flac", "-o", "song.spec", "--frame-ms", "10"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Cmd, Command::Analyze);
    EXPECT_EQ(r.Line.Input, "song.flac");
    EXPECT_EQ(r.Line.Out, "song.spec");
    EXPECT_EQ(r.Line.FrameMs, 10);
  }
  {
    // An option's value may follow an equals sign or be the next argument; both forms appear here
    // and must give the same kind of result.
    ParseResult r = ParseCommandLine({"simulate", "--spectrum=a.spec", "--settings", "s.reg"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Cmd, Command::Simulate);
    EXPECT_EQ(r.Line.Settings, "s.reg");
    EXPECT_EQ(r.Line.Spectrum, "a.spec");
    EXPECT_EQ(r.Line.FrameMs, 20) << "default frame period";
  }
  {
    // --output may be repeated, unlike -o, and the outputs keep the order they were typed in. Text
    // after the kind's colon becomes the path; terminal and ioport have none, so theirs is empty.
    ParseResult r =
        ParseCommandLine({"play", "x.wav", "--output", "terminal", "--output=ppdev:/dev/parport0",
                          "--output", "bytes:lamps.bin", "--output", "ioport", "--no-sound"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Input, "x.wav");
    EXPECT_TRUE(r.Line.NoSound);
    const std::vector<OutputSpec> expected{{OutputSpec::Kind::Terminal, ""},
                                           {OutputSpec::Kind::Ppdev, "/dev/parport0"},
                                           {OutputSpec::Kind::Bytes, "lamps.bin"},
                                           {OutputSpec::Kind::IoPort, ""}};
    EXPECT_EQ(r.Line.Outputs, expected);
  }
  {
    ParseResult r = ParseCommandLine({"listen", "--source", "alsa_output.monitor"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Source, "alsa_output.monitor");
    EXPECT_TRUE(r.Line.Outputs.empty()) << "no output given: the runner uses the terminal";
  }
  EXPECT_TRUE(ParseCommandLine({"demo"}).Ok);
}

TEST(CommandLine, HelpInEveryForm) {
  // A request for help goes before the command's own rules: "analyze x -h" lacks the required -o
  // and is accepted all the same. An empty topic means the general help.
  struct Row {
    Args In;
    std::string Topic;
  } rows[] = {{{"--help"}, ""},
              {{"-h"}, ""},
              {{"help"}, ""},
              {{"help", "simulate"}, "simulate"},
              {{"play", "--help"}, "play"},
              {{"analyze", "x", "-h"}, "analyze"}};
  for (const Row& r : rows) {
    ParseResult p = ParseCommandLine(r.In);
    ASSERT_TRUE(p.Ok) << r.In[0];
    EXPECT_EQ(p.Line.Cmd, Command::Help);
    EXPECT_EQ(p.Line.HelpTopic, r.Topic);
  }
  EXPECT_NE(HelpText("simulate").find("usage: kivrel simulate --settings FILE --spectrum FILE"),
            std::string::npos);
  EXPECT_NE(HelpText("").find("ppdev:/dev/parportN"), std::string::npos);
}

TEST(CommandLine, RefusesWrongArgumentsWithAMessageAndTheUsageLine) {
  // Says is a part of the message, Usage the beginning of the usage line. Without a known command
  // the general line is expected, otherwise that command's own. The frame period's rows sit just
  // outside both limits, 0 and 1001, and add a number with a unit behind it. The rows with bytes:-
  // keep raw bytes and a terminal view from sharing standard output.
  struct Row {
    Args In;
    std::string Says;
    std::string Usage;
  } rows[] = {
      {{}, "no command", "usage: kivrel {"},
      {{"dance"}, "unknown command 'dance'", "usage: kivrel {"},
      {{"help", "dance"}, "unknown command", "usage: kivrel {"},
      {{"analyze", "x.wav"}, "-o OUT.spec is required", "usage: kivrel analyze"},
      {{"analyze", "-o", "y.spec"}, "exactly one audio FILE", "usage: kivrel analyze"},
      {{"analyze", "a", "b", "-o", "y"}, "exactly one audio FILE", "usage: kivrel analyze"},
      {{"analyze", "a", "-o"}, "-o needs a value", "usage: kivrel analyze"},
      {{"analyze", "a", "-o", "y", "-o", "z"}, "given twice", "usage: kivrel analyze"},
      {{"analyze", "a", "-o", "y", "--frame-ms", "0"}, "1 to 1000", "usage: kivrel analyze"},
      {{"analyze", "a", "-o", "y", "--frame-ms", "20ms"}, "1 to 1000", "usage: kivrel analyze"},
      {{"analyze", "a", "-o", "y", "--frame-ms", "1001"}, "1 to 1000", "usage: kivrel analyze"},
      {{"simulate", "--settings", "s.reg"},
       "--spectrum FILE is required",
       "usage: kivrel simulate"},
      {{"simulate", "--spectrum", "a.spec"},
       "--settings FILE is required",
       "usage: kivrel simulate"},
      {{"simulate", "--settings", "s", "--spectrum", "a", "extra"},
       "unexpected argument",
       "usage: kivrel simulate"},
      {{"simulate", "--settings", "s", "--spectrum", "a", "--output", "terminal"},
       "unknown option '--output'",
       "usage: kivrel simulate"},
      {{"play"}, "exactly one audio FILE", "usage: kivrel play"},
      {{"play", "x", "--output", "printer"}, "unknown output 'printer'", "usage: kivrel play"},
      {{"play", "x", "--output", "ppdev:"}, "needs a path", "usage: kivrel play"},
      {{"play", "x", "--output", "bytes:"}, "needs a path", "usage: kivrel play"},
      {{"play", "x", "--no-sound=yes"}, "takes no value", "usage: kivrel play"},
      {{"play", "x", "--settings="}, "needs a value", "usage: kivrel play"},
      {{"analyze", "", "-o", "a.spec"}, "empty argument", "usage: kivrel analyze"},
      {{"play", "--", ""}, "empty argument", "usage: kivrel play"},
      {{"listen", "x.wav"}, "unexpected argument", "usage: kivrel listen"},
      {{"listen", "--no-sound"}, "unknown option", "usage: kivrel listen"},
      {{"demo", "--settings", "s.reg"}, "unknown option", "usage: kivrel demo"},
      {{"demo", "--output", "terminal", "--output", "bytes:-"},
       "both go to standard output",
       "usage: kivrel demo"},
      {{"demo", "--view", "spectrum", "--output", "bytes:-"},
       "add --view none",
       "usage: kivrel demo"},
      {{"play", "x", "--view", "lamps", "--output", "bytes:-"},
       "both go to standard output",
       "usage: kivrel play"},
      {{"play", "x", "--view", "bars"}, "spectrum, lamps or none", "usage: kivrel play"},
      {{"play", "x", "--preset", "demo", "--settings", "s.reg"},
       "exclude each other",
       "usage: kivrel play"},
      {{"listen", "--sink", "x"}, "unknown option '--sink'", "usage: kivrel listen"},
      {{"--version", "x"}, "takes no arguments", "usage: kivrel {"},
      {{"settings", "show", "x"}, "unexpected argument 'x'", "usage: kivrel settings"},
      {{"settings", "export"}, "expects one FILE", "usage: kivrel settings"},
      {{"settings", "import", "a", "b"}, "expects one FILE", "usage: kivrel settings"},
      {{"settings", "import", "a", "--preset", "demo"},
       "--preset cannot be changed",
       "usage: kivrel settings"},
      {{"settings", "set", "=3"}, "is not NAME=VALUE", "usage: kivrel settings"},
      {{"test-lamps", "--step-ms", "10"}, "from 50 to 10000", "usage: kivrel test-lamps"},
      {{"test-lamps", "--frame-ms", "10"}, "unknown option", "usage: kivrel test-lamps"},
      {{"sources", "--source", "x"}, "unknown option", "usage: kivrel sources"},
  };
  for (const Row& r : rows) {
    ParseResult p = ParseCommandLine(r.In);
    std::string joined;
    // The whole list serves as the label, because the first row is empty and has no argument that
    // could be named.
    for (const std::string& a : r.In) joined += a + " ";
    EXPECT_FALSE(p.Ok) << joined;
    EXPECT_NE(p.Error.find(r.Says), std::string::npos) << joined << "-> " << p.Error;
    // rfind from position 0 can match only at the very start, so 0 means that the usage begins
    // with this text.
    EXPECT_EQ(p.Usage.rfind(r.Usage, 0), 0u) << joined << "-> " << p.Usage;
  }
}

TEST(CommandLine, WebPageAddressOnEveryRunningCommand) {
  struct Row {
    Args In;
    WebAddress At;
  } rows[] = {
      {{"demo", "--web", "8080"}, {"127.0.0.1", 8080}},
      {{"play", "x.wav", "--web=0.0.0.0:9000"}, {"0.0.0.0", 9000}},
      {{"listen", "--web", "[::1]:0"}, {"::1", 0}},
      {{"web", "--web", "kivrel-box.local:80"}, {"kivrel-box.local", 80}},
      {{"web", "--settings", "s.reg"}, {"127.0.0.1", 8080}},
  };
  for (const Row& r : rows) {
    ParseResult p = ParseCommandLine(r.In);
    ASSERT_TRUE(p.Ok) << r.In[0] << ": " << p.Error;
    EXPECT_TRUE(p.Line.Web) << r.In[0];
    EXPECT_EQ(p.Line.WebAt, r.At) << r.In[0];
  }
  ParseResult web = ParseCommandLine({"web", "--settings", "s.reg", "--output", "bytes:b"});
  ASSERT_TRUE(web.Ok) << web.Error;
  EXPECT_EQ(web.Line.Cmd, Command::Web);
  EXPECT_EQ(web.Line.Settings, "s.reg");
  // Other commands have a page only on request; the built-in address must not switch it on for
  // them.
  EXPECT_FALSE(ParseCommandLine({"demo"}).Line.Web);
}

TEST(CommandLine, RefusesAWebAddressThatIsNone) {
  // Each row breaks one rule. 65536 is one above the highest TCP port. A bracketed address still
  // needs a port after it, and simulate does not know the option at all.
  struct Row {
    Args In;
    std::string Says;
  } rows[] = {
      {{"demo", "--web"}, "--web needs a value"},
      {{"demo", "--web", "http"}, "the port is a number"},
      {{"demo", "--web", "65536"}, "the port is a number"},
      {{"demo", "--web", ":80"}, "an address before the colon"},
      {{"demo", "--web", "a/b:80"}, "not an address or host name"},
      {{"demo", "--web", "[::1]"}, "a port after the address"},
      {{"demo", "--web", "[zz]:80"}, "not an IPv6 address"},
      {{"demo", "--web", "1", "--web", "2"}, "given twice"},
      {{"simulate", "--settings", "s", "--spectrum", "a", "--web", "1"}, "unknown option"},
      {{"web", "x"}, "unexpected argument"},
  };
  // No row is empty, so the last argument can stand as the label.
  for (const Row& r : rows) {
    ParseResult p = ParseCommandLine(r.In);
    EXPECT_FALSE(p.Ok) << r.In.back();
    EXPECT_NE(p.Error.find(r.Says), std::string::npos) << r.In.back() << " -> " << p.Error;
  }
}

TEST(CommandLine, TheNewerCommandsAndOptions) {
  {
    // The bare word settings means show; no action has to be typed.
    ParseResult r = ParseCommandLine({"settings"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Cmd, Command::Settings);
    EXPECT_EQ(r.Line.Action, SettingsAction::Show);
  }
  {
    // Assignments are kept as typed and in order. The unit in 120Hz is not interpreted at this
    // stage, so the comparison is with the raw text.
    ParseResult r =
        ParseCommandLine({"settings", "set", "hold=100", "band1.to=120Hz", "--settings", "s.reg"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Action, SettingsAction::Set);
    EXPECT_EQ(r.Line.Assignments, (Args{"hold=100", "band1.to=120Hz"}));
    EXPECT_EQ(r.Line.Settings, "s.reg");
  }
  {
    // Reset takes a preset, whereas import with one is refused in the table above.
    ParseResult r = ParseCommandLine({"settings", "reset", "--preset", "demo"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Action, SettingsAction::Reset);
    EXPECT_EQ(r.Line.Preset, "demo");
  }
  {
    // A single dash counts as the FILE argument, not as an option, although it begins like one.
    ParseResult r = ParseCommandLine({"settings", "export", "-"});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Line.Action, SettingsAction::Export);
    EXPECT_EQ(r.Line.File, "-");
  }
  {
    ParseResult r = ParseCommandLine({"play", "x.ogg", "--preset=starter", "--view", "none",
                                      "--sink", "hdmi", "--output", "bytes:-"});
    ASSERT_TRUE(r.Ok) << r.Error << " (no terminal view, so bytes:- may have standard output)";
    EXPECT_EQ(r.Line.Preset, "starter");
    EXPECT_EQ(r.Line.View, ViewKind::None);
    EXPECT_EQ(r.Line.Sink, "hdmi");
  }
  {
    // 50 is the lowest step allowed; the refusal table has 10 turned down with the range 50 to
    // 10000.
    ParseResult r = ParseCommandLine({"test-lamps", "--output", "bytes:-", "--step-ms", "50"});
    ASSERT_TRUE(r.Ok) << r.Error << " (test-lamps writes its own lines, no view)";
    EXPECT_EQ(r.Line.StepMs, 50);
  }
  for (const char* v : {"--version", "-V", "version"})
    EXPECT_EQ(ParseCommandLine({v}).Line.Cmd, Command::Version) << v;
  EXPECT_EQ(ParseCommandLine({"sources"}).Line.Cmd, Command::Sources);
  EXPECT_NE(HelpText("").find("Exit codes:\n  0  done\n  1  the command failed"),
            std::string::npos);
  // On a 25-pin parallel port the data lines D0 to D7 are pins 2 to 9, so lamp 1 is the highest
  // data bit and not the lowest.
  EXPECT_NE(HelpText("test-lamps").find("lamp 1 = D7 = pin 9"), std::string::npos);
}

// After the double dash nothing is read as an option. Without it, a file name that begins with two
// dashes could not be given this way.
TEST(CommandLine, ArgumentsAfterDoubleDashArePositional) {
  ParseResult p = ParseCommandLine({"play", "--", "--odd-name.wav"});
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Line.Input, "--odd-name.wav");
}

}  // namespace
}  // namespace kivrel::host
