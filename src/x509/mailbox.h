// SMTP mailboxes (RFC 2821 section 4.1.2): Local-part "@" Domain.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct Mailbox {
  std::string localPart;  // as written, quotes and backslashes included
  std::string domain;
};

// Local-part: a Dot-string (atoms of atext joined by single dots) or a
// Quoted-string (printable ASCII between double quotes, a backslash quoting
// the next printable character).
// Domain: two or more sub-domains (letters, digits and inner hyphens) joined
// by dots, or an address literal: "[" dotted quad "]", "[IPv6:" IPv6 "]" or
// "[" tag ":" text "]". Nothing may follow the domain.
std::optional<Mailbox> parseMailbox(std::string_view text);
