#pragma once
// A UDP receiver on the loopback interface for the network lamp outputs: unicast on
// 127.0.0.1 at a port of the system's choosing, or a member of a multicast group joined on the
// loopback interface.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivrel_test {

class UdpReceiver {
 public:
  // Unicast on 127.0.0.1, any free port.
  UdpReceiver() { Bind(INADDR_LOOPBACK, 0); }
  ~UdpReceiver() {
    if (fd_ >= 0) close(fd_);
  }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // Also hears `group` on the loopback interface; false (with the reason) when this system
  // cannot do multicast there.
  bool JoinOnLoopback(const std::string& group, std::string* why) {
    // Bound to the loopback address, a socket would not hear datagrams sent to the group:
    // rebind to any address, same port.
    const int port = Port();
    close(fd_);
    Bind(INADDR_ANY, port);
    ip_mreq m{};
    inet_pton(AF_INET, group.c_str(), &m.imr_multiaddr);
    m.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) {
      *why = "joining " + group + " on the loopback interface failed: " + std::strerror(errno);
      return false;
    }
    return true;
  }

  int Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }

  // The next datagram, or nothing after `timeout`.
  std::optional<std::vector<uint8_t>> Receive(
      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
    std::vector<uint8_t> buffer(2048);
    const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }

  // Every datagram until none comes for `quiet`.
  std::vector<std::vector<uint8_t>> Drain(std::chrono::milliseconds quiet) {
    std::vector<std::vector<uint8_t>> all;
    while (auto d = Receive(quiet)) all.push_back(*d);
    return all;
  }

 private:
  void Bind(uint32_t address, int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Room for a burst of packets while a test is busy elsewhere.
    const int size = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }

  int fd_ = -1;
};

}  // namespace kivrel_test
