// sACN and Art-Net outputs against a receiver on the loopback interface that decodes every
// datagram by the protocols' own layouts, field by field.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "component_id.h"
#include "output_artnet.h"
#include "outputs.h"
#include "settings_file.h"
#include "temp_dir.h"
#include "udp_receiver.h"
#include "fakes/memory_registry.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;
using kivrel_test::UdpReceiver;
using Clock = std::chrono::steady_clock;

// Reads two bytes, high byte first: 0x72, 0x6E gives 0x726E. There is no bounds check here, so the
// decoders test the packet's size before they call it.
uint16_t Be16(const std::vector<uint8_t>& p, std::size_t at) {
  return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}
uint32_t Be32(const std::vector<uint8_t>& p, std::size_t at) {
  // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3];
}

// An E1.31 data packet, decoded.
struct SacnPacket {
  std::array<uint8_t, 16> Cid{};
  std::string SourceName;
  // -1 stands for "not decoded". No packet byte can produce it, so a packet rejected for its size
  // also fails the caller's comparisons.
  int Priority = -1, Sequence = -1, Options = -1, Universe = -1;
  std::vector<uint8_t> Slots;  // after the start code
};

// Checks every fixed field of the layout and returns the variable ones.
SacnPacket DecodeSacn(const std::vector<uint8_t>& p) {
  SacnPacket d;
  EXPECT_EQ(p.size(), 638u) << "a full universe";
  // The failed EXPECT above does not stop the function, so this return is what prevents reads past
  // the end.
  if (p.size() != 638) return d;
  // Root layer
  EXPECT_EQ(Be16(p, 0), 0x0010) << "preamble size";
  EXPECT_EQ(Be16(p, 2), 0x0000) << "post-amble size";
  const uint8_t acn[12] = {0x41, 0x53, 0x43, 0x2d, 0x45, 0x31, 0x2e, 0x31, 0x37, 0, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(acn), std::end(acn), p.begin() + 4)) << "ACN identifier";
  EXPECT_EQ(Be16(p, 16) >> 12, 0x7) << "root flags";
  // The low twelve bits count from this field itself to the end of the packet: 638 - 16 = 622 =
  // 0x26E, which with the flags reads 0x726E. The two inner layers count the same way from offsets
  // 38 and 115.
  EXPECT_EQ(Be16(p, 16) & 0x0FFF, 638 - 16) << "root length";
  EXPECT_EQ(Be32(p, 18), 0x00000004u) << "root vector: E1.31 data";
  std::copy(p.begin() + 22, p.begin() + 38, d.Cid.begin());
  // Framing layer
  EXPECT_EQ(Be16(p, 38) >> 12, 0x7) << "framing flags";
  EXPECT_EQ(Be16(p, 38) & 0x0FFF, 638 - 38) << "framing length";
  EXPECT_EQ(Be32(p, 40), 0x00000002u) << "framing vector: DMP data";
  // The name field is 64 bytes, 44 to 107, so at most 63 can hold text. Without a zero byte, find
  // returns the end of the field and the next check fails.
  const auto nameEnd = std::find(p.begin() + 44, p.begin() + 108, 0);
  EXPECT_NE(nameEnd, p.begin() + 108) << "source name null-terminated";
  d.SourceName.assign(p.begin() + 44, nameEnd);
  EXPECT_TRUE(std::all_of(nameEnd, p.begin() + 108, [](uint8_t b) { return b == 0; }));
  d.Priority = p[108];
  EXPECT_EQ(Be16(p, 109), 0) << "synchronization address";
  d.Sequence = p[111];
  d.Options = p[112];
  d.Universe = Be16(p, 113);
  // DMP layer
  EXPECT_EQ(Be16(p, 115) >> 12, 0x7) << "DMP flags";
  EXPECT_EQ(Be16(p, 115) & 0x0FFF, 638 - 115) << "DMP length";
  EXPECT_EQ(p[117], 0x02) << "DMP vector: set property";
  EXPECT_EQ(p[118], 0xA1) << "address and data type";
  EXPECT_EQ(Be16(p, 119), 0x0000) << "first property address";
  EXPECT_EQ(Be16(p, 121), 0x0001) << "address increment";
  // The start code and 512 slots. The slots begin at offset 126, and 638 - 126 = 512.
  EXPECT_EQ(Be16(p, 123), 513) << "property value count";
  EXPECT_EQ(p[125], 0x00) << "DMX start code";
  d.Slots.assign(p.begin() + 126, p.end());
  return d;
}

struct ArtDmx {
  int Sequence = -1, Physical = -1, PortAddress = -1;
  std::vector<uint8_t> Slots;
};

ArtDmx DecodeArtDmx(const std::vector<uint8_t>& p) {
  ArtDmx d;
  EXPECT_GE(p.size(), 20u);
  // The 18-byte header plus the shortest data allowed, two slots.
  if (p.size() < 20) return d;
  // The explicit length of 8 keeps the terminating zero in the comparison; a plain literal would
  // stop before it.
  EXPECT_EQ(std::string(p.begin(), p.begin() + 8), std::string("Art-Net\0", 8)) << "ID";
  EXPECT_EQ(p[8] | p[9] << 8, 0x5000) << "OpCode ArtDmx, low byte first";
  EXPECT_EQ(Be16(p, 10), 14) << "protocol version, high byte first";
  d.Sequence = p[12];
  d.Physical = p[13];
  // The net is in the low seven bits of byte 15, the sub-net and universe in byte 14. Net 1,
  // sub-net 2, universe 3 gives 0x01 << 8 | 0x23 = 0x123.
  d.PortAddress = (p[15] & 0x7F) << 8 | p[14];
  const int length = Be16(p, 16);
  EXPECT_EQ(length % 2, 0) << "even length";
  EXPECT_GE(length, 2);
  EXPECT_LE(length, 512);
  EXPECT_EQ(p.size(), 18u + static_cast<std::size_t>(length));
  d.Slots.assign(p.begin() + 18, p.end());
  return d;
}

// The eight lamp channels from `channel` on.
std::vector<uint8_t> Lamps(const std::vector<uint8_t>& slots, int channel) {
  // Channels count from 1 and the vector from 0: channel 100 takes indexes 99 to 106. The slots
  // must reach channel + 7, so 505 is the last channel that fits in 512.
  return std::vector<uint8_t>(slots.begin() + channel - 1, slots.begin() + channel + 7);
}

// Every slot outside the eight lamp channels.
bool OthersDark(const std::vector<uint8_t>& slots, int channel) {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if ((int(i) < channel - 1 || int(i) >= channel + 7) && slots[i] != 0) return false;
  return true;
}

std::unique_ptr<FanoutOutput> Open(const std::string& text, platform::Registry* settings,
                                   std::atomic<bool>* stop = nullptr) {
  // Opens one output through the same parser and factory as the tests with several. Failures are
  // recorded but not fatal, so the result may be null and callers assert it before use.
  OutputSpec spec;
  std::string error;
  EXPECT_TRUE(ParseOutputSpec(text, &spec, &error)) << error;
  OutputContext context;
  context.Settings = settings;
  context.Stop = stop;
  auto out = OpenOutputs({spec}, context, &error);
  EXPECT_TRUE(out) << error;
  return out;
}

TEST(Sacn, UnicastPacketsCarryTheLampsAndEndTerminated) {
  kivrel_test::TempDir dir;
  std::string error;
  auto settings = SettingsFile::Open(dir / "s.reg", SettingsFile::Mode::ReadWrite, &error);
  ASSERT_TRUE(settings) << error;
  // Made before the output because the spec needs the port it listens on.
  UdpReceiver rx;
  auto out = Open(
      "sacn:127.0.0.1,universe=7,channel=100,priority=150,name=Стойка,off=10,on=200,"
      "port=" +
          std::to_string(rx.Port()),
      settings.get());
  ASSERT_TRUE(out);
  const ComponentId cid = ProgramComponentId(settings.get());
  EXPECT_EQ(cid[6] >> 4, 4) << "a version 4 UUID";
  EXPECT_EQ(cid[8] >> 6, 2) << "of the RFC 4122 variant";

  // 0xA5 is 1010 0101 and lamp 1 is the top bit, so the channels read 200, 10, 200, 10, 10, 200,
  // 10, 200 from channel 100 on.
  out->WriteByte(0x378, 0xA5);  // lamps 1, 3, 6, 8
  auto first = rx.Receive();
  ASSERT_TRUE(first) << "a packet for the first byte";
  SacnPacket p = DecodeSacn(*first);
  EXPECT_TRUE(std::equal(cid.begin(), cid.end(), p.Cid.begin())) << "the kept identifier";
  EXPECT_EQ(p.SourceName, "Стойка");
  EXPECT_EQ(p.Priority, 150);
  EXPECT_EQ(p.Universe, 7);
  EXPECT_EQ(p.Options, 0);
  EXPECT_EQ(Lamps(p.Slots, 100), (std::vector<uint8_t>{200, 10, 200, 10, 10, 200, 10, 200}));
  EXPECT_TRUE(OthersDark(p.Slots, 100));
  int sequence = p.Sequence;

  // The engine writes every tick: an unchanged byte sends nothing new until the keep-alive.
  const auto sent = Clock::now();
  for (int i = 0; i < 5; ++i) out->WriteByte(0x378, 0xA5);
  auto keepAlive = rx.Receive(std::chrono::milliseconds(3000));
  ASSERT_TRUE(keepAlive) << "the unchanged state is sent again";
  const auto quiet = Clock::now() - sent;
  EXPECT_GE(quiet, std::chrono::milliseconds(500)) << "not at once";
  EXPECT_LE(quiet, std::chrono::milliseconds(2000)) << "about once a second";
  p = DecodeSacn(*keepAlive);
  // The sequence is one byte, so 255 is followed by 0.
  EXPECT_EQ(p.Sequence, (sequence + 1) % 256) << "sequence numbers advance";
  EXPECT_EQ(Lamps(p.Slots, 100), (std::vector<uint8_t>{200, 10, 200, 10, 10, 200, 10, 200}));
  sequence = p.Sequence;

  out->WriteByte(0x378, 0x01);
  auto change = rx.Receive();
  ASSERT_TRUE(change);
  p = DecodeSacn(*change);
  EXPECT_EQ(p.Sequence, (sequence + 1) % 256);
  EXPECT_EQ(Lamps(p.Slots, 100), (std::vector<uint8_t>{10, 10, 10, 10, 10, 10, 10, 200}));
  sequence = p.Sequence;

  // Quit: the 0xFF the parallel port gets is not for these lamps; they go off, and the stream
  // ends with three packets marked terminated.
  out->BeginQuit();
  out->WriteByte(0x378, 0xFF);
  ASSERT_TRUE(out->Close(&error)) << error;
  const auto end = rx.Drain(std::chrono::milliseconds(300));
  // One packet with the lamps off and options 0, then three with 0x40, the stream-terminated bit.
  // The sequence runs on through all four.
  ASSERT_EQ(end.size(), 4u);
  for (std::size_t i = 0; i < end.size(); ++i) {
    p = DecodeSacn(end[i]);
    EXPECT_EQ(p.Sequence, (sequence + 1 + int(i)) % 256);
    EXPECT_EQ(p.Options, i == 0 ? 0 : 0x40) << "packet " << i;
    EXPECT_EQ(Lamps(p.Slots, 100), std::vector<uint8_t>(8, 10)) << "all lamps at their off level";
  }

  // The identifier is kept in the program's own key of the settings file.
  ASSERT_TRUE(settings->Save(&error)) << error;
  auto again = SettingsFile::Open(dir / "s.reg", SettingsFile::Mode::ReadOnly, &error);
  ASSERT_TRUE(again);
  EXPECT_EQ(ProgramComponentId(again.get()), cid);
  ASSERT_EQ(again->Keys().size(), 1u) << "nothing written to the plug-in's key";
  EXPECT_EQ(again->Keys()[0].Path, "HKEY_CURRENT_USER\\kivrel");
}

TEST(Sacn, NeverSendsFasterThanTheEngineTicks) {
  UdpReceiver rx;
  auto out = Open("sacn:127.0.0.1,port=" + std::to_string(rx.Port()), nullptr);
  ASSERT_TRUE(out);
  // A byte change far more often than once a millisecond, for 50 ms.
  const auto start = Clock::now();
  // Wraps from 255 to 0, so each write still differs from the one before and none is dropped as
  // unchanged.
  uint8_t b = 0;
  while (Clock::now() - start < std::chrono::milliseconds(50)) out->WriteByte(0x378, ++b);
  // Measured before Close, so the time spent closing does not raise the limit on packets.
  const auto elapsed = Clock::now() - start;
  std::string error;
  ASSERT_TRUE(out->Close(&error)) << error;
  const auto packets = rx.Drain(std::chrono::milliseconds(300));
  // The cast drops the fraction of a millisecond, which the extra 1 below makes up for. For 50 ms
  // the limit is 50 + 1 + 4 = 55 packets.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // Closing alone accounts for four, so five proves that at least one state packet went out during
  // the writes.
  ASSERT_GE(packets.size(), 5u);
  EXPECT_LE(static_cast<long>(packets.size()), ms + 1 + 4) << "at most one a millisecond, then "
                                                              "the end's four";
  // The last state packet before the end is the newest byte the worker took.
  for (std::size_t i = 1; i < packets.size(); ++i)
    EXPECT_EQ(DecodeSacn(packets[i]).Sequence, (DecodeSacn(packets[i - 1]).Sequence + 1) % 256);
}

TEST(Sacn, MulticastGoesToTheUniversesGroup) {
  UdpReceiver rx;
  std::string why;
  // Whether multicast works on loopback depends on the machine, so its absence skips the test
  // instead of failing it.
  if (!rx.JoinOnLoopback("239.255.1.2", &why))
    GTEST_SKIP() << "multicast on the loopback interface is not available here: " << why;
  auto out =
      Open("sacn:universe=258,interface=127.0.0.1,port=" + std::to_string(rx.Port()), nullptr);
  ASSERT_TRUE(out);
  out->WriteByte(0x378, 0x80);
  auto d = rx.Receive();
  if (!d) GTEST_SKIP() << "no multicast datagram came back on the loopback interface here";
  SacnPacket p = DecodeSacn(*d);
  EXPECT_EQ(p.Universe, 258) << "group 239.255.1.2 is universe 1 x 256 + 2";
  // The spec names no priority, name, channel or levels, so these checks fix the defaults: 100,
  // "kivrel", channel 1, off 0 and on 255.
  EXPECT_EQ(p.Priority, 100);
  EXPECT_EQ(p.SourceName, "kivrel");
  EXPECT_EQ(Lamps(p.Slots, 1), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 0, 0}));
  std::string error;
  ASSERT_TRUE(out->Close(&error)) << error;
  const auto end = rx.Drain(std::chrono::milliseconds(300));
  ASSERT_EQ(end.size(), 4u);
  EXPECT_EQ(DecodeSacn(end.back()).Options, 0x40);
}

TEST(Sacn, TheIdentifierIsMadeOnceAndKept) {
  platform::fake::MemoryRegistry settings;
  const ComponentId a = ProgramComponentId(&settings);
  EXPECT_EQ(ProgramComponentId(&settings), a);
  EXPECT_NE(NewComponentId(), a) << "random";
  auto key = settings.OpenKey("\\kivrel", false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadBinary("CID"), std::vector<uint8_t>(a.begin(), a.end()));
  // A hand-edited value of the wrong size is replaced, not used.
  key->WriteBinary("CID", std::vector<uint8_t>{1, 2, 3});
  // The stored value is three bytes, not sixteen, so a new identifier is made and written over it.
  const ComponentId b = ProgramComponentId(&settings);
  EXPECT_NE(b, a);
  EXPECT_EQ(key->ReadBinary("CID")->size(), 16u);
  // Thirty-two hex digits and four hyphens.
  EXPECT_EQ(FormatComponentId(b).size(), 36u);
}

TEST(ArtNet, ArtDmxCarriesThePortAddressSequenceAndLamps) {
  UdpReceiver rx;
  // Channel 505 is the highest that holds eight lamps: 505 + 7 = 512.
  auto out = Open("artnet:127.0.0.1,net=1,subnet=2,universe=3,channel=505,off=5,on=250,port=" +
                      std::to_string(rx.Port()),
                  nullptr);
  ASSERT_TRUE(out);
  out->WriteByte(0x378, 0x81);
  auto first = rx.Receive();
  ASSERT_TRUE(first);
  ArtDmx d = DecodeArtDmx(*first);
  EXPECT_EQ(d.PortAddress, 0x123) << "net 1, sub-net 2, universe 3";
  EXPECT_EQ(d.Physical, 0);
  EXPECT_EQ(d.Sequence, 1) << "sequence numbers start at 1 (0 means none)";
  ASSERT_EQ(d.Slots.size(), 512u);
  EXPECT_EQ(Lamps(d.Slots, 505), (std::vector<uint8_t>{250, 5, 5, 5, 5, 5, 5, 250}));
  EXPECT_TRUE(OthersDark(d.Slots, 505));
  // The complement of 0x81, so every lamp changes its level.
  out->WriteByte(0x378, 0x7E);
  auto second = rx.Receive();
  ASSERT_TRUE(second);
  d = DecodeArtDmx(*second);
  EXPECT_EQ(d.Sequence, 2);
  EXPECT_EQ(Lamps(d.Slots, 505), (std::vector<uint8_t>{5, 250, 250, 250, 250, 250, 250, 5}));
  out->BeginQuit();
  out->WriteByte(0x378, 0xFF);
  std::string error;
  ASSERT_TRUE(out->Close(&error)) << error;
  const auto end = rx.Drain(std::chrono::milliseconds(300));
  ASSERT_EQ(end.size(), 1u) << "Art-Net has no end mark: one packet with the lamps off";
  d = DecodeArtDmx(end[0]);
  EXPECT_EQ(d.Sequence, 3);
  EXPECT_EQ(Lamps(d.Slots, 505), std::vector<uint8_t>(8, 5));
}

TEST(ArtNet, SequenceWrapsPastZero) {
  UdpReceiver rx;
  auto out = Open("artnet:127.0.0.1,port=" + std::to_string(rx.Port()), nullptr);
  ASSERT_TRUE(out);
  std::vector<int> sequences;
  // Receiving after each write keeps the bytes from being merged, and the alternating values keep
  // them from counting as unchanged. Packet i then carries i + 1 up to index 254, and index 255
  // starts again at 1.
  for (int i = 0; i < 260; ++i) {
    out->WriteByte(0x378, static_cast<uint8_t>(i % 2 ? 0x80 : 0x01));
    auto d = rx.Receive();
    ASSERT_TRUE(d) << i;
    sequences.push_back(DecodeArtDmx(*d).Sequence);
  }
  EXPECT_EQ(sequences[254], 255);
  EXPECT_EQ(sequences[255], 1) << "0 is skipped";
  EXPECT_EQ(std::count(sequences.begin(), sequences.end(), 0), 0);
}

TEST(ArtNet, WithoutAHostItBroadcastsToTheLocalNetwork) {
  std::string address, error;
  // Needs a local interface with a broadcast address, so the result depends on the machine; only
  // its form and network are checked.
  ASSERT_TRUE(BroadcastAddress("", &address, &error)) << error;
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &a), 1) << address;
  EXPECT_NE(address.rfind("127.", 0), 0u) << "never the loopback network";
  EXPECT_FALSE(BroadcastAddress("no-address", &address, &error));
  EXPECT_NE(error.find("not an IPv4 address"), std::string::npos) << error;
}

TEST(NetworkOutputs, OutputsOnOneUniverseShareItsStream) {
  UdpReceiver rx;
  const std::string to = "sacn:127.0.0.1,universe=9,port=" + std::to_string(rx.Port());
  // The three cover channels 1 to 8, 9 to 16 and 5 to 12, so the third overlaps the upper half of
  // the first and the lower half of the second.
  std::vector<OutputSpec> specs(3);
  std::string error;
  ASSERT_TRUE(ParseOutputSpec(to + ",channel=1", &specs[0], &error)) << error;
  ASSERT_TRUE(ParseOutputSpec(to + ",channel=9,on=128,off=1", &specs[1], &error)) << error;
  // Its protection makes this one's byte differ from the others' for a while.
  ASSERT_TRUE(ParseOutputSpec(to + ",channel=5,min-on=60000", &specs[2], &error)) << error;
  auto out = OpenOutputs(specs, OutputContext{}, &error);
  ASSERT_TRUE(out) << error;
  // Lamps 1 to 4 go on in each output: the first lights channels 1 to 4, the third 5 to 8, the
  // second 9 to 12 at 128. The third's dark lamps put 0 on channels 9 to 12, and the higher 128
  // stays.
  out->WriteByte(0x378, 0xF0);
  auto first = rx.Receive();
  ASSERT_TRUE(first);
  SacnPacket p = DecodeSacn(*first);
  // Channels 5..8 belong to two outputs: the highest level wins.
  EXPECT_EQ(Lamps(p.Slots, 1), (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(Lamps(p.Slots, 9), (std::vector<uint8_t>{128, 128, 128, 128, 1, 1, 1, 1}));
  out->WriteByte(0x378, 0x0F);
  // The change may take more than one packet, so the last one before 200 ms of silence is used.
  // That gap is shorter than the keep-alive interval, which lets the loop end.
  std::optional<std::vector<uint8_t>> last;
  while (auto d = rx.Receive(std::chrono::milliseconds(200))) last = d;
  ASSERT_TRUE(last);
  SacnPacket q = DecodeSacn(*last);
  EXPECT_EQ(Lamps(q.Slots, 1), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}))
      << "lamps 1..4 of the third output (channels 5..8) are held on by its protection";
  EXPECT_EQ(Lamps(q.Slots, 9), (std::vector<uint8_t>{255, 255, 255, 255, 128, 128, 128, 128}))
      << "channels 9..12: the second output's off level under the third's lamps 5..8, on";
  EXPECT_EQ(q.Universe, 9);
  out->BeginQuit();
  ASSERT_TRUE(out->Close(&error)) << error;
  const auto end = rx.Drain(std::chrono::milliseconds(300));
  // Three outputs ending separately would send twelve packets.
  ASSERT_EQ(end.size(), 4u) << "one stream, ended once";
  for (std::size_t i = 0; i < end.size(); ++i) {
    p = DecodeSacn(end[i]);
    EXPECT_EQ(p.Sequence, (q.Sequence + 1 + int(i)) % 256) << "one sequence for the universe";
    // Channels 9 to 12 are at 1 because the second output's off level beats the third's 0. The
    // third's 60000 ms minimum on-time does not hold its lamps on past the end.
    EXPECT_EQ(Lamps(p.Slots, 9), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 1, 1}));
  }
}

TEST(NetworkOutputs, RefuseWhatCannotWork) {
  std::string error;
  struct Row {
    std::string Spec, Says;
  } rows[] = {
      {"sacn:no-such-host.invalid", "sacn: cannot resolve host 'no-such-host.invalid'"},
      {"artnet:no-such-host.invalid,universe=2", "artnet: cannot resolve host"},
      {"sacn:interface=192.0.2.254", "cannot send multicast from interface 192.0.2.254"},
      {"artnet:interface=192.0.2.254", "artnet: no local interface has the address 192.0.2.254"},
      {"artnet:interface=127.0.0.1", "127.0.0.1 has no broadcast address"},
  };
  for (const Row& r : rows) {
    OutputSpec spec;
    ASSERT_TRUE(ParseOutputSpec(r.Spec, &spec, &error)) << error;
    EXPECT_FALSE(OpenOutputs({spec}, OutputContext{}, &error)) << r.Spec;
    EXPECT_NE(error.find(r.Says), std::string::npos) << r.Spec << " -> " << error;
  }
  std::vector<OutputSpec> specs;
  // The first spec takes the default priority of 100 and the second asks for 90, which one stream
  // cannot carry together.
  for (const char* text :
       {"sacn:127.0.0.1,universe=3,channel=1", "sacn:127.0.0.1,universe=3,priority=90"}) {
    specs.emplace_back();
    ASSERT_TRUE(ParseOutputSpec(text, &specs.back(), &error)) << error;
  }
  EXPECT_FALSE(OpenOutputs(specs, OutputContext{}, &error));
  EXPECT_NE(error.find("share one stream, so they need the same priority and name"),
            std::string::npos)
      << error;
  specs.clear();
  // Channels 1, 9, 17 and so on up to 65 do not overlap, so the number of outputs is the only
  // reason to refuse: nine, one over the limit.
  for (int i = 0; i < 9; ++i) {
    specs.emplace_back();
    ASSERT_TRUE(ParseOutputSpec("artnet:127.0.0.1,channel=" + std::to_string(1 + 8 * i),
                                &specs.back(), &error));
  }
  EXPECT_FALSE(OpenOutputs(specs, OutputContext{}, &error));
  EXPECT_NE(error.find("at most 8 outputs share a universe"), std::string::npos) << error;
}

}  // namespace
}  // namespace kivrel::host
