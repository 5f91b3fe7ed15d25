// Building DER inputs for the tests: elements from their parts, on the
// program's own writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "der/writer.h"

namespace build {

using Bytes = std::vector<uint8_t>;

inline Bytes tlv(uint8_t tag, const Bytes& content) {
  der::Writer w;
  w.add(tag, content);
  return w.take();
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes seq(std::initializer_list<Bytes> items) { return tlv(der::kSequence, cat(items)); }
// Items stay in the order given; a caller who needs DER's SET OF ordering must pass them sorted.
inline Bytes set(std::initializer_list<Bytes> items) { return tlv(der::kSet, cat(items)); }
inline Bytes ctx(unsigned n, std::initializer_list<Bytes> items) { return tlv(der::contextConstructed(n), cat(items)); }
inline Bytes str(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes oid(std::string_view dotted) {
  der::Writer w;
  // A bad OID is recorded as a test failure, but the function still returns whatever the writer
  // holds.
  EXPECT_TRUE(w.addOid(dotted)) << dotted;
  return w.take();
}
// An INTEGER in its minimal two's-complement form.
inline Bytes integer(int64_t v) {
  Bytes c;
  for (int shift = 56; shift >= 0; shift -= 8) c.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> shift));
  // Drops a leading octet only while the next one carries the same sign: 128 ends as 00 80, -128
  // as 80, and 0 keeps its single 00.
  while (c.size() > 1 && ((c[0] == 0x00 && (c[1] & 0x80) == 0) || (c[0] == 0xff && (c[1] & 0x80) != 0))) {
    c.erase(c.begin());
  }
  return tlv(der::kInteger, c);
}
// A non-negative INTEGER from big-endian bytes (leading zeros dropped, one
// added before a high bit).
inline Bytes unsignedInteger(const Bytes& bigEndian) {
  size_t start = 0;
  while (start < bigEndian.size() && bigEndian[start] == 0) ++start;
  Bytes c;
  // Covers zero as well: empty or all-zero input gives the content 00, and 00 00 80 becomes 00 80,
  // since a bare 80 would read as negative.
  if (start == bigEndian.size() || (bigEndian[start] & 0x80) != 0) c.push_back(0);
  c.insert(c.end(), bigEndian.begin() + static_cast<std::ptrdiff_t>(start), bigEndian.end());
  return tlv(der::kInteger, c);
}
// DER allows only ff for true, though BER takes any non-zero octet.
inline Bytes boolean(bool v) { return tlv(der::kBoolean, {static_cast<uint8_t>(v ? 0xff : 0x00)}); }
inline Bytes null() { return {der::kNull, 0x00}; }
inline Bytes bits(const Bytes& b, uint8_t unused = 0) {
  der::Writer w;
  // unused is the number of padding bits at the end of the last byte, 0 to 7.
  w.addBitString(b, unused);
  return w.take();
}
inline Bytes octets(const Bytes& b) { return tlv(der::kOctetString, b); }

}  // namespace build
