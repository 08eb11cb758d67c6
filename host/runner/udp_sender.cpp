/*
 * Turns a host and port into one fixed IPv4 destination and sends datagrams to it over a
 * non-blocking socket. Resolving, socket options and the route check happen once in Open, which
 * hands back a sender only when they succeed. Send then relies on just the descriptor and address
 * stored there, so it does no lookup.
 */
#include "udp_sender.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivrel::host {

std::unique_ptr<UdpSender> UdpSender::Open(const std::string& host, int port,
                                           const std::string& interface, std::string* error) {
  addrinfo hints{};
  // Asking for IPv4 only is what lets the result be copied into a sockaddr_in below; an IPv6
  // address would not fit.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    *error = "cannot resolve host '" + host +
             "': " + (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
    return nullptr;
  }
  // From here the sender owns the socket, so the early returns below close it through the
  // destructor.
  std::unique_ptr<UdpSender> sender(new UdpSender);
  std::memcpy(&sender->to_, found->ai_addr, sizeof sender->to_);
  freeaddrinfo(found);
  // No service was given to getaddrinfo, so the port is filled in here, in network byte order.
  sender->to_.sin_port = htons(static_cast<uint16_t>(port));
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &sender->to_.sin_addr, text, sizeof text);
  sender->destination_ = std::string(text) + ":" + std::to_string(port);

  sender->fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sender->fd_ < 0) {
    *error = "cannot make a UDP socket: " + std::string(std::strerror(errno));
    return nullptr;
  }
  // A directed broadcast address (192.168.1.255) given as the host needs this as much as
  // 255.255.255.255 does.
  const int one = 1;
  setsockopt(sender->fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  if (IN_MULTICAST(ntohl(sender->to_.sin_addr.s_addr))) {
    // Receivers on this machine (a visualizer, a test) hear the group too.
    const unsigned char loop = 1;
    setsockopt(sender->fd_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    if (!interface.empty()) {
      in_addr local{};
      if (inet_pton(AF_INET, interface.c_str(), &local) != 1 ||
          setsockopt(sender->fd_, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0) {
        *error = "cannot send multicast from interface " + interface + ": " + std::strerror(errno) +
                 " (give the IPv4 address of a local interface)";
        return nullptr;
      }
    }
  }
  // Said now rather than at the first packet: a destination the routing table cannot reach (no
  // network yet, or multicast without a route for it).
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Connecting a UDP socket sends nothing; it only makes the kernel choose a route. A separate
  // socket is used so that the sending one stays unconnected. Failing to make the probe does not
  // fail Open.
  if (probe >= 0) {
    if (!interface.empty()) {
      in_addr local{};
      inet_pton(AF_INET, interface.c_str(), &local);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr = local;
      bind(probe, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
    const bool reachable =
        connect(probe, reinterpret_cast<const sockaddr*>(&sender->to_), sizeof sender->to_) == 0;
    // Saved before close, which may overwrite errno. Only the two unreachable errors are fatal
    // below; other connect failures are left for Send to report.
    const int e = errno;
    close(probe);
    if (!reachable && (e == ENETUNREACH || e == EHOSTUNREACH)) {
      *error = "no route to " + sender->destination_ + ": " + std::strerror(e) +
               (IN_MULTICAST(ntohl(sender->to_.sin_addr.s_addr))
                    ? " (give interface=ADDR, the local address of the lighting network)"
                    : "");
      return nullptr;
    }
  }
  return sender;
}

UdpSender::~UdpSender() {
  if (fd_ >= 0) close(fd_);
}

bool UdpSender::Send(std::span<const uint8_t> datagram, std::string* error) {
  for (;;) {
    const ssize_t n = sendto(fd_, datagram.data(), datagram.size(), 0,
                             reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    if (n >= 0) return true;
    // Interrupted by a signal before anything was sent, so the same datagram is tried again.
    if (errno == EINTR) continue;
    // The queue is full: the datagram is dropped and reported as success, so the caller neither
    // blocks nor stops.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return true;
    *error = std::string("cannot send: ") + std::strerror(errno);
    return false;
  }
}

}  // namespace kivrel::host
