/*
 * Turns dotted OID text into content octets, without tag or length, parsing and checking all arcs
 * before packing any.
 */
#include "der/writer.h"

#include <charconv>

namespace der {

std::optional<std::vector<uint8_t>> encodeOid(std::string_view dotted) {
  std::vector<uint64_t> arcs;
  size_t i = 0;
  // The <= gives empty text or a trailing dot one last empty part, which is then rejected.
  while (i <= dotted.size()) {
    size_t dot = dotted.find('.', i);
    if (dot == std::string_view::npos) dot = dotted.size();
    std::string_view part = dotted.substr(i, dot - i);
    uint64_t v = 0;
    // Ten digits at most, so v cannot overflow.
    if (part.empty() || part.size() > 10) return std::nullopt;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || p != part.data() + part.size()) return std::nullopt;
    arcs.push_back(v);
    i = dot + 1;
  }
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
  std::vector<uint8_t> out;
  auto put = [&](uint64_t v) {
    uint8_t tmp[10];
    int n = 0;
    do {
      tmp[n++] = static_cast<uint8_t>(v & 0x7f);
      v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(tmp[--n] | 0x80));
    out.push_back(tmp[0]);
  };
  // The first two arcs share one number: 1.2 gives 42 (0x2a). A following 840 gives 0x86 0x48.
  put(arcs[0] * 40 + arcs[1]);
  for (size_t k = 2; k < arcs.size(); ++k) put(arcs[k]);
  return out;
}

}  // namespace der
