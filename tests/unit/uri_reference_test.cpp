/*
 * Checks three text parsers with tables of accepted and refused input: the splitter for URI
 * references, and the readers for IPv4 and IPv6 addresses. URI rows are parsed and compared
 * component by component, or by the exact error message. Address rows are compared as hex of the
 * resulting bytes, and a null hex marks text that must be refused. The tables share no state, and
 * each row's text is streamed into its failures so that a broken row can be told apart.
 */
#include "x509/uri_reference.h"
#include "text/ip_address.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using Opt = std::optional<std::string>;

TEST(UriReference, SplitsComponents) {
  // An optional component keeps absent and empty apart: {} means the delimiter was missing, while
  // "" means it was there with nothing after it, as for the port in "]:/" and the fragment in "#".
  struct Case {
    std::string text;
    Opt scheme;
    Opt userinfo;
    std::string host;
    UriHostKind kind;
    Opt port;
    std::string path;
    Opt query;
    Opt fragment;
  } cases[] = {
      {"http://user:pw@example.com:8080/a/b?x=1&y=?#frag/?", "http", "user:pw", "example.com", UriHostKind::RegName,
       "8080", "/a/b", "x=1&y=?", "frag/?"},
      {"https://example.com", "https", {}, "example.com", UriHostKind::RegName, {}, "", {}, {}},
      {"ldap://[2001:db8::7]/c=GB?objectClass?one", "ldap", {}, "[2001:db8::7]", UriHostKind::IPv6, {}, "/c=GB",
       "objectClass?one", {}},
      {"http://[::ffff:1.2.3.4]:/", "http", {}, "[::ffff:1.2.3.4]", UriHostKind::IPv6, "", "/", {}, {}},
      {"http://[v1.fe:x]/", "http", {}, "[v1.fe:x]", UriHostKind::IPvFuture, {}, "/", {}, {}},
      {"telnet://192.0.2.16:80/", "telnet", {}, "192.0.2.16", UriHostKind::IPv4, "80", "/", {}, {}},
      {"http://256.1.1.1/", "http", {}, "256.1.1.1", UriHostKind::RegName, {}, "/", {}, {}},
      {"file:///etc/hosts", "file", {}, "", UriHostKind::RegName, {}, "/etc/hosts", {}, {}},
      {"mailto:John.Doe@example.com", "mailto", {}, "", UriHostKind::None, {}, "John.Doe@example.com", {}, {}},
      {"urn:oasis:names:specification:docbook:dtd:xml:4.1.2", "urn", {}, "", UriHostKind::None, {},
       "oasis:names:specification:docbook:dtd:xml:4.1.2", {}, {}},
      {"a+b-c.d:", "a+b-c.d", {}, "", UriHostKind::None, {}, "", {}, {}},
      {"//example.com/x", {}, {}, "example.com", UriHostKind::RegName, {}, "/x", {}, {}},
      {"../a/b:c", {}, {}, "", UriHostKind::None, {}, "../a/b:c", {}, {}},
      {"%41%62c", {}, {}, "", UriHostKind::None, {}, "%41%62c", {}, {}},
      {"?q", {}, {}, "", UriHostKind::None, {}, "", "q", {}},
      {"#", {}, {}, "", UriHostKind::None, {}, "", {}, ""},
      {"", {}, {}, "", UriHostKind::None, {}, "", {}, {}},
      {"http://a%2Eb!$&'()*+,;=-._~/", "http", {}, "a%2Eb!$&'()*+,;=-._~", UriHostKind::RegName, {}, "/", {}, {}},
  };
  for (const auto& c : cases) {
    auto r = parseUriReference(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message;
    EXPECT_EQ(r->scheme, c.scheme) << c.text;
    EXPECT_EQ(r->userinfo, c.userinfo) << c.text;
    EXPECT_EQ(r->host, c.host) << c.text;
    EXPECT_EQ(r->hostKind, c.kind) << c.text;
    EXPECT_EQ(r->hasAuthority, c.kind != UriHostKind::None) << c.text;
    EXPECT_EQ(r->port, c.port) << c.text;
    EXPECT_EQ(r->path, c.path) << c.text;
    EXPECT_EQ(r->query, c.query) << c.text;
    EXPECT_EQ(r->fragment, c.fragment) << c.text;
  }
}

// Messages quote the first offending character and the whole component it is in, so they also show
// where the text was split. In a@b@c the last @ ends the userinfo, leaving a@b there; in h:1:2 the
// first colon starts the port, giving 1:2. For é the message names only its first byte, \xc3, as
// characters are judged byte by byte.
TEST(UriReference, Messages) {
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"1http://x/", R"(invalid scheme "1http")"},
      {":x", R"(invalid scheme "")"},
      {"a b:c", R"(invalid scheme "a b")"},
      {"http://a b/", R"(invalid character " " in host "a b")"},
      {"http://a_b^/", R"(invalid character "^" in host "a_b^")"},
      {"http://u[@h/", R"(invalid character "[" in userinfo "u[")"},
      {"http://a@b@c/", R"(invalid character "@" in userinfo "a@b")"},
      {"http://h:8o/", R"(invalid port "8o")"},
      {"http://h:1:2/", R"(invalid port "1:2")"},
      {"http://[::1/", R"(invalid IP literal "[::1")"},
      {"http://[1.2.3.4]/", R"(invalid IP literal "[1.2.3.4]")"},
      {"http://[::1%25eth0]/", R"(invalid IP literal "[::1%25eth0]")"},
      {"http://[::1]x/", R"(invalid character "x" in host "[::1]x")"},
      {"http://h/a b", R"(invalid character " " in path "/a b")"},
      {"http://h/a%4g", R"(invalid percent-encoding "%4g" in path "/a%4g")"},
      {"http://h/a%4", R"(invalid percent-encoding "%4" in path "/a%4")"},
      {"http://h/%", R"(invalid percent-encoding "%" in path "/%")"},
      {"http://h/\\", R"(invalid character "\\" in path "/\\")"},
      {"http://h/?a\"", R"(invalid character "\"" in query "a\"")"},
      {"http://h/#a#b", R"(invalid character "#" in fragment "a#b")"},
      {"http://h/#%zz", R"(invalid percent-encoding "%zz" in fragment "%zz")"},
      {"http://h/\x7f", R"(invalid character "\x7f" in path "/\x7f")"},
      {"http://h/\xc3\xa9", R"(invalid character "\xc3" in path "/é")"},
      {"x{}", R"(invalid character "{" in path "x{}")"},
  };
  for (const auto& c : cases) {
    auto r = parseUriReference(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

TEST(IpAddressText, IPv4) {
  // Exactly four decimal parts are needed, each at most 255. A leading zero is refused, since
  // other parsers may read such a part as octal.
  struct Case {
    const char* text;
    const char* hex;  // nullptr: refused
  } cases[] = {
      {"0.0.0.0", "00000000"}, {"192.168.1.255", "c0a801ff"}, {"255.255.255.255", "ffffffff"},
      {"256.0.0.0", nullptr},  {"01.2.3.4", nullptr},          {"1.2.3", nullptr},
      {"1.2.3.4.", nullptr},   {"1.2.3.4.5", nullptr},         {"1..3.4", nullptr},
      {"1234.1.1.1", nullptr}, {"", nullptr},                  {" 1.2.3.4", nullptr},
  };
  for (const auto& c : cases) {
    auto r = parseIPv4(c.text);
    if (!c.hex) {
      EXPECT_FALSE(r) << c.text;
      continue;
    }
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(tohex(std::vector<uint8_t>(r->begin(), r->end())), c.hex) << c.text;
  }
}

TEST(IpAddressText, IPv6) {
  struct Case {
    const char* text;
    const char* hex;  // nullptr: refused
  } cases[] = {
      {"::", "00000000000000000000000000000000"},
      {"::1", "00000000000000000000000000000001"},
      {"1::", "00010000000000000000000000000000"},
      {"2001:DB8::ff00:42:8329", "20010db8000000000000ff0000428329"},
      {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
      {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
      {"::2:3:4:5:6:7:8", "00000002000300040005000600070008"},
      {"::ffff:192.0.2.1", "00000000000000000000ffffc0000201"},
      {"1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1:2:3:4:5:6:7", nullptr},
      {"::1:2:3:4:5:6:7:8", nullptr},
      {"1::2::3", nullptr},
      {":::", nullptr},
      {":1::", nullptr},
      {"1:", nullptr},
      {"1::2:", nullptr},
      {"12345::", nullptr},
      {"g::", nullptr},
      {"::1.2.3.4:5", nullptr},
      {"::01.2.3.4", nullptr},
      {"1.2.3.4", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto r = parseIPv6(c.text);
    // The refusal rows carry no bytes to compare, so they stop here.
    if (!c.hex) {
      EXPECT_FALSE(r) << c.text;
      continue;
    }
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(tohex(std::vector<uint8_t>(r->begin(), r->end())), c.hex) << c.text;
  }
}

}  // namespace
