// Building DER inputs for the unit tests, with the program's own writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "der/reader.h"

namespace build {

using Bytes = std::vector<uint8_t>;

// Wraps content in one header; the writer works out the length. The content is not checked against
// the tag, which lets tests build malformed elements such as an empty INTEGER.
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
// The items keep the order given. A test that needs the sorted order DER asks of a SET OF must
// pass them sorted.
inline Bytes set(std::initializer_list<Bytes> items) { return tlv(der::kSet, cat(items)); }
inline Bytes ctx(unsigned n, std::initializer_list<Bytes> items) { return tlv(der::contextConstructed(n), cat(items)); }
// Bare octets with no tag or length; wrap them with tlv to get an element.
inline Bytes str(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes oid(std::string_view dotted) {
  der::Writer w;
  // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value. A bad text fails the test, but the code after it still runs.
  EXPECT_TRUE(w.addOid(dotted)) << dotted;
  return w.take();
}
inline Bytes integer(int64_t v) {
  der::Writer w;
  w.addInteger(v);
  return w.take();
}
inline Bytes unsignedInteger(const Bytes& bigEndian) {
  der::Writer w;
  w.addUnsignedInteger(bigEndian);
  return w.take();
}
inline Bytes boolean(bool v) {
  der::Writer w;
  w.addBoolean(v);
  return w.take();
}
inline Bytes null() { return {der::kNull, 0x00}; }
// The second argument counts the low bits of the last octet that are not part of the value.
inline Bytes bits(const Bytes& b, uint8_t unused = 0) {
  der::Writer w;
  w.addBitString(b, unused);
  return w.take();
}
inline Bytes octets(const Bytes& b) { return tlv(der::kOctetString, b); }

}  // namespace build
