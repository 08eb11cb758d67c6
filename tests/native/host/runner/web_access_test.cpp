// Who may use the settings page: the Host header, the page's own origin, the access token.
#include "web_access.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kivrel::host {
namespace {

TEST(WebAccess, TheHostHeaderMustNameTheAddressServed) {
  const WebAccess access("127.0.0.1", 8080, AddressesToAccept("127.0.0.1"), "");
  struct Row {
    const char* host;
    bool allowed;
  } rows[] = {
      {"127.0.0.1:8080", true},
      {"localhost:8080", true},
      {"LOCALHOST:8080", true},
      {"[::1]:8080", true},
      {"127.0.0.1:8081", false},
      {"127.0.0.1", false},
      {"evil.example:8080", false},
      {"127.0.0.1.evil.example:8080", false},
      {"", false},
      {":8080", false},
      {"127.0.0.1:80x", false},
      {"127.0.0.1:", false},
      {"::1:8080", false},
      {"[::1", false},
  };
  for (const Row& r : rows) EXPECT_EQ(access.HostAllowed(r.host), r.allowed) << r.host;
  const WebAccess onEighty("127.0.0.1", 80, AddressesToAccept("127.0.0.1"), "");
  EXPECT_TRUE(onEighty.HostAllowed("localhost")) << "no port in the header is port 80";
}

TEST(WebAccess, AnAddressOfTheNetworkIsNamedAsGivenOrByTheMachinesName) {
  const auto names = AddressesToAccept("192.168.1.20");
  const std::set<std::string> set(names.begin(), names.end());
  EXPECT_TRUE(set.count("192.168.1.20"));
  EXPECT_FALSE(set.count("127.0.0.1")) << "not served on loopback, so not named so";
  const auto wildcard = AddressesToAccept("0.0.0.0");
  EXPECT_TRUE(std::set<std::string>(wildcard.begin(), wildcard.end()).count("127.0.0.1"))
      << "every address of the machine, loopback included";
}

TEST(WebAccess, ChangesComeFromThePagesOwnOrigin) {
  const WebAccess access("127.0.0.1", 8080, AddressesToAccept("127.0.0.1"), "");
  struct Row {
    const char* origin;
    const char* host;
    bool allowed;
  } rows[] = {
      {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"http://localhost:8080", "localhost:8080", true},
      {"http://localhost:8080", "127.0.0.1:8080", false},
      {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"http://evil.example", "127.0.0.1:8080", false},
      {"null", "127.0.0.1:8080", false},
      {"", "127.0.0.1:8080", false},
      {"http://evil.example:8080", "evil.example:8080", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(access.OriginAllowed(r.origin, r.host), r.allowed) << r.origin << " / " << r.host;
}

TEST(WebAccess, TheTokenComesOnceInTheAddressThenInACookie) {
  const std::string token = MakeAccessToken();
  // 32 hexadecimal digits of 4 bits each make 128 bits.
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(MakeAccessToken(), token);
  const WebAccess access("0.0.0.0", 9000, AddressesToAccept("0.0.0.0"), token);
  EXPECT_TRUE(access.NeedsToken());
  EXPECT_TRUE(access.TokenAllowed("", token));
  // One character short: a part of the token is not enough, just as one character more is not in
  // the cookie below.
  EXPECT_FALSE(access.TokenAllowed("", token.substr(1)));
  EXPECT_FALSE(access.TokenAllowed("", ""));
  // The cookie is found among others. Its name carries the port because browsers do not separate
  // cookies by port, so two pages on one machine would otherwise overwrite each other's.
  EXPECT_TRUE(access.TokenAllowed("a=1; kivrel_token_9000=" + token + "; b=2", ""));
  EXPECT_FALSE(access.TokenAllowed("kivrel_token_9001=" + token, "")) << "another port's cookie";
  EXPECT_FALSE(access.TokenAllowed("kivrel_token_9000=" + token + "0", ""));
  EXPECT_EQ(access.SetCookieValue(),
            "kivrel_token_9000=" + token + "; HttpOnly; SameSite=Strict; Path=/");
  // Made without a token, the access asks for none, so an empty cookie and an empty query pass.
  const WebAccess loopback("127.0.0.1", 9000, AddressesToAccept("127.0.0.1"), "");
  EXPECT_TRUE(loopback.TokenAllowed("", ""));
}

TEST(WebAccess, HelpersOfTheChecks) {
  EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
  EXPECT_TRUE(IsLoopbackHost("127.1.2.3"));
  EXPECT_TRUE(IsLoopbackHost("::1"));
  EXPECT_TRUE(IsLoopbackHost("localhost"));
  EXPECT_FALSE(IsLoopbackHost("0.0.0.0"));
  EXPECT_FALSE(IsLoopbackHost("192.168.0.1"));
  EXPECT_FALSE(IsLoopbackHost("localhost.evil.example"));
  EXPECT_TRUE(SameToken("abc", "abc"));
  EXPECT_FALSE(SameToken("abc", "abd"));
  EXPECT_FALSE(SameToken("abc", "abcd"));
  EXPECT_EQ(CookieValue("x=1;  y=2", "y"), "2");
  // The whole name must match, so "xy" does not answer for "y"; a missing cookie is nullopt, which
  // differs from one with an empty value.
  EXPECT_EQ(CookieValue("xy=1", "y"), std::nullopt);
}

}  // namespace
}  // namespace kivrel::host
