// The DER writer: appends elements to a growing buffer. The one DER
// builder; what holds a secret (a private key's encoding) is built in a
// wiping buffer (SecretWriter), whose every old allocation is wiped as it
// grows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/secure_bytes.h"
#include "der/reader.h"

namespace der {

// The identifier and length octets of an element of `tag` with `length`
// content octets, the length in its shortest form.
void appendHeader(uint8_t tag, size_t length, auto& out) {
  out.push_back(tag);
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
    return;
  }
  uint8_t octets[8];
  int count = 0;
  for (size_t v = length; v != 0; v >>= 8) octets[count++] = static_cast<uint8_t>(v & 0xff);
  out.push_back(static_cast<uint8_t>(0x80 | count));
  while (count > 0) out.push_back(octets[--count]);
}

// Encodes a dotted OID as element contents; nullopt if the text is not one.
std::optional<std::vector<uint8_t>> encodeOid(std::string_view dotted);

template <class Buffer>
class BasicWriter {
 public:
  // An element of `tag` with these contents, the length in its shortest form.
  void add(uint8_t tag, Bytes content) {
    appendHeader(tag, content.size(), out_);
    out_.insert(out_.end(), content.begin(), content.end());
  }
  // An element encoded already (identifier, length and contents), as it is.
  void addEncoded(Bytes element) { out_.insert(out_.end(), element.begin(), element.end()); }
  // Fails (returns false, writes nothing) on text that is not a valid OID.
  bool addOid(std::string_view dotted) {
    auto c = encodeOid(dotted);
    if (!c) return false;
    add(kOid, *c);
    return true;
  }
  // A non-negative INTEGER given its big-endian magnitude: leading zero
  // octets dropped, a 00 put before a top bit that is set (an empty or zero
  // magnitude is 0).
  void addUnsignedInteger(Bytes magnitude) {
    size_t skip = 0;
    while (skip + 1 < magnitude.size() && magnitude[skip] == 0) ++skip;
    magnitude = magnitude.subspan(skip);
    const bool pad = magnitude.empty() || (magnitude[0] & 0x80) != 0;
    appendHeader(kInteger, magnitude.size() + (pad ? 1 : 0), out_);
    if (pad) out_.push_back(0);
    out_.insert(out_.end(), magnitude.begin(), magnitude.end());
  }
  void addUnsignedInteger(uint64_t value) {
    uint8_t octets[8];
    for (int i = 0; i < 8; ++i) octets[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    addUnsignedInteger(Bytes(octets, 8));
  }
  void addBitString(Bytes bytes, uint8_t unusedBits = 0) {
    appendHeader(kBitString, bytes.size() + 1, out_);
    out_.push_back(unusedBits);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // A constructed element whose contents the callback writes.
  template <class F>
  void addConstructed(uint8_t tag, F&& body) {
    BasicWriter inner;
    body(inner);
    add(tag, inner.bytes());
  }

  const Buffer& bytes() const { return out_; }
  Buffer take() { return std::move(out_); }

 private:
  Buffer out_;
};

using Writer = BasicWriter<std::vector<uint8_t>>;
using SecretWriter = BasicWriter<SecureBytes>;

}  // namespace der
