#include "x509/mailbox.h"

#include "text/ip_address.h"

namespace {

bool isLetDig(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Neither '.' nor '@' is in the set, which is how localPartLength finds the end of an atom.
bool isAtext(char c) { return isLetDig(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos; }

bool isPrintableAscii(char c) { return c >= 32 && c <= 126; }

// The length of the local part at the start of `text`, or nullopt.
std::optional<size_t> localPartLength(std::string_view text) {
  if (text.starts_with('"')) {
    for (size_t i = 1; i < text.size(); ++i) {
      char c = text[i];
      // The length counts both quotes: "a b" in quotes gives 5.
      if (c == '"') return i + 1;
      if (c == '\\') {
        // Steps over the escaped character, so an escaped quote does not close the string; a
        // backslash at the very end fails.
        if (++i >= text.size() || !isPrintableAscii(text[i])) return std::nullopt;
      } else if (!isPrintableAscii(c)) {
        return std::nullopt;
      }
    }
    return std::nullopt;  // no closing quote
  }
  size_t i = 0;
  while (true) {
    size_t start = i;
    while (i < text.size() && isAtext(text[i])) ++i;
    // Refuses a leading, doubled or trailing dot: in "a..b" the second atom starts at a dot and is
    // empty.
    if (i == start) return std::nullopt;  // empty atom
    if (i == text.size() || text[i] != '.') return i;
    ++i;
  }
}

// Let-dig [Ldh-str]: letters, digits and hyphens, not ending in a hyphen.
bool isSubDomain(std::string_view s) {
  if (s.empty() || !isLetDig(s.front()) || !isLetDig(s.back())) return false;
  for (char c : s) {
    if (!isLetDig(c) && c != '-') return false;
  }
  return true;
}

// Snum 3("." Snum): one to three digits each, at most 255.
bool isIPv4Literal(std::string_view s) {
  int parts = 0;
  size_t i = 0;
  while (true) {
    size_t start = i;
    // At most three digits are taken, so it stays within 999. Leading zeros pass: "010" is 10.
    unsigned value = 0;
    while (i < s.size() && i - start < 3 && s[i] >= '0' && s[i] <= '9') value = value * 10 + unsigned(s[i++] - '0');
    if (i == start || value > 255) return false;
    if (++parts == 4) return i == s.size();
    if (i == s.size() || s[i] != '.') return false;
    ++i;
  }
}

bool isAddressLiteral(std::string_view s) {
  if (isIPv4Literal(s)) return true;
  // Returns either way, so a bad IPv6 text is not tried again as a general literal.
  if (s.starts_with("IPv6:")) return parseIPv6(s.substr(5)).has_value();
  // General-address-literal: Standardized-tag ":" 1*dcontent
  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon + 1 == s.size()) return false;
  std::string_view tag = s.substr(0, colon);
  if (tag.empty() || !isLetDig(tag.front()) || !isLetDig(tag.back())) return false;
  for (char c : tag) {
    if (!isLetDig(c) && c != '-') return false;
  }
  for (char c : s.substr(colon + 1)) {
    if (c < 33 || c > 126 || c == '[' || c == '\\' || c == ']') return false;
  }
  return true;
}

bool isMailDomain(std::string_view s) {
  // The size test keeps a lone "[" from making size() - 2 wrap around.
  if (s.starts_with('[')) return s.size() >= 2 && s.back() == ']' && isAddressLiteral(s.substr(1, s.size() - 2));
  size_t labels = 0;
  while (true) {
    size_t dot = s.find('.');
    if (!isSubDomain(s.substr(0, dot))) return false;
    ++labels;
    // At least two labels are needed: "localhost" is refused. A trailing dot leaves an empty last
    // label, which isSubDomain refuses.
    if (dot == std::string_view::npos) return labels >= 2;
    s.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<Mailbox> parseMailbox(std::string_view text) {
  auto local = localPartLength(text);
  // The '@' must come right after the local part; text between a closing quote and the '@' fails
  // here.
  if (!local || *local >= text.size() || text[*local] != '@') return std::nullopt;
  std::string_view domain = text.substr(*local + 1);
  if (!isMailDomain(domain)) return std::nullopt;
  return Mailbox{std::string(text.substr(0, *local)), std::string(domain)};
}
