#include "der/reader.h"

#include <charconv>

namespace der {
namespace {

std::unexpected<Error> err(Fault f, uint8_t expected = 0, uint8_t found = 0) {
  return std::unexpected(Error{f, expected, found});
}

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
  if ((tag & 0xc0) == kContextSpecific && number != 0x1f) {
    return "[" + std::to_string(number) + "]";
  }
  if ((tag & 0xc0) == 0) {
    if (const char* name = universalName(number)) {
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

std::string asn1Message(const Error& e) {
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
    case Fault::WrongTag: return structure + "expected " + tagName(e.expected) + ", found " + tagName(e.found);
    case Fault::IntegerOutOfRange: return structure + "integer too large";
  }
  return syntax + "invalid data";
}

std::optional<uint8_t> Reader::peekTag() const {
  if (data_.empty()) return std::nullopt;
  return data_[0];
}

namespace {

// Reads one element from `data`; `expected` 0 accepts any tag.
Parsed<Element> takeElement(Bytes& data, uint8_t expected) {
  if (data.empty()) return err(Fault::Truncated, expected);
  uint8_t tag = data[0];
  if ((tag & 0x1f) == 0x1f) return err(Fault::HighTagNumber, expected, tag);
  if (expected != 0 && tag != expected) return err(Fault::WrongTag, expected, tag);
  const uint8_t name = tag;
  if (data.size() < 2) return err(Fault::Truncated, name);
  size_t pos = 2;
  size_t length = data[1];
  if (length == 0x80) return err(Fault::IndefiniteLength, name);
  if (length > 0x80) {
    size_t count = length & 0x7f;
    if (count > 4) return err(Fault::LengthTooLong, name);
    if (data.size() < 2 + count) return err(Fault::Truncated, name);
    if (data[2] == 0) return err(Fault::NonMinimalLength, name);
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | data[2 + i];
    if (length < 0x80) return err(Fault::NonMinimalLength, name);
    pos += count;
  }
  if (length > data.size() - pos) return err(Fault::Truncated, name);
  Element e;
  e.tag = tag;
  e.content = data.subspan(pos, length);
  e.encoding = data.subspan(0, pos + length);
  data = data.subspan(pos + length);
  return e;
}

}  // namespace

Parsed<Element> Reader::readElement() { return takeElement(data_, 0); }
Parsed<Element> Reader::readElement(uint8_t tag) { return takeElement(data_, tag); }

Parsed<Reader> Reader::read(uint8_t tag) {
  auto e = takeElement(data_, tag);
  if (!e) return std::unexpected(e.error());
  return Reader(e->content);
}

Parsed<std::optional<Element>> Reader::readOptional(uint8_t tag) {
  if (!peek(tag)) return std::optional<Element>();
  auto e = takeElement(data_, tag);
  if (!e) return std::unexpected(e.error());
  return std::optional<Element>(*e);
}

Parsed<int64_t> Reader::readInt64() {
  auto e = takeElement(data_, kInteger);
  if (!e) return std::unexpected(e.error());
  return parseInt64(e->content);
}

Parsed<BigInt> Reader::readBigInt() {
  auto e = takeElement(data_, kInteger);
  if (!e) return std::unexpected(e.error());
  return parseBigInt(e->content);
}

Parsed<bool> Reader::readBoolean() {
  auto e = takeElement(data_, kBoolean);
  if (!e) return std::unexpected(e.error());
  return parseBoolean(e->content);
}

Parsed<std::string> Reader::readOid() {
  auto e = takeElement(data_, kOid);
  if (!e) return std::unexpected(e.error());
  return parseOid(e->content);
}

Parsed<BitString> Reader::readBitString() {
  auto e = takeElement(data_, kBitString);
  if (!e) return std::unexpected(e.error());
  return parseBitString(e->content);
}

Parsed<Bytes> Reader::readOctetString() {
  auto e = takeElement(data_, kOctetString);
  if (!e) return std::unexpected(e.error());
  return e->content;
}

std::optional<Error> checkInteger(Bytes c) {
  if (c.empty()) return Error{Fault::EmptyInteger, kInteger};
  if (c.size() > 1 && ((c[0] == 0x00 && (c[1] & 0x80) == 0) || (c[0] == 0xff && (c[1] & 0x80) != 0))) {
    return Error{Fault::NonMinimalInteger, kInteger};
  }
  return std::nullopt;
}

Parsed<int64_t> parseInt64(Bytes c) {
  if (auto e = checkInteger(c)) return std::unexpected(*e);
  if (c.size() > 8) return err(Fault::IntegerOutOfRange, kInteger);
  uint64_t v = (c[0] & 0x80) ? ~uint64_t{0} : 0;
  for (uint8_t b : c) v = (v << 8) | b;
  return static_cast<int64_t>(v);
}

Parsed<BigInt> parseBigInt(Bytes c) {
  if (auto e = checkInteger(c)) return std::unexpected(*e);
  return BigInt::fromSigned(c);
}

Parsed<bool> parseBoolean(Bytes c) {
  if (c.size() != 1 || (c[0] != 0x00 && c[0] != 0xff)) return err(Fault::InvalidBoolean, kBoolean);
  return c[0] == 0xff;
}

Parsed<std::string> parseOid(Bytes c) {
  if (c.empty() || (c.back() & 0x80) != 0) return err(Fault::InvalidOid, kOid);
  std::string out;
  size_t i = 0;
  bool first = true;
  while (i < c.size()) {
    if (c[i] == 0x80) return err(Fault::InvalidOid, kOid);  // leading zero septet
    uint64_t v = 0;
    while (true) {
      v = (v << 7) | (c[i] & 0x7f);
      if (v >= (uint64_t{1} << 31)) return err(Fault::InvalidOid, kOid);
      if ((c[i++] & 0x80) == 0) break;
    }
    if (first) {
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

Parsed<BitString> parseBitString(Bytes c) {
  if (c.empty() || c[0] > 7) return err(Fault::InvalidBitString, kBitString);
  BitString b;
  b.unusedBits = c[0];
  b.bytes = c.subspan(1);
  if (b.bytes.empty() && b.unusedBits != 0) return err(Fault::InvalidBitString, kBitString);
  if (!b.bytes.empty() && (b.bytes.back() & ((1u << b.unusedBits) - 1)) != 0) {
    return err(Fault::InvalidBitString, kBitString);
  }
  return b;
}

std::vector<uint8_t> BitString::rightAligned() const {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  if (unusedBits == 0 || out.empty()) return out;
  for (size_t i = out.size(); i-- > 0;) {
    uint8_t carry = i > 0 ? static_cast<uint8_t>(out[i - 1] << (8 - unusedBits)) : 0;
    out[i] = static_cast<uint8_t>((out[i] >> unusedBits) | carry);
  }
  return out;
}

bool isSingleElement(Bytes data) {
  auto e = takeElement(data, 0);
  return e.has_value() && data.empty();
}

// ---- writer ----

void Writer::add(uint8_t tag, Bytes content) {
  out_.push_back(tag);
  size_t n = content.size();
  if (n < 0x80) {
    out_.push_back(static_cast<uint8_t>(n));
  } else {
    uint8_t len[8];
    int count = 0;
    for (size_t v = n; v != 0; v >>= 8) len[count++] = static_cast<uint8_t>(v & 0xff);
    out_.push_back(static_cast<uint8_t>(0x80 | count));
    while (count > 0) out_.push_back(len[--count]);
  }
  out_.insert(out_.end(), content.begin(), content.end());
}

void Writer::addInteger(int64_t value) {
  uint8_t buf[8];
  for (int i = 0; i < 8; ++i) buf[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (56 - 8 * i));
  size_t start = 0;
  while (start < 7 && ((buf[start] == 0x00 && (buf[start + 1] & 0x80) == 0) ||
                       (buf[start] == 0xff && (buf[start + 1] & 0x80) != 0))) {
    ++start;
  }
  add(kInteger, Bytes(buf + start, 8 - start));
}

void Writer::addUnsignedInteger(Bytes be) {
  size_t start = 0;
  while (start < be.size() && be[start] == 0) ++start;
  std::vector<uint8_t> c;
  if (start == be.size() || (be[start] & 0x80) != 0) c.push_back(0);
  c.insert(c.end(), be.begin() + static_cast<std::ptrdiff_t>(start), be.end());
  add(kInteger, c);
}

void Writer::addBoolean(bool value) {
  uint8_t b = value ? 0xff : 0x00;
  add(kBoolean, Bytes(&b, 1));
}

void Writer::addNull() { add(kNull, Bytes()); }

bool Writer::addOid(std::string_view dotted) {
  auto c = encodeOid(dotted);
  if (!c) return false;
  add(kOid, *c);
  return true;
}

void Writer::addBitString(Bytes bytes, uint8_t unusedBits) {
  std::vector<uint8_t> c;
  c.reserve(bytes.size() + 1);
  c.push_back(unusedBits);
  c.insert(c.end(), bytes.begin(), bytes.end());
  add(kBitString, c);
}

std::optional<std::vector<uint8_t>> encodeOid(std::string_view dotted) {
  std::vector<uint64_t> arcs;
  size_t i = 0;
  while (i <= dotted.size()) {
    size_t dot = dotted.find('.', i);
    if (dot == std::string_view::npos) dot = dotted.size();
    std::string_view part = dotted.substr(i, dot - i);
    uint64_t v = 0;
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
  put(arcs[0] * 40 + arcs[1]);
  for (size_t k = 2; k < arcs.size(); ++k) put(arcs[k]);
  return out;
}

}  // namespace der
