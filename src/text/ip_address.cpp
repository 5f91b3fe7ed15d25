/*
 * Reads IPv4 and IPv6 text into fixed-size arrays and writes address bytes as text. The IPv6
 * parser collects bytes before and after "::" in separate vectors and joins them at the end, with
 * zeros between; it hands a trailing dotted quad to parseIPv4. The formatter chooses its form from
 * the byte count and, for 16 bytes, looks for the zero run to shorten.
 */
#include "text/ip_address.h"

#include <cstdio>
#include <vector>

#include "text/hex.h"

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::string dotted(Bytes b) {
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// Reads the first twelve bytes unchecked, so the caller must have established the length of 16.
bool isIPv4Mapped(Bytes b) {
  for (size_t i = 0; i < 10; ++i) {
    if (b[i] != 0) return false;
  }
  return b[10] == 0xff && b[11] == 0xff;
}

}  // namespace

std::string formatIPAddress(Bytes ip) {
  if (ip.size() == 4) return dotted(ip);
  if (ip.size() != 16) return "?" + hexEncode(ip, false);
  if (isIPv4Mapped(ip)) return dotted(ip.subspan(12));

  unsigned groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = (unsigned{ip[2 * i]} << 8) | ip[2 * i + 1];
  // The longest run of two or more zero groups becomes "::" (the first such run on a tie).
  int bestStart = -1, bestLen = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    // The strict comparison keeps the earlier run on a tie, and the minimum of 2 leaves a single
    // zero group written as "0".
    if (j - i > bestLen && j - i >= 2) {
      bestStart = i;
      bestLen = j - i;
    }
    i = j;
  }
  std::string out;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      out += "::";
      // The loop's own ++i supplies the last step. For 2001:db8:0:0:0:0:0:1 the run starts at 2
      // with length 5, so i becomes 6, then 7, and the text is "2001:db8::1".
      i += bestLen - 1;
      continue;
    }
    // After "::" no further colon is added, as the marker already separates the groups.
    if (!out.empty() && out.back() != ':') out += ':';
    char buf[8];
    std::snprintf(buf, sizeof buf, "%x", groups[i]);
    out += buf;
  }
  return out;
}

std::optional<std::array<uint8_t, 4>> parseIPv4(std::string_view text) {
  std::array<uint8_t, 4> out{};
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    size_t start = pos;
    // At most three digits are taken, so the value stays below 1000. A fourth digit is then
    // refused as a missing dot or as leftover text.
    unsigned value = 0;
    while (pos < text.size() && isDecimalDigit(text[pos]) && pos - start < 3) value = value * 10 + unsigned(text[pos++] - '0');
    size_t digits = pos - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    out[part] = static_cast<uint8_t>(value);
  }
  if (pos != text.size()) return std::nullopt;
  return out;
}

std::optional<std::array<uint8_t, 16>> parseIPv6(std::string_view text) {
  std::vector<uint8_t> before, after;  // the bytes on each side of "::"
  bool elided = false;
  std::vector<uint8_t>* out = &before;
  size_t pos = 0;
  // A leading "::" is taken here because the loop would see an empty piece before the first colon
  // and refuse it.
  if (text.starts_with("::")) {
    elided = true;
    out = &after;
    pos = 2;
  }
  while (pos < text.size()) {
    size_t end = text.find(':', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(pos, end - pos);
    if (piece.find('.') != std::string_view::npos) {
      // a dotted quad stands for the last two groups
      if (end != text.size()) return std::nullopt;
      auto v4 = parseIPv4(piece);
      if (!v4) return std::nullopt;
      out->insert(out->end(), v4->begin(), v4->end());
      pos = end;
      break;
    }
    if (piece.empty() || piece.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
      if (!isHexDigit(c)) return std::nullopt;
      value = value * 16 + unsigned(hexDigitValue(c));
    }
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value));
    // Stopping once there are more than 16 bytes keeps long input from growing the vectors.
    if (before.size() + after.size() > 16) return std::nullopt;
    if (end == text.size()) {
      pos = end;
      break;
    }
    // A second "::" is refused, as the split of the zeros would be ambiguous. Text may end right
    // after the marker: "1::" leaves the loop with `after` empty.
    if (end + 1 < text.size() && text[end + 1] == ':') {
      if (elided) return std::nullopt;
      elided = true;
      out = &after;
      pos = end + 2;
    } else {
      pos = end + 1;
      if (pos == text.size()) return std::nullopt;  // a single trailing colon
    }
  }
  size_t total = before.size() + after.size();
  // With "::" at least one group must be left to fill, hence at most 14 bytes; without it all 16
  // must be present.
  if (elided ? total > 14 : total != 16) return std::nullopt;
  std::array<uint8_t, 16> addr{};
  std::copy(before.begin(), before.end(), addr.begin());
  std::copy(after.begin(), after.end(), addr.end() - static_cast<std::ptrdiff_t>(after.size()));
  return addr;
}
