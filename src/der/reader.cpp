/*
 * Splits DER elements off a byte span and checks the contents of the primitive types before they
 * are handed out. The Reader's typed reads go through take, which runs splitElement on the cursor;
 * the cursor moves once a tag and length have been accepted. Checks on the contents come after
 * that move, so a malformed INTEGER has already been taken when its fault is recorded. Faults go
 * to the Status shared by readers made with over or enter; the first one stays, and from then on
 * reads do nothing. The naming functions at the top turn a recorded fault into words when the
 * decoder gave none.
 */
#include "der/reader.h"

#include <expected>

namespace der {
namespace {

// Takes the low five bits of an identifier octet, so sequence is 0x10 here although its tag is
// 0x30. Null makes tagName fall back to hexadecimal.
const char* universalName(unsigned number) {
  switch (number) {
    case 0x01: return "boolean";
    case 0x02: return "integer";
    case 0x03: return "bit string";
    case 0x04: return "octet string";
    case 0x05: return "null";
    case 0x06: return "object identifier";
    case 0x0c: return "UTF8String";
    case 0x10: return "sequence";
    case 0x11: return "set";
    case 0x12: return "NumericString";
    case 0x13: return "PrintableString";
    case 0x14: return "T61String";
    case 0x16: return "IA5String";
    case 0x17: return "UTCTime";
    case 0x18: return "GeneralizedTime";
    case 0x1e: return "BMPString";
    default: return nullptr;
  }
}

}  // namespace

std::string tagName(uint8_t tag) {
  unsigned number = tag & 0x1f;
  bool constructed = (tag & kConstructed) != 0;
  // The constructed bit plays no part here: 0x80 and 0xa0 both give "[0]". Number 0x1f announces a
  // tag of several octets, so the octet holds no number to show.
  if ((tag & 0xc0) == kContextSpecific && number != 0x1f) {
    return "[" + std::to_string(number) + "]";
  }
  if ((tag & 0xc0) == 0) {
    if (const char* name = universalName(number)) {
      // Sequence and set are constructed in DER and the other named types primitive; the form is
      // spelled out only when it departs from that. 0x30 gives "sequence", 0x10 "primitive
      // sequence" and 0x24 "constructed octet string".
      bool normallyConstructed = number == 0x10 || number == 0x11;
      if (constructed == normallyConstructed) return name;
      return std::string(constructed ? "constructed " : "primitive ") + name;
    }
  }
  static const char* digits = "0123456789abcdef";
  std::string s = "tag 0x";
  s += digits[tag >> 4];
  s += digits[tag & 0xf];
  return s;
}

std::string asn1Message(const EncodingError& e) {
  const std::string syntax = "asn1: syntax error: ";
  const std::string structure = "asn1: structure error: ";
  switch (e.fault) {
    case Fault::Truncated:
      return syntax + (e.expected != 0 ? tagName(e.expected) : std::string("data")) + " truncated";
    case Fault::HighTagNumber: return syntax + "high-tag-number identifiers are not supported";
    case Fault::IndefiniteLength: return syntax + "indefinite length found (not DER)";
    case Fault::LengthTooLong: return syntax + "length too large";
    case Fault::NonMinimalLength: return syntax + "non-minimal length";
    case Fault::EmptyInteger: return syntax + "empty integer";
    case Fault::NonMinimalInteger: return syntax + "integer not minimally encoded";
    case Fault::InvalidBoolean: return syntax + "invalid boolean";
    case Fault::InvalidOid: return syntax + "invalid object identifier";
    case Fault::InvalidBitString: return syntax + "invalid bit string";
    case Fault::TrailingData: return syntax + "trailing data";
    case Fault::WrongTag: return structure + "expected " + tagName(e.expected) + ", found " + tagName(e.found);
    case Fault::IntegerOutOfRange: return structure + "integer too large";
  }
  return syntax + "invalid data";
}

std::string Status::message() const {
  if (!failed_) return {};
  if (!words_.empty()) return words_;
  if (!fallback_.empty()) return fallback_;
  // A refusal with an empty message leaves no cause, so without a fallback the text is empty
  // although failed() is true.
  return cause_ ? asn1Message(*cause_) : std::string();
}

void Status::record(const EncodingError& e, std::string_view field) {
  if (failed_) return;
  failed_ = true;
  cause_ = e;
  // An empty field leaves words_ empty, which is what sends message() on to the fallback.
  words_ = std::string(field);
}

void Status::refuse(std::string message) {
  if (failed_) return;
  failed_ = true;
  words_ = std::move(message);
}

namespace {

// Splits the next element off `data`; `expected` 0 accepts any tag.
std::expected<Element, EncodingError> splitElement(Bytes& data, uint8_t expected) {
  auto err = [](Fault f, uint8_t want, uint8_t found = 0) { return std::unexpected(EncodingError{f, want, found}); };
  if (data.empty()) return err(Fault::Truncated, expected);
  uint8_t tag = data[0];
  // Tested before the comparison with `expected`, so that a multi-octet tag is reported as such
  // and not as a wrong tag.
  if ((tag & 0x1f) == 0x1f) return err(Fault::HighTagNumber, expected, tag);
  if (expected != 0 && tag != expected) return err(Fault::WrongTag, expected, tag);
  if (data.size() < 2) return err(Fault::Truncated, tag);
  size_t pos = 2;
  size_t length = data[1];
  // 0x80 alone is the indefinite form of BER. Above it the low seven bits count the length octets
  // that follow: 82 01 00 has two of them, giving length 256 and contents from offset 4.
  if (length == 0x80) return err(Fault::IndefiniteLength, tag);
  if (length > 0x80) {
    size_t count = length & 0x7f;
    // Four octets at most keep the shifts below within a size_t of 32 bits.
    if (count > 4) return err(Fault::LengthTooLong, tag);
    if (data.size() < 2 + count) return err(Fault::Truncated, tag);
    if (data[2] == 0) return err(Fault::NonMinimalLength, tag);
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | data[2 + i];
    // The long form is only for lengths the short form can't hold, so 81 7f is refused and 81 80
    // accepted.
    if (length < 0x80) return err(Fault::NonMinimalLength, tag);
    pos += count;
  }
  // Written as a subtraction because pos + length could wrap around in 32 bits; pos is at most
  // data.size() here.
  if (length > data.size() - pos) return err(Fault::Truncated, tag);
  Element e{tag, data.subspan(pos, length), data.subspan(0, pos + length)};
  // The only place where the cursor moves: every error return above leaves `data` as it was.
  data = data.subspan(pos + length);
  return e;
}

// A minimally encoded INTEGER's contents: nullopt, or the fault.
std::optional<EncodingError> integerFault(Bytes c) {
  if (c.empty()) return EncodingError{Fault::EmptyInteger, kInteger};
  // A first octet that merely repeats the sign bit of the second is redundant: 00 7f and ff 80 are
  // refused, while 00 80 (128) and ff 7f (-129) need both octets.
  if (c.size() > 1 && ((c[0] == 0x00 && (c[1] & 0x80) == 0) || (c[0] == 0xff && (c[1] & 0x80) != 0))) {
    return EncodingError{Fault::NonMinimalInteger, kInteger};
  }
  return std::nullopt;
}

// Dotted decimal, or nullopt when the contents are not an OID.
std::optional<std::string> dottedOid(Bytes c) {
  // A clear high bit ends an arc. Requiring it of the last octet keeps the inner loop from running
  // past the end.
  if (c.empty() || (c.back() & 0x80) != 0) return std::nullopt;
  std::string out;
  size_t i = 0;
  bool first = true;
  while (i < c.size()) {
    if (c[i] == 0x80) return std::nullopt;  // leading zero septet
    uint64_t v = 0;
    while (true) {
      v = (v << 7) | (c[i] & 0x7f);
      // Tested after each septet, so v can't overflow however long the arc is. For the first
      // number the limit applies to the combined value of two arcs.
      if (v >= (uint64_t{1} << 31)) return std::nullopt;
      if ((c[i++] & 0x80) == 0) break;
    }
    if (first) {
      // The first number holds two arcs as 40 * a + b. 2a is 42 and gives "1.2"; 88 37 is 1079 and
      // gives "2.999", since b has no limit of 40 under 2.
      uint64_t a = v < 40 ? 0 : v < 80 ? 1 : 2;
      out += std::to_string(a);
      out += '.';
      out += std::to_string(v - 40 * a);
      first = false;
    } else {
      out += '.';
      out += std::to_string(v);
    }
  }
  return out;
}

bool isValidBitString(Bytes c) {
  if (c.empty() || c[0] > 7) return false;
  if (c.size() == 1) return c[0] == 0;
  // DER wants the unused bits to be zero. With three unused bits the mask is 7, so a last octet of
  // a8 passes and a9 does not.
  return (c.back() & ((1u << c[0]) - 1)) == 0;
}

}  // namespace

std::optional<uint8_t> Reader::peekTag() const {
  if (data_.empty() || !ok()) return std::nullopt;
  return data_[0];
}

std::optional<Element> Reader::take(uint8_t expected, std::string_view field) {
  if (!ok()) return std::nullopt;
  auto e = splitElement(data_, expected);
  if (!e) {
    fault(e.error(), field);
    return std::nullopt;
  }
  return *e;
}

void Reader::expectEnd(std::string_view field) {
  if (!ok() || data_.empty()) return;
  fault(EncodingError{Fault::TrailingData, 0, data_[0]}, field);
}

Reader Reader::enter(uint8_t tag, std::string_view field) {
  auto e = take(tag, field);
  // After a fault the new reader has no bytes and shares the failed status, so loops on its
  // atEnd() end at once.
  return over(e ? e->content : Bytes());
}

Element Reader::element(std::string_view field) { return take(0, field).value_or(Element{}); }
Element Reader::element(uint8_t tag, std::string_view field) { return take(tag, field).value_or(Element{}); }

std::optional<Element> Reader::optional(uint8_t tag, std::string_view field) {
  // Once the tag matches, the element counts as present: a bad length is then a fault and not an
  // absence.
  if (!peek(tag)) return std::nullopt;
  return take(tag, field);
}

Bytes Reader::integer(std::string_view field) {
  auto e = take(kInteger, field);
  if (!e) return {};
  if (auto f = integerFault(e->content)) {
    fault(*f, field);
    return {};
  }
  return e->content;
}

int64_t Reader::int64(std::string_view field) {
  Bytes c = integer(field);
  // Valid contents have at least one octet, so empty means that integer() has already recorded the
  // fault or an earlier one stands.
  if (c.empty()) return 0;
  // The contents are minimal, so a ninth octet proves that the value does not fit.
  if (c.size() > 8) {
    fault(EncodingError{Fault::IntegerOutOfRange, kInteger}, field);
    return 0;
  }
  // Starting from all ones extends the sign of a short negative value: ff 7f becomes -129 and not
  // 65407.
  uint64_t v = (c[0] & 0x80) ? ~uint64_t{0} : 0;
  for (uint8_t b : c) v = (v << 8) | b;
  return static_cast<int64_t>(v);
}

bool Reader::boolean(std::string_view field) {
  auto e = take(kBoolean, field);
  if (!e) return false;
  const Bytes c = e->content;
  if (c.size() != 1 || (c[0] != 0x00 && c[0] != 0xff)) {
    fault(EncodingError{Fault::InvalidBoolean, kBoolean}, field);
    return false;
  }
  return c[0] == 0xff;
}

std::string Reader::oid(std::string_view field) {
  auto e = take(kOid, field);
  if (!e) return {};
  auto dotted = dottedOid(e->content);
  if (!dotted) fault(EncodingError{Fault::InvalidOid, kOid}, field);
  return dotted.value_or(std::string());
}

BitString Reader::bitString(std::string_view field) { return bitString(kBitString, field); }

BitString Reader::bitString(uint8_t tag, std::string_view field) {
  auto e = take(tag, field);
  if (!e) return {};
  if (!isValidBitString(e->content)) {
    fault(EncodingError{Fault::InvalidBitString, tag}, field);
    return {};
  }
  return BitString{e->content.subspan(1), e->content[0]};
}

Bytes Reader::octetString(std::string_view field) {
  auto e = take(kOctetString, field);
  return e ? e->content : Bytes();
}

std::vector<uint8_t> BitString::rightAligned() const {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  if (unusedBits == 0 || out.empty()) return out;
  // Runs from the last octet to the first, because each step needs its left neighbour still
  // unshifted. With seven unused bits, b6 80 becomes 01 6d.
  for (size_t i = out.size(); i-- > 0;) {
    uint8_t carry = i > 0 ? static_cast<uint8_t>(out[i - 1] << (8 - unusedBits)) : 0;
    out[i] = static_cast<uint8_t>((out[i] >> unusedBits) | carry);
  }
  return out;
}

}  // namespace der
