// The `--output` values: the forms scripts rely on, every option with its range, and the
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "output_options.h"

namespace kivrel::host {
namespace {

// Parses a value that must be accepted. It uses EXPECT because gtest's ASSERT macros return
// nothing and cannot stand in a function with a result. After a refusal the caller's checks
// therefore still run on whatever the spec holds, and the log shows the text and the parser's
// error first.
OutputSpec Parsed(const std::string& text) {
  OutputSpec spec;
  std::string error;
  EXPECT_TRUE(ParseOutputSpec(text, &spec, &error)) << text << ": " << error;
  return spec;
}

// Each block parses one value and checks the fields it sets, or the defaults left when it sets
// none.
TEST(OutputSpec, NetworkFormsAsWritten) {
  {
    const OutputSpec s = Parsed("sacn:");
    EXPECT_EQ(s.Type, OutputSpec::Kind::Sacn);
    EXPECT_EQ(s.Path, "") << "no host: the universe's multicast group";
    EXPECT_EQ(s.Universe, 1);
    EXPECT_EQ(s.Channel, 1);
    EXPECT_EQ(s.Priority, 100);
    EXPECT_EQ(s.OffLevel, 0);
    EXPECT_EQ(s.OnLevel, 255);
    EXPECT_FALSE(s.Protection.Active()) << "network lamps follow the engine unless asked";
  }
  EXPECT_EQ(Parsed("sacn:10.0.0.7").Path, "10.0.0.7");
  {
    // These are the highest values accepted; RefusesWhatItCannotDo tries the next one up. Channel
    // stops at 505 because eight lamps in a row then end at 505 + 7 = 512, the last slot of a DMX
    // universe.
    const OutputSpec s = Parsed("sacn:dimmer.local,universe=63999,channel=505,priority=200");
    EXPECT_EQ(s.Path, "dimmer.local");
    EXPECT_EQ(s.Universe, 63999);
    EXPECT_EQ(s.Channel, 505);
    EXPECT_EQ(s.Priority, 200);
  }
  {
    // The first item after the colon holds an equals sign, so it is read as an option and the host
    // stays empty. The name has a space and non-ASCII letters and must come back unchanged.
    const OutputSpec s =
        Parsed("sacn:universe=7,name=Стойка 2,off=10,on=200,port=6000,interface=127.0.0.1");
    EXPECT_EQ(s.Path, "");
    EXPECT_EQ(s.Universe, 7);
    EXPECT_EQ(s.SourceName, "Стойка 2");
    EXPECT_EQ(s.OffLevel, 10);
    EXPECT_EQ(s.OnLevel, 200);
    EXPECT_EQ(s.Port, 6000);
    EXPECT_EQ(s.Interface, "127.0.0.1");
  }
  {
    const OutputSpec s = Parsed("artnet:2.0.0.9,universe=3,channel=17");
    EXPECT_EQ(s.Type, OutputSpec::Kind::ArtNet);
    EXPECT_EQ(s.Path, "2.0.0.9");
    EXPECT_EQ(s.Universe, 3);
    EXPECT_EQ(s.Channel, 17);
  }
  EXPECT_EQ(Parsed("artnet:").Universe, 0) << "Art-Net counts universes from 0";
  // Net, subnet and universe are packed into one number: 2 * 256 + 3 * 16 + 4 = 564. The largest
  // parts, 127, 15 and 15, give 32767, the limit checked on the next line.
  EXPECT_EQ(Parsed("artnet:h,net=2,subnet=3,universe=4").Universe, (2 << 8) | (3 << 4) | 4);
  EXPECT_EQ(Parsed("artnet:h,universe=32767").Universe, 32767);
}

TEST(OutputSpec, DeviceFormsAsWritten) {
  {
    const OutputSpec s = Parsed("gpio:gpiochip0,17,18,27,22,23,24,25,4");
    EXPECT_EQ(s.Type, OutputSpec::Kind::Gpio);
    EXPECT_EQ(s.Path, "gpiochip0");
    // The order of the offsets matters: the list is kept as typed, neither sorted nor renumbered.
    EXPECT_EQ(s.Lines, (std::array<unsigned, 8>{17, 18, 27, 22, 23, 24, 25, 4}));
    EXPECT_FALSE(s.ActiveLow);
    EXPECT_EQ(s.Protection, RelayBoardProtection) << "relays are protected by default";
  }
  // The chip may also be a bare number. The first 0 is the chip, the next eight items are the
  // lines, and only what follows them is read as options.
  EXPECT_TRUE(Parsed("gpio:0,0,1,2,3,4,5,6,7,active-low").ActiveLow);
  {
    const OutputSpec s = Parsed("serial:/dev/ttyUSB0");
    EXPECT_EQ(s.Type, OutputSpec::Kind::Serial);
    EXPECT_EQ(s.Path, "/dev/ttyUSB0");
    EXPECT_EQ(s.Baud, 9600);
    EXPECT_EQ(s.Protection, RelayBoardProtection);
  }
  EXPECT_EQ(Parsed("serial:/dev/ttyUSB1,baud=115200").Baud, 115200);
}

// Expected lists min-on, min-off and max-switch. An option replaces only its own default: serial
// and gpio start from 20, 20, 0, so min-on=50 gives 50, 20, 0, while the other outputs start from
// zeros. The exception is min-on=0 with no other limit named, which clears min-off too; with
// min-off=30 beside it, that 30 stays.
TEST(OutputSpec, RelayProtectionOnAnyOutput) {
  struct Row {
    std::string Text;
    RelayProtectionSpec Expected;
  } rows[] = {
      {"gpio:0,0,1,2,3,4,5,6,7,min-on=0", {}},  // min-on=0 alone: the stage off
      {"serial:/dev/ttyUSB0,min-on=0", {}},
      {"serial:/dev/ttyUSB0,min-on=0,min-off=30", {0, 30, 0}},
      {"serial:/dev/ttyUSB0,min-on=50", {50, 20, 0}},
      {"gpio:0,0,1,2,3,4,5,6,7,max-switch=5", {20, 20, 5}},
      {"sacn:,min-on=100,min-off=200,max-switch=2", {100, 200, 2}},
      {"artnet:h,max-switch=10", {0, 0, 10}},
      {"ppdev:/dev/parport0,min-on=20", {20, 0, 0}},
      {"bytes:lamps.bin,min-off=15", {0, 15, 0}},
      {"ioport,max-switch=100", {0, 0, 100}},
      {"terminal,min-on=60000", {60000, 0, 0}},
      {"ppdev:/dev/parport0", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(Parsed(r.Text).Protection, r.Expected) << r.Text;
  // Only a trailing protection option is cut from the path. The piece "b.bin" is not one, so it
  // stays in the name, and in the next line just ",min-on=5" is removed.
  EXPECT_EQ(Parsed("bytes:a,b.bin").Path, "a,b.bin") << "a file name may hold commas";
  EXPECT_EQ(Parsed("bytes:a,b.bin,min-on=5").Path, "a,b.bin");
  EXPECT_EQ(Parsed("ppdev:/dev/parport1,min-on=5").Path, "/dev/parport1");
}

// Many rows sit one step outside a limit, such as channel 0 and 506 around 1 to 505. Universe has
// two ranges for Art-Net: up to 32767 alone, but 0 to 15 once net is given, because it then fills
// only the low four bits.
TEST(OutputSpec, RefusesWhatItCannotDo) {
  struct Row {
    std::string Text;
    // A part of the expected message, so a row fixes the wording that matters and leaves the rest
    // free.
    std::string Says;
  } rows[] = {
      {"dmx:1", "unknown output 'dmx:1'"},
      {"sacnx", "unknown output"},
      {"sacn:,universe=0", "universe wants a whole number from 1 to 63999"},
      {"sacn:,universe=64000", "from 1 to 63999"},
      {"sacn:,universe=one", "not 'one'"},
      {"sacn:h,channel=0", "channel wants a whole number from 1 to 505"},
      {"sacn:h,channel=506", "from 1 to 505"},
      {"sacn:h,priority=201", "priority wants a whole number from 0 to 200"},
      {"sacn:h,on=256", "from 0 to 255"},
      {"sacn:h,off=-1", "from 0 to 255"},
      {"sacn:h,port=0", "port wants"},
      {"sacn:h,interface=eth0", "IPv4 address"},
      {"sacn:h,name=" + std::string(64, 'x'), "longer than 63"},
      {"sacn:h,colour=red", "unknown option 'colour'"},
      {"sacn:h,universe=2,universe=3", "universe given twice"},
      {"sacn:h,extra", "not a key=value option"},
      {"artnet:h,universe=32768", "from 0 to 32767"},
      {"artnet:h,net=128", "from 0 to 127"},
      {"artnet:h,subnet=16", "from 0 to 15"},
      {"artnet:h,net=1,universe=16", "0 to 15"},
      {"artnet:h,priority=5", "unknown option 'priority'"},
      {"gpio:", "needs a chip"},
      {"gpio:0,1,2,3", "exactly eight line offsets"},
      {"gpio:0,0,1,2,3,4,5,6,7,8", "exactly eight"},
      {"gpio:0,0,1,2,3,4,5,6,6", "line 6 is given twice"},
      {"gpio:0,0,1,2,3,4,5,6,x", "not a line offset"},
      {"gpio:0,0,1,2,3,4,5,6,7,speed=3", "unknown option 'speed'"},
      {"serial:", "needs a device"},
      {"serial:/dev/ttyUSB0,baud=9601", "baud wants one of"},
      {"serial:/dev/ttyUSB0,parity=odd", "unknown option 'parity'"},
      {"serial:/dev/ttyUSB0,min-on=60001", "min-on wants a whole number from 0 to 60000"},
      {"serial:/dev/ttyUSB0,max-switch=1001", "max-switch wants a whole number from 0 to 1000"},
      {"terminal,fast", "takes only min-on"},
      {"ppdev:,min-on=3", "needs a path"},
  };
  for (const Row& r : rows) {
    // Both are fresh for each row, so a message left by the row before cannot satisfy this one.
    OutputSpec spec;
    std::string error;
    EXPECT_FALSE(ParseOutputSpec(r.Text, &spec, &error)) << r.Text;
    EXPECT_NE(error.find(r.Says), std::string::npos) << r.Text << " -> " << error;
  }
}

TEST(OutputSpec, TheCommandLineTakesThemAndTheHelpShowsThem) {
  ParseResult r = ParseCommandLine(
      {"demo", "--output", "sacn:", "--output", "serial:/dev/ttyUSB0,baud=19200", "--no-sound"});
  ASSERT_TRUE(r.Ok) << r.Error;
  // ASSERT, because the next line indexes the second output.
  ASSERT_EQ(r.Line.Outputs.size(), 2u);
  EXPECT_EQ(r.Line.Outputs[1].Baud, 19200);
  ParseResult bad = ParseCommandLine({"play", "x.wav", "--output", "sacn:,universe=70000"});
  EXPECT_FALSE(bad.Ok);
  // The message names the subcommand and repeats the whole value, so that with several outputs the
  // user can tell which one was refused.
  EXPECT_NE(bad.Error.find("play: output 'sacn:,universe=70000': universe wants"),
            std::string::npos)
      << bad.Error;
  const std::string help = HelpText("");
  for (const char* form :
       {"sacn:[HOST]", "artnet:[HOST]", "gpio:CHIP,L1,L2,L3,L4,L5,L6,L7,L8",
        "serial:DEVICE[,baud=N]", "min-on=MS", "min-off=MS", "max-switch=HZ", "active-low"})
    EXPECT_NE(help.find(form), std::string::npos) << form;
  EXPECT_NE(HelpText("play").find("sacn:[HOST]"), std::string::npos);
}

}  // namespace
}  // namespace kivrel::host
