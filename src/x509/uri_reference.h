// URI references (RFC 3986): an absolute URI or a relative reference, split
// into its components. Every component is checked against its grammar;
// percent-encodings are checked but not decoded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

enum class UriHostKind : uint8_t {
  None,       // no authority
  RegName,    // a registered name, possibly empty
  IPv4,       // a dotted quad
  IPv6,       // "[" IPv6address "]"
  IPvFuture,  // "[v" ... "]"
};

struct UriReference {
  std::optional<std::string> scheme;
  bool hasAuthority = false;
  std::optional<std::string> userinfo;
  std::string host;  // as written; an IP literal keeps its brackets
  UriHostKind hostKind = UriHostKind::None;
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The components of `text`, or an error whose message names the component
// at fault and quotes the offending text, e.g.
//   invalid character " " in host "a b"
//   invalid percent-encoding "%4g" in path "/a%4g"
//   invalid port "8o"
//   invalid IP literal "[::1"
//   invalid scheme "1a"
Result<UriReference> parseUriReference(std::string_view text);
