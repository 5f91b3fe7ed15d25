/*
 * Splits a URI reference into its parts and checks the characters of each. parseUriReference cuts
 * the fragment off first, then the query, then takes the scheme and the authority from the front
 * and leaves the path. The order matters, because a fragment may hold '?' and both it and the
 * query may hold '/' and ':'. Parts are stored as written, percent-encodings included, and the
 * first bad one ends the parse with its message.
 */
#include "x509/uri_reference.h"

#include <vector>

#include "text/hex.h"
#include "text/ip_address.h"
#include "text/quote.h"

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Checks that `text` is made of percent-encodings and of characters for which
// `allowed` holds.
template <class Allowed>
Result<void> checkComponent(std::string_view component, std::string_view text, Allowed allowed) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two hex digits must follow the '%'. In "a%4" the '%' is at 1 and 3 < 3 fails, so it is
      // refused; in "%41" i moves to 2 and the loop goes on behind the escape.
      if (i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
        i += 2;
        continue;
      }
      return fail("invalid percent-encoding " + quote(text.substr(i, 3)) + " in " + std::string(component) + " " +
                  quote(text));
    }
    // A '%' does not get this far, so the character predicates need not deal with it.
    if (!allowed(c)) {
      return fail("invalid character " + quote(text.substr(i, 1)) + " in " + std::string(component) + " " +
                  quote(text));
    }
  }
  return {};
}

bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }
// Used for the fragment too. '#' is not in the set, so a second '#' in a reference is refused.
bool isQueryChar(char c) { return isPathChar(c) || c == '?'; }
bool isUserinfoChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }
bool isRegNameChar(char c) { return isUnreserved(c) || isSubDelim(c); }

bool isScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(std::string_view s) {
  // The shortest form has four characters, as in "v1.a".
  if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) return false;
  size_t dot = s.find('.', 1);
  // Refuses a missing dot, no digits before it ("v.ab") and nothing after it ("v12.").
  if (dot == std::string_view::npos || dot == 1 || dot + 1 == s.size()) return false;
  for (size_t i = 1; i < dot; ++i) {
    if (!isHexDigit(s[i])) return false;
  }
  for (size_t i = dot + 1; i < s.size(); ++i) {
    if (!isUnreserved(s[i]) && !isSubDelim(s[i]) && s[i] != ':') return false;
  }
  return true;
}

Result<void> parseAuthority(std::string_view authority, UriReference& uri) {
  uri.hasAuthority = true;
  std::string_view hostport = authority;
  // The last '@' ends the userinfo, and an earlier one is then refused as a character of it:
  // "a@b@c" fails on the userinfo "a@b".
  size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    if (auto ok = checkComponent("userinfo", userinfo, isUserinfoChar); !ok) return ok;
    uri.userinfo = std::string(userinfo);
    hostport = authority.substr(at + 1);
  }
  std::string_view host;
  std::optional<std::string_view> port;
  // Brackets are handled before the port because an IPv6 address has colons of its own. "[::1]:80"
  // gives the host "[::1]", brackets kept, and the port "80".
  if (hostport.starts_with('[')) {
    size_t close = hostport.find(']');
    if (close == std::string_view::npos) return fail("invalid IP literal " + quote(hostport));
    std::string_view inner = hostport.substr(1, close - 1);
    if (parseIPv6(inner)) {
      uri.hostKind = UriHostKind::IPv6;
    } else if (isIPvFuture(inner)) {
      uri.hostKind = UriHostKind::IPvFuture;
    } else {
      return fail("invalid IP literal " + quote(hostport.substr(0, close + 1)));
    }
    std::string_view rest = hostport.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') {
      return fail("invalid character " + quote(rest.substr(0, 1)) + " in host " + quote(hostport));
    }
    host = hostport.substr(0, close + 1);
    if (!rest.empty()) port = rest.substr(1);
  } else {
    size_t colon = hostport.find(':');
    // Without a colon, substr takes the whole text. A second colon falls into the port and is
    // refused there as not being a digit.
    host = hostport.substr(0, colon);
    if (colon != std::string_view::npos) port = hostport.substr(colon + 1);
    if (auto ok = checkComponent("host", host, isRegNameChar); !ok) return ok;
    // A dotted quad also passes as a registered name, so IPv4 is tried first and anything else
    // becomes a RegName, not an error.
    uri.hostKind = parseIPv4(host) ? UriHostKind::IPv4 : UriHostKind::RegName;
  }
  uri.host = std::string(host);
  // "h:" gives a port that is present but empty, while "h" gives none. The digits are kept as
  // text, with no upper limit.
  if (port) {
    for (char c : *port) {
      if (!isDigit(c)) return fail("invalid port " + quote(*port));
    }
    uri.port = std::string(*port);
  }
  return {};
}

}  // namespace

Result<UriReference> parseUriReference(std::string_view text) {
  UriReference uri;
  std::string_view rest = text;
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (auto ok = checkComponent("fragment", fragment, isQueryChar); !ok) return std::unexpected(ok.error());
    uri.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    std::string_view query = rest.substr(q + 1);
    if (auto ok = checkComponent("query", query, isQueryChar); !ok) return std::unexpected(ok.error());
    uri.query = std::string(query);
    rest = rest.substr(0, q);
  }
  // A colon before any slash ends the scheme; a relative reference cannot
  // have one in its first segment.
  if (size_t colon = rest.find_first_of(":/"); colon != std::string_view::npos && rest[colon] == ':') {
    std::string_view scheme = rest.substr(0, colon);
    // ":x" and "1a:x" end here, while "a/b:c" does not get this far: its slash comes first, so the
    // colon belongs to the path.
    if (!isScheme(scheme)) return fail("invalid scheme " + quote(scheme));
    uri.scheme = std::string(scheme);
    rest = rest.substr(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    // The slash stays with the path: "//h/p" gives the authority "h" and the path "/p". With no
    // slash the authority takes everything and the path is empty.
    size_t slash = rest.find('/');
    if (auto ok = parseAuthority(rest.substr(0, slash), uri); !ok) return std::unexpected(ok.error());
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (auto ok = checkComponent("path", rest, isPathChar); !ok) return std::unexpected(ok.error());
  uri.path = std::string(rest);
  return uri;
}
