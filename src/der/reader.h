// Strict DER reading: a cursor over bytes that keeps the first fault.
//
// The reader takes only DER: one-octet identifiers, definite lengths in their
// shortest form (long form from 128 on, one to four octets), contents within
// bounds, minimally encoded INTEGERs. One decoding shares one der::Status
// among all its readers and keeps there the first fault it meets. After a
// fault every read returns an empty value and takes nothing, so a decoder
// reads its structure the way the grammar is written and checks the status
// once, at the end.
//
// A fault is shown with the words the decoder chose: those given with the
// read that met it (a field message, "x509: malformed serial number"), else
// those given to the Status, else the reader's own ("asn1: syntax error:
// sequence truncated").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace der {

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
  TrailingData,  // bytes left after a structure that must be read whole
  // structure: a well-formed element that is not what was expected
  WrongTag,
  IntegerOutOfRange,
};

// An encoding fault: its kind and the tags concerned.
struct EncodingError {
  Fault fault;
  uint8_t expected = 0;  // the tag being read; 0 when any tag would do
  uint8_t found = 0;     // the tag met, for WrongTag
};

// "asn1: syntax error: ..." or "asn1: structure error: ...".
std::string asn1Message(const EncodingError& e);
// A name for a tag as the messages use it ("sequence", "integer", "[0]").
std::string tagName(uint8_t tag);

// The first fault of one decoding.
class Status {
 public:
  // Faults show as the field message of their read, else as asn1Message.
  Status() = default;
  // Faults show as the field message of their read, else as `message`.
  explicit Status(std::string message) : fallback_(std::move(message)) {}
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;

  [[nodiscard]] bool failed() const { return failed_; }
  [[nodiscard]] bool ok() const { return !failed_; }
  // The encoding fault, when the first fault was one.
  const std::optional<EncodingError>& cause() const { return cause_; }
  // The words of the first fault; empty while nothing has failed.
  std::string message() const;

  // Records an encoding fault met while reading `field` (may be empty), unless
  // a fault is recorded already.
  void record(const EncodingError& e, std::string_view field);
  // Records a fault of meaning (well-formed, but not a value the decoder
  // takes) with its message, unless a fault is recorded already.
  void refuse(std::string message);
  // The value of `r`; its error is recorded and T{} returned when it failed.
  template <class T>
  [[nodiscard]] T take(Result<T> r) {
    if (r) return std::move(*r);
    refuse(std::move(r.error().message));
    return T{};
  }
  // `value` when nothing failed, else the first fault's message.
  template <class T>
  [[nodiscard]] Result<T> result(T value) const {
    if (failed_) return fail(message());
    return value;
  }

 private:
  bool failed_ = false;
  std::optional<EncodingError> cause_;
  std::string words_;     // the first fault's own words, if it had any
  std::string fallback_;  // for encoding faults without a field message
};

struct Element {
  uint8_t tag = 0;
  Bytes content;   // contents octets
  Bytes encoding;  // identifier, length and contents
};

struct BitString {
  Bytes bytes;  // contents after the unused-bits octet
  uint8_t unusedBits = 0;
  // The bits as a byte string shifted right by the unused-bit count.
  std::vector<uint8_t> rightAligned() const;
};

// A cursor over DER bytes. Each read takes the next element and, when it is
// not what the read asks for, records the fault in the status (with the
// read's field message, if given) and returns an empty value. Once the
// status has failed, reads take nothing and return empty values.
class Reader {
 public:
  Reader(Bytes data, Status& status) : data_(data), status_(&status) {}

  // Another reader over `data` (usually an element's contents) that shares
  // this reader's status.
  Reader over(Bytes data) const { return Reader(data, *status_); }
  Status& status() const { return *status_; }
  bool ok() const { return !status_->failed(); }

  // True when every byte has been taken, or after a fault (nothing more will
  // be taken), so that `while (!r.atEnd())` ends either way.
  bool atEnd() const { return data_.empty() || !ok(); }
  // The bytes not yet taken.
  Bytes rest() const { return data_; }
  // The structure must end here: a fault (TrailingData, with `field`'s words
  // when given) when bytes remain.
  void expectEnd(std::string_view field = {});
  // The identifier octet of the next element; nullopt at the end or after a
  // fault.
  std::optional<uint8_t> peekTag() const;
  bool peek(uint8_t tag) const { return peekTag() == tag; }

  // A reader over the contents of the next element, which must have `tag`.
  Reader enter(uint8_t tag, std::string_view field = {});
  // The next element, of any tag or of `tag`.
  Element element(std::string_view field = {});
  Element element(uint8_t tag, std::string_view field = {});
  // The next element when it has `tag`; nullopt, and no fault, otherwise.
  std::optional<Element> optional(uint8_t tag, std::string_view field = {});

  // The contents of an INTEGER, two's complement, minimally encoded.
  Bytes integer(std::string_view field = {});
  // An INTEGER that fits 64 bits.
  int64_t int64(std::string_view field = {});
  bool boolean(std::string_view field = {});
  // An OBJECT IDENTIFIER in dotted decimal (arcs below 2^31).
  std::string oid(std::string_view field = {});
  BitString bitString(std::string_view field = {});
  // A BIT STRING under an IMPLICIT tag.
  BitString bitString(uint8_t tag, std::string_view field);
  Bytes octetString(std::string_view field = {});

 private:
  std::optional<Element> take(uint8_t expected, std::string_view field);
  void fault(const EncodingError& e, std::string_view field) { status_->record(e, field); }

  Bytes data_;
  Status* status_;
};

}  // namespace der
