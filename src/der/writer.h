// The DER writer: appends elements to a growing buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "der/reader.h"

namespace der {

class Writer {
 public:
  void add(uint8_t tag, Bytes content);
  void addRaw(Bytes encoded) { out_.insert(out_.end(), encoded.begin(), encoded.end()); }
  void addInteger(int64_t value);
  void addUnsignedInteger(Bytes bigEndian);  // non-negative, minimal form made here
  void addBoolean(bool value);
  void addNull();
  // Fails (returns false, writes nothing) on text that is not a valid OID.
  bool addOid(std::string_view dotted);
  void addOctetString(Bytes content) { add(kOctetString, content); }
  void addBitString(Bytes bytes, uint8_t unusedBits = 0);
  // A constructed element whose contents the callback writes.
  template <class F>
  void addConstructed(uint8_t tag, F&& body) {
    Writer inner;
    body(inner);
    add(tag, inner.bytes());
  }

  const std::vector<uint8_t>& bytes() const { return out_; }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Encodes a dotted OID as element contents; nullopt if the text is not one.
std::optional<std::vector<uint8_t>> encodeOid(std::string_view dotted);

}  // namespace der
