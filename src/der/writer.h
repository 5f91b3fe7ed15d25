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
  // An element of `tag` with these contents, the length in its shortest form.
  void add(uint8_t tag, Bytes content);
  // Fails (returns false, writes nothing) on text that is not a valid OID.
  bool addOid(std::string_view dotted);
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
