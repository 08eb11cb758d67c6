#pragma once
// One UDP socket aimed at one destination: a host (resolved once, when the output opens, so
// no name lookup ever waits inside a run), a multicast group or a broadcast address.
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kivrel::host {

class UdpSender {
 public:
  // `host` is a name or an IPv4 address; `interface` (optional) the local IPv4 address that
  // multicast leaves from. Null with a message (naming the host) when it cannot be resolved or
  // the socket cannot be made.
  static std::unique_ptr<UdpSender> Open(const std::string& host, int port,
                                         const std::string& interface, std::string* error);
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  // False with a message when the datagram could not be handed to the network. A full send
  // queue (the network slower than the lamps) drops the datagram and is not an error: the next
  // one carries the newer state anyway.
  bool Send(std::span<const uint8_t> datagram, std::string* error);
  // "239.255.0.1:5568", for messages.
  const std::string& Destination() const { return destination_; }

 private:
  UdpSender() = default;
  int fd_ = -1;
  sockaddr_in to_{};
  std::string destination_;
};

}  // namespace kivrel::host
