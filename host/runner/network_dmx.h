#pragma once
// DMX over the network: the eight lamps as eight channels of a 512-slot universe, put out as
// datagrams by a protocol (sACN, Art-Net) from a thread of the output's own. A packet goes out
// when the byte changes, again after 800 ms without a change (the protocols' keep-alive, at
// least once a second) and never more often than the engine ticks. At the end the lamps go to
// their off levels, and the protocol ends its stream as it prescribes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output_worker.h"
#include "outputs.h"
#include "udp_sender.h"

namespace kivrel::host {

inline constexpr int DmxSlots = 512;
using DmxSlotArray = std::array<uint8_t, DmxSlots>;

// Where the eight lamps sit in the universe and what "off" and "on" mean there.
struct DmxPatch {
  int Channel = 1;  // 1..505: lamp 1's channel, lamps 2..8 follow
  uint8_t Off = 0;
  uint8_t On = 255;
};

// The universe for a port byte: lamp k (bit 8 - k) at channel Channel + k - 1, at its on level
// when the bit is 1; every other slot 0.
DmxSlotArray SlotsFor(const DmxPatch& patch, uint8_t portByte);
// All eight lamps at their off level.
DmxSlotArray OffSlots(const DmxPatch& patch);

// A protocol's datagrams for one universe of one source; it keeps the sequence number.
class DmxStream {
 public:
  virtual ~DmxStream() = default;
  // The next datagram; `terminated` marks the stream's end where the protocol has a mark.
  virtual std::vector<uint8_t> Packet(const DmxSlotArray& slots, bool terminated) = 0;
  // How many marked datagrams end the stream (0: the protocol has no end mark).
  virtual int EndPackets() const = 0;
};

// One universe to one destination: its stream, its socket and its thread. Several outputs may
// share it, each with its eight channels (at most eight outputs); their levels merge highest
// first where their channels overlap, and the stream ends when the last of them closes. The
// outputs get each byte one after the other; the merged universe goes to the thread once all of
// them have their byte of that write, so a receiver never sees a state that is half of one write
// and half of the one before.
class DmxUniverse {
 public:
  static constexpr int MaxPatches = 8;
  // `name` prefixes messages ("sacn: universe 1 to 239.255.0.1:5568").
  DmxUniverse(std::string name, std::unique_ptr<DmxStream> stream,
              std::unique_ptr<UdpSender> sender, std::function<void()> onFailure);
  ~DmxUniverse();
  // Adds an output's channels before the first byte comes; its index, or -1 when the universe
  // has all it can take.
  int AddPatch(const DmxPatch& patch);
  // The byte of output `index`; ignored once that output is quitting. The universe is posted
  // when every output that is not quitting has set its byte since the last post.
  void Set(int index, uint8_t byte);
  void Quitting(int index);
  // Output `index` is done. The last one ends the stream: every lamp at its off level, then the
  // protocol's end packets. False with the problem met (by any of the outputs' packets).
  bool Release(std::string* error);
  const std::string& Name() const { return name_; }

 private:
  DmxSlotArray SlotsOf(uint64_t bytes) const;
  bool Send(const DmxSlotArray& slots, bool terminated, std::string* error);

  std::string name_;
  std::unique_ptr<DmxStream> stream_;
  std::unique_ptr<UdpSender> sender_;
  std::vector<DmxPatch> patches_;
  uint64_t bytes_ = 0;     // output i's byte in bits 8i..8i+7
  uint32_t quitting_ = 0;  // bit i: output i is quitting
  uint32_t fresh_ = 0;     // bit i: output i has set its byte since the last post
  int open_ = 0;
  bool ended_ = false;
  std::string endError_;
  std::unique_ptr<OutputWorker> worker_;
};

// One output's eight channels in a universe.
class NetworkDmxOutput : public LampOutput {
 public:
  NetworkDmxOutput(std::shared_ptr<DmxUniverse> universe, int index)
      : universe_(std::move(universe)), index_(index) {}
  ~NetworkDmxOutput() override;
  void WriteByte(uint16_t address, uint8_t value) override;
  void BeginQuit() override;
  bool Close(std::string* error) override;

 private:
  std::shared_ptr<DmxUniverse> universe_;
  int index_;
  bool closed_ = false;
};

}  // namespace kivrel::host
