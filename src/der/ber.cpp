#include "der/ber.h"

#include <cstring>
#include <limits>
#include <string>

namespace der {
namespace {

// The entry of a constructed element that is DER already: copied whole.
constexpr uint32_t kVerbatim = std::numeric_limits<uint32_t>::max();
// The longest contents written: below 2^32, as the DER reader takes them,
// and below kVerbatim.
constexpr uint64_t kMaxContentLength = kVerbatim - 1;
constexpr uint8_t kEndOfContents = 0x00;

struct Header {
  uint8_t tag = 0;
  size_t contentStart = 0;
  bool indefinite = false;
  size_t length = 0;     // when definite
  bool minimal = false;  // definite, in its shortest form
};

// For a constructed universal string type, the tag of its segments (OCTET
// STRING, or BIT STRING for a BIT STRING); 0 for every other tag.
uint8_t segmentTag(uint8_t tag) {
  if ((tag & 0xe0) != kConstructed) return 0;
  switch (tag & 0x1f) {
    case 0x03:
      return kBitString;
    case 0x04:  // OCTET STRING
    case 0x0c:  // UTF8String
    case 0x12:  // NumericString
    case 0x13:  // PrintableString
    case 0x14:  // T61String
    case 0x15:  // VideotexString
    case 0x16:  // IA5String
    case 0x19:  // GraphicString
    case 0x1a:  // VisibleString
    case 0x1b:  // GeneralString
    case 0x1c:  // UniversalString
    case 0x1e:  // BMPString
      return kOctetString;
    default:
      return 0;
  }
}

size_t headerSize(uint64_t length) {
  size_t octets = 0;
  for (uint64_t v = length; v != 0; v >>= 8) ++octets;
  return length < 0x80 ? 2 : 2 + octets;
}

// Two passes over the input. The first checks it and measures each changed
// constructed element's DER contents, in the order the elements start; the
// second writes, taking those lengths in the same order.
class Converter {
 public:
  explicit Converter(Bytes in) : in_(in) {}

  // The DER, or nullopt for input that is DER already when `copyDer` is
  // false.
  Result<std::optional<std::vector<uint8_t>>> run(bool copyDer) {
    size_t pos = 0;
    uint64_t size = 0;
    bool changed = false;
    if (!in_.empty() && in_[0] == kEndOfContents && !endOfContents(0, in_.size(), false, 0)) {
      return fail(std::move(fault_));
    }
    if (!measure(pos, in_.size(), 1, size, changed)) return fail(std::move(fault_));
    if (pos != in_.size()) return fail(asn1Message(EncodingError{Fault::TrailingData}));
    if (!changed && !copyDer) return std::optional<std::vector<uint8_t>>();
    out_.reserve(size);
    pos = 0;
    write(pos, in_.size());
    return std::optional(std::move(out_));
  }

  // The header at the start of the input, read alone.
  std::optional<Header> header() {
    Header h;
    if (!readHeader(0, in_.size(), h)) return std::nullopt;
    return h;
  }

 private:
  bool fault(std::string words) {
    fault_ = std::move(words);
    return false;
  }
  bool fault(Fault f, uint8_t tag = 0, uint8_t found = 0) { return fault(asn1Message(EncodingError{f, tag, found})); }
  bool syntax(const char* words) { return fault(std::string("asn1: syntax error: ") + words); }

  // The identifier and length at pos, within [pos, limit).
  bool readHeader(size_t pos, size_t limit, Header& h) {
    if (pos >= limit) return fault(Fault::Truncated);
    h.tag = in_[pos];
    if ((h.tag & 0x1f) == 0x1f) return fault(Fault::HighTagNumber);
    if (limit - pos < 2) return fault(Fault::Truncated, h.tag);
    const uint8_t first = in_[pos + 1];
    size_t p = pos + 2;
    h.indefinite = first == 0x80;
    h.length = 0;
    if (first < 0x80) {
      h.length = first;
      h.minimal = true;
    } else if (h.indefinite) {
      if ((h.tag & kConstructed) == 0) return syntax("indefinite length on a primitive element");
      h.minimal = false;
    } else if (first == 0xff) {
      return syntax("invalid length");
    } else {
      const size_t count = first & 0x7f;
      if (limit - p < count) return fault(Fault::Truncated, h.tag);
      size_t significant = 0;
      for (size_t k = 0; k < count; ++k) {
        const uint8_t octet = in_[p + k];
        if (significant == 0 && octet == 0) continue;
        if (++significant > 4) return fault(Fault::LengthTooLong, h.tag);
        h.length = (h.length << 8) | octet;
      }
      h.minimal = significant == count && h.length >= 0x80;
      p += count;
    }
    if (!h.indefinite && h.length > limit - p) return fault(Fault::Truncated, h.tag);
    h.contentStart = p;
    return true;
  }

  // Calls each(pos, limit) for every element in h's contents and leaves pos
  // after them (after the end-of-contents of an indefinite element). pos is
  // h's contentStart; limit bounds an indefinite element's contents.
  template <class F>
  bool forEachChild(const Header& h, size_t& pos, size_t limit, F&& each) {
    if (!h.indefinite) {
      const size_t end = h.contentStart + h.length;
      while (pos < end) {
        if (in_[pos] == kEndOfContents && !endOfContents(pos, end, false, h.tag)) return false;
        if (!each(pos, end)) return false;
      }
      return true;
    }
    while (true) {
      if (pos >= limit) return fault(Fault::Truncated, h.tag);
      if (in_[pos] == kEndOfContents) {
        if (!endOfContents(pos, limit, true, h.tag)) return false;
        pos += 2;
        return true;
      }
      if (!each(pos, limit)) return false;
    }
  }

  // At a zero identifier within `enclosing`'s contents (0: at the top):
  // true for an end-of-contents where one may stand.
  bool endOfContents(size_t pos, size_t limit, bool allowed, uint8_t enclosing) {
    if (limit - pos < 2) return fault(Fault::Truncated, enclosing);
    if (in_[pos + 1] != 0) return syntax("invalid end-of-contents");
    if (!allowed) return syntax("end-of-contents outside an indefinite-length element");
    return true;
  }

  bool checkDepth(size_t depth) {
    if (depth <= kMaxBerDepth) return true;
    return syntax(("nesting deeper than " + std::to_string(kMaxBerDepth) + " levels").c_str());
  }

  // Pass 1: checks the element at pos, adds its DER size to `size`, sets
  // `changed` when its DER form differs from its bytes, and leaves pos after it.
  bool measure(size_t& pos, size_t limit, size_t depth, uint64_t& size, bool& changed) {
    if (!checkDepth(depth)) return false;
    Header h;
    if (!readHeader(pos, limit, h)) return false;
    pos = h.contentStart;
    uint64_t content = 0;
    if ((h.tag & kConstructed) == 0) {
      content = h.length;
      pos += h.length;
      changed = changed || !h.minimal;
    } else if (const uint8_t segment = segmentTag(h.tag)) {
      const size_t entry = entries_.size();
      entries_.push_back(0);
      if (segment == kBitString) entries_.push_back(0);
      uint8_t unused = 0;
      if (!measureSegments(h, pos, limit, depth, segment, content, unused)) return false;
      if (segment == kBitString) {
        content += 1;
        entries_[entry + 1] = unused;
      }
      if (content > kMaxContentLength) return fault(Fault::LengthTooLong, h.tag);
      entries_[entry] = static_cast<uint32_t>(content);
      changed = true;
    } else {
      const size_t entry = entries_.size();
      entries_.push_back(0);
      bool inner = false;
      const bool ok =
          forEachChild(h, pos, limit, [&](size_t& p, size_t l) { return measure(p, l, depth + 1, content, inner); });
      if (!ok) return false;
      if (content > kMaxContentLength) return fault(Fault::LengthTooLong, h.tag);
      if (inner || !h.minimal) {
        entries_[entry] = static_cast<uint32_t>(content);
        changed = true;
      } else {
        entries_.resize(entry);  // its own elements need no entries either
        entries_.push_back(kVerbatim);
      }
    }
    size += headerSize(content) + content;
    return true;
  }

  // The segments of a constructed string: each of `segment`'s tag, primitive
  // or constructed (nested to any depth); `content` gets their contents'
  // length (for BIT STRING segments, without their unused-bit octets) and
  // `unused` the last one's unused-bit count.
  bool measureSegments(const Header& h, size_t& pos, size_t limit, size_t depth, uint8_t segment, uint64_t& content,
                       uint8_t& unused) {
    return forEachChild(h, pos, limit, [&](size_t& p, size_t l) {
      if (!checkDepth(depth + 1)) return false;
      Header s;
      if (!readHeader(p, l, s)) return false;
      if ((s.tag & ~kConstructed) != segment) return fault(Fault::WrongTag, segment, s.tag);
      p = s.contentStart;
      if ((s.tag & kConstructed) != 0) return measureSegments(s, p, l, depth + 1, segment, content, unused);
      p += s.length;
      if (segment != kBitString) {
        content += s.length;
        return true;
      }
      // Only the last segment may have unused bits, and only with bits.
      const uint8_t bits = s.length == 0 ? 0xff : in_[s.contentStart];
      if (unused != 0 || bits > 7 || (s.length == 1 && bits != 0)) return fault(Fault::InvalidBitString, kBitString);
      unused = bits;
      content += s.length - 1;
      return true;
    });
  }

  void putHeader(uint8_t tag, uint64_t length) {
    out_.push_back(tag);
    if (length < 0x80) {
      out_.push_back(static_cast<uint8_t>(length));
      return;
    }
    const size_t octets = headerSize(length) - 2;
    out_.push_back(static_cast<uint8_t>(0x80 | octets));
    for (size_t k = octets; k-- > 0;) out_.push_back(static_cast<uint8_t>(length >> (8 * k)));
  }

  void append(size_t from, size_t length) { out_.insert(out_.end(), in_.begin() + from, in_.begin() + from + length); }

  // Pass 2, over input that pass 1 accepted: writes the element at pos.
  void write(size_t& pos, size_t limit) {
    const size_t start = pos;
    Header h;
    (void)readHeader(pos, limit, h);
    pos = h.contentStart;
    if ((h.tag & kConstructed) == 0) {
      putHeader(h.tag, h.length);
      append(pos, h.length);
      pos += h.length;
    } else if (const uint8_t segment = segmentTag(h.tag)) {
      putHeader(static_cast<uint8_t>(h.tag & ~kConstructed), entries_[next_++]);
      if (segment == kBitString) out_.push_back(static_cast<uint8_t>(entries_[next_++]));
      writeSegments(h, pos, limit, segment);
    } else if (const uint32_t entry = entries_[next_++]; entry == kVerbatim) {
      append(start, h.contentStart + h.length - start);
      pos += h.length;
    } else {
      putHeader(h.tag, entry);
      (void)forEachChild(h, pos, limit, [&](size_t& p, size_t l) {
        write(p, l);
        return true;
      });
    }
  }

  void writeSegments(const Header& h, size_t& pos, size_t limit, uint8_t segment) {
    (void)forEachChild(h, pos, limit, [&](size_t& p, size_t l) {
      Header s;
      (void)readHeader(p, l, s);
      p = s.contentStart;
      if ((s.tag & kConstructed) != 0) {
        writeSegments(s, p, l, segment);
        return true;
      }
      const size_t skip = segment == kBitString ? 1 : 0;
      append(p + skip, s.length - skip);
      p += s.length;
      return true;
    });
  }

  Bytes in_;
  std::vector<uint32_t> entries_;
  size_t next_ = 0;
  std::vector<uint8_t> out_;
  std::string fault_;
};

}  // namespace

Result<std::vector<uint8_t>> berToDer(Bytes input) {
  auto der = Converter(input).run(true);
  if (!der) return std::unexpected(std::move(der.error()));
  return std::move(**der);
}

Result<std::optional<std::vector<uint8_t>>> berToDerIfNeeded(Bytes input) { return Converter(input).run(false); }

std::optional<BerHeader> readBerHeader(Bytes input) {
  const auto h = Converter(input).header();
  if (!h) return std::nullopt;
  return BerHeader{h->tag, h->contentStart, h->indefinite, h->length};
}

std::vector<uint8_t> implicitOctetString(Reader& r, unsigned n, std::string_view field) {
  std::vector<uint8_t> out;
  if (r.peek(contextConstructed(n))) {
    Reader segments = r.enter(contextConstructed(n), field);
    while (!segments.atEnd()) {
      const Bytes s = segments.octetString(field);
      out.insert(out.end(), s.begin(), s.end());
    }
  } else {
    const Element e = r.element(contextPrimitive(n), field);
    out.assign(e.content.begin(), e.content.end());
  }
  if (!r.ok()) out.clear();
  return out;
}

}  // namespace der
