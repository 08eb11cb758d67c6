#pragma once
// Who may use the settings page. The page changes lamps and settings, so:
//  - every request's Host header must name the address served (a page of another site whose name
//    was made to point at this machine, DNS rebinding, is refused);
//  - a request that changes anything must come from the page's own origin;
//  - bound to anything but loopback, every request must carry the access token: once in the
//    address (?token=...), then in a cookie the server sets (HttpOnly, SameSite=Strict).
// Pure checks on header values, so they are tested without a socket.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivrel::host {

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host);
// 0.0.0.0 and ::, which serve every address of the machine.
bool IsWildcardHost(std::string_view host);

// 32 hexadecimal digits from the system's random source.
std::string MakeAccessToken();
// Equal, in time that does not depend on where they differ.
bool SameToken(std::string_view a, std::string_view b);

// The value of one cookie in a Cookie header; nullopt when absent.
std::optional<std::string> CookieValue(std::string_view cookieHeader, std::string_view name);

class WebAccess {
 public:
  // `boundHost` as given on the command line, `port` the port actually served; `names` the host
  // names and addresses by which the page may be reached (see AddressesToAccept).
  WebAccess(std::string boundHost, int port, std::vector<std::string> names, std::string token);

  bool NeedsToken() const { return !token_.empty(); }
  const std::string& Token() const { return token_; }
  // The cookie that carries the token; named after the port, since cookies do not tell ports apart.
  std::string CookieName() const;
  // "kivrel_token_8080=...; HttpOnly; SameSite=Strict; Path=/"
  std::string SetCookieValue() const;

  // The Host header names one of the accepted names with the served port (a missing port
  // counts as 80).
  bool HostAllowed(std::string_view hostHeader) const;
  // A state-changing request: its Origin is exactly this server as the Host header names it.
  bool OriginAllowed(std::string_view originHeader, std::string_view hostHeader) const;
  // The token of the cookie or of the query, when a token is needed; true when none is.
  bool TokenAllowed(std::string_view cookieHeader, std::string_view queryToken) const;

 private:
  std::string boundHost_;
  int port_;
  std::vector<std::string> names_;
  std::string token_;
};

// The names a page served on `boundHost` is reached by: loopback names for loopback; the host
// name given; for a wildcard every address of the machine's interfaces; and, off loopback, the
// machine's own host name (with ".local").
std::vector<std::string> AddressesToAccept(std::string_view boundHost);

}  // namespace kivrel::host
