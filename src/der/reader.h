// Strict DER: the one reader (a cursor over bytes) and a small writer.
//
// The reader accepts only DER: one-octet identifiers, definite lengths in
// their shortest form (long form from 128 on, one to four octets), contents
// within bounds. Failures are values carrying a Fault; callers either map
// them to their own field messages or show them with asn1Message().
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/bigint.h"

namespace der {

using Bytes = std::span<const uint8_t>;

inline constexpr uint8_t kBoolean = 0x01;
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kBitString = 0x03;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kOid = 0x06;
inline constexpr uint8_t kUtf8String = 0x0c;
inline constexpr uint8_t kNumericString = 0x12;
inline constexpr uint8_t kPrintableString = 0x13;
inline constexpr uint8_t kT61String = 0x14;
inline constexpr uint8_t kIA5String = 0x16;
inline constexpr uint8_t kUtcTime = 0x17;
inline constexpr uint8_t kGeneralizedTime = 0x18;
inline constexpr uint8_t kBmpString = 0x1e;
inline constexpr uint8_t kSequence = 0x30;
inline constexpr uint8_t kSet = 0x31;

inline constexpr uint8_t kConstructed = 0x20;
inline constexpr uint8_t kContextSpecific = 0x80;

// [n] EXPLICIT / constructed context-specific tag, and the primitive form.
constexpr uint8_t contextConstructed(unsigned n) { return static_cast<uint8_t>(kContextSpecific | kConstructed | n); }
constexpr uint8_t contextPrimitive(unsigned n) { return static_cast<uint8_t>(kContextSpecific | n); }

enum class Fault : uint8_t {
  // syntax: the bytes break the encoding rules
  Truncated,
  HighTagNumber,
  IndefiniteLength,
  LengthTooLong,
  NonMinimalLength,
  EmptyInteger,
  NonMinimalInteger,
  InvalidBoolean,
  InvalidOid,
  InvalidBitString,
  // structure: a well-formed element that is not what was expected
  WrongTag,
  IntegerOutOfRange,
};

struct Error {
  Fault fault;
  uint8_t expected = 0;  // the tag being read; 0 when any tag would do
  uint8_t found = 0;     // the tag met, for WrongTag
};

// "asn1: syntax error: ..." or "asn1: structure error: ...".
std::string asn1Message(const Error& e);
// A name for a tag as the messages use it ("sequence", "integer", "[0]").
std::string tagName(uint8_t tag);

template <class T>
using Parsed = std::expected<T, Error>;

struct Element {
  uint8_t tag = 0;
  Bytes content;   // contents octets
  Bytes encoding;  // identifier, length and contents
};

struct BitString {
  Bytes bytes;          // contents after the unused-bits octet
  uint8_t unusedBits = 0;
  // The bits as a byte string shifted right by the unused-bit count.
  std::vector<uint8_t> rightAligned() const;
};

class Reader {
 public:
  Reader() = default;
  explicit Reader(Bytes data) : data_(data) {}

  bool empty() const { return data_.empty(); }
  Bytes remaining() const { return data_; }

  // The identifier octet of the next element, if any bytes remain.
  std::optional<uint8_t> peekTag() const;
  bool peek(uint8_t tag) const { return peekTag() == tag; }

  // Any one element, or one with the given tag.
  Parsed<Element> readElement();
  Parsed<Element> readElement(uint8_t tag);
  // The contents of an element with the given tag, as a reader.
  Parsed<Reader> read(uint8_t tag);
  // An element with the given tag if it is next; nullopt when the reader is
  // empty or the next tag differs.
  Parsed<std::optional<Element>> readOptional(uint8_t tag);

  Parsed<int64_t> readInt64();
  Parsed<BigInt> readBigInt();
  Parsed<bool> readBoolean();
  Parsed<std::string> readOid();  // dotted decimal
  Parsed<BitString> readBitString();
  Parsed<Bytes> readOctetString();

 private:
  Bytes data_;
};

// Contents-level decoders, for elements already taken (tag given for messages).
Parsed<int64_t> parseInt64(Bytes content);
Parsed<BigInt> parseBigInt(Bytes content);
// A minimally encoded INTEGER's contents (syntax only).
std::optional<Error> checkInteger(Bytes content);
Parsed<bool> parseBoolean(Bytes content);
Parsed<std::string> parseOid(Bytes content);
Parsed<BitString> parseBitString(Bytes content);

// True when the bytes are exactly one well-formed element (nothing after).
bool isSingleElement(Bytes data);

// The DER writer: appends elements to a growing buffer.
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
