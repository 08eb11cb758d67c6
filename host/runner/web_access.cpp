/*
 * Checks Host, Origin, cookie and query values against the names, port and token a WebAccess was
 * built with. AddressesToAccept supplies the names and MakeAccessToken can supply the token.
 * OriginAllowed includes the Host check, while TokenAllowed is independent of both, so a caller
 * must ask for each check it needs. Names are compared in lower case throughout, tokens exactly.
 */
#include "web_access.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <random>

namespace kivrel::host {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "name:port", "[v6]:port", "name" -> name (brackets removed, lower case) and port (-1: none).
bool SplitHostPort(std::string_view text, std::string* name, int* port) {
  *port = -1;
  std::string_view host = text, portText;
  bool hasPort = false;
  // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:8080" gives "::1"
  // and 8080. Anything but a colon after the bracket is refused.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      portText = rest.substr(1);
      hasPort = true;
    }
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    if (text.find(':', colon + 1) != std::string_view::npos) return false;  // bare IPv6
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
    hasPort = true;
  }
  if (host.empty()) return false;
  // The whole text must be a number from 0 to 65535: "80a" stops at the letter and fails, and so
  // does the empty port of "name:". The outputs are only meaningful when true is returned.
  if (hasPort) {
    int p = -1;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), p);
    if (portText.empty() || ec != std::errc{} || end != portText.data() + portText.size() ||
        p < 0 || p > 65535)
      return false;
    *port = p;
  }
  *name = Lower(host);
  return true;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  const std::string h = Lower(host);
  if (h == "localhost" || h == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, h.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

bool IsWildcardHost(std::string_view host) { return host == "0.0.0.0" || host == "::"; }

std::string MakeAccessToken() {
  std::random_device source;  // the kernel's random source on Linux
  static const char digits[] = "0123456789abcdef";
  std::string token;
  // Four draws of 32 bits give eight digits each, lowest four bits first: 0x1234abcd becomes
  // "dcba4321".
  for (int i = 0; i < 4; ++i) {
    const unsigned v = source();
    for (int k = 0; k < 8; ++k) token.push_back(digits[(v >> (4 * k)) & 0xF]);
  }
  return token;
}

bool SameToken(std::string_view a, std::string_view b) {
  // Unequal lengths set a bit that nothing below can clear, since diff is only ever ORed into. The
  // loop runs over the longer length with no early exit, reading zeros past the shorter end.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    header = semi == std::string_view::npos ? std::string_view{} : header.substr(semi + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    // Only the first '=' splits name from value, so a value may contain more of them. The name
    // must match exactly, case included, and the first match wins.
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name)
      return std::string(part.substr(eq + 1));
  }
  return std::nullopt;
}

WebAccess::WebAccess(std::string boundHost, int port, std::vector<std::string> names,
                     std::string token)
    : boundHost_(std::move(boundHost)),
      port_(port),
      names_(std::move(names)),
      token_(std::move(token)) {
  // HostAllowed looks up an already lowered name with a plain find, so the stored names must be
  // lowered too.
  for (std::string& n : names_) n = Lower(n);
}

std::string WebAccess::CookieName() const { return "kivrel_token_" + std::to_string(port_); }

std::string WebAccess::SetCookieValue() const {
  return CookieName() + "=" + token_ + "; HttpOnly; SameSite=Strict; Path=/";
}

bool WebAccess::HostAllowed(std::string_view hostHeader) const {
  std::string name;
  int port = -1;
  if (!SplitHostPort(hostHeader, &name, &port)) return false;
  // With port 8080 served, "localhost:8080" passes and a bare "localhost" counts as port 80 and is
  // refused.
  if ((port < 0 ? 80 : port) != port_) return false;
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

bool WebAccess::OriginAllowed(std::string_view originHeader, std::string_view hostHeader) const {
  if (!HostAllowed(hostHeader)) return false;
  // The whole origin is compared, scheme and port included, so an empty or "null" Origin fails.
  return Lower(originHeader) == "http://" + Lower(hostHeader);
}

bool WebAccess::TokenAllowed(std::string_view cookieHeader, std::string_view queryToken) const {
  // An empty token means none is needed. Otherwise either source is enough, and a wrong query
  // token still leaves the cookie to be tried.
  if (token_.empty()) return true;
  if (!queryToken.empty() && SameToken(queryToken, token_)) return true;
  const auto cookie = CookieValue(cookieHeader, CookieName());
  return cookie && SameToken(*cookie, token_);
}

std::vector<std::string> AddressesToAccept(std::string_view boundHost) {
  std::vector<std::string> names{Lower(boundHost)};
  // Lowers each name and skips empty ones and duplicates, such as the loopback address that
  // getifaddrs lists again.
  auto add = [&](std::string n) {
    n = Lower(n);
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end())
      names.push_back(std::move(n));
  };
  if (IsLoopbackHost(boundHost) || IsWildcardHost(boundHost)) {
    add("localhost");
    add("127.0.0.1");
    add("::1");
  }
  if (IsWildcardHost(boundHost)) {
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed, the names gathered so far still stand.
    if (getifaddrs(&list) == 0) {
      for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An interface may have no address at all.
        if (i->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
          inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                    sizeof text);
          add(text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
          inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, text,
                    sizeof text);
          add(text);
        }
      }
      freeifaddrs(list);
    }
  }
  if (!IsLoopbackHost(boundHost)) {
    // The zeroed buffer, with its last byte withheld from gethostname, stays terminated even if
    // the name is cut short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
      add(host);
      add(std::string(host) + ".local");
    }
  }
  return names;
}

}  // namespace kivrel::host
