/*
 * Decodes the contents of a DER distinguished name into a flat list of attribute types and texts.
 * decodeName walks the sets and the attributes in them, and decodeAttributeString turns each value
 * into text by the rules of its string tag. The first bad element fails the whole name, so a
 * caller gets no partial list.
 */
#include "inputs/cert_name.h"

namespace {

bool isValidUtf8(der::Bytes b) {
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // `n` counts the continuation bytes still to come, `cp` gathers the code point, and `min` is
    // the smallest code point that needs this length.
    size_t n;
    uint32_t cp;
    uint32_t min;
    if ((c & 0xe0) == 0xc0) {
      n = 1, cp = c & 0x1f, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      n = 2, cp = c & 0x0f, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is refused before its bytes are read. The
    // subtraction cannot wrap, because i < b.size() holds here.
    if (b.size() - i - 1 < n) return false;
    for (size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3f);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates. C0 AF gives 0x2F,
    // below the two-byte minimum 0x80; ED A0 80 gives the surrogate 0xD800.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

bool isPrintableChar(uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    // '*' and '&' are not in the PrintableString alphabet of X.680, but they are accepted here.
    case ' ': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case '=': case '?': case '&':
      return true;
    default:
      return false;
  }
}

// Does not check `cp`: fromUtf16BigEndian has to replace lone surrogates before calling. As an
// example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// UTF-16 big-endian to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16BigEndian(der::Bytes b) {
  std::string out;
  size_t units = b.size() / 2;
  auto unit = [&](size_t k) { return static_cast<uint32_t>(b[2 * k] << 8 | b[2 * k + 1]); };
  for (size_t k = 0; k < units; ++k) {
    uint32_t u = unit(k);
    if (u >= 0xd800 && u <= 0xdbff && k + 1 < units) {
      uint32_t low = unit(k + 1);
      if (low >= 0xdc00 && low <= 0xdfff) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of k below
        // skips the low half, which would otherwise be read again as unpaired.
        appendUtf8(out, 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00));
        ++k;
        continue;
      }
    }
    appendUtf8(out, u >= 0xd800 && u <= 0xdfff ? 0xfffd : u);
  }
  return out;
}

std::string asText(der::Bytes b) { return std::string(b.begin(), b.end()); }

}  // namespace

Result<std::string> decodeAttributeString(uint8_t tag, der::Bytes content) {
  switch (tag) {
    case der::kUtf8String:
      if (!isValidUtf8(content)) return fail("invalid UTF-8 string");
      return asText(content);
    case der::kPrintableString:
      for (uint8_t c : content) {
        if (!isPrintableChar(c)) return fail("invalid PrintableString");
      }
      return asText(content);
    case der::kNumericString:
      for (uint8_t c : content) {
        if (!((c >= '0' && c <= '9') || c == ' ')) return fail("invalid NumericString");
      }
      return asText(content);
    case der::kIA5String:
      for (uint8_t c : content) {
        if (c >= 127) return fail("invalid IA5String");
      }
      return asText(content);
    // T61String bytes pass through unchecked and unconverted, so this text need not be valid
    // UTF-8.
    case der::kT61String:
      return asText(content);
    case der::kBmpString: {
      if (content.size() % 2 != 0) return fail("invalid BMPString");
      der::Bytes units = content;
      // Drops one terminating zero unit, if there is one: 00 41 00 00 becomes "A". A second zero
      // unit before it would stay in the text.
      if (units.size() >= 2 && units[units.size() - 2] == 0 && units[units.size() - 1] == 0) {
        units = units.first(units.size() - 2);
      }
      return fromUtf16BigEndian(units);
    }
    default:
      return fail("unsupported string type: " + std::to_string(tag));
  }
}

Result<DistinguishedName> decodeName(der::Bytes content) {
  DistinguishedName name;
  der::Reader rdns(content);
  while (!rdns.empty()) {
    auto set = rdns.read(der::kSet);
    if (!set) return fail("x509: invalid RDNSequence");
    while (!set->empty()) {
      auto attribute = set->read(der::kSequence);
      if (!attribute) return fail("x509: invalid RDNSequence: invalid attribute");
      auto type = attribute->readOid();
      if (!type) return fail("x509: invalid RDNSequence: invalid attribute type");
      auto value = attribute->readElement();
      if (!value) return fail("x509: invalid RDNSequence: invalid attribute value");
      auto text = decodeAttributeString(value->tag, value->content);
      if (!text) return fail("x509: invalid RDNSequence: invalid attribute value: " + text.error().message);
      // Attributes are appended in encoded order, and the set each came from is not recorded: two
      // attributes in one set look the same as two sets of one.
      name.push_back(AttributeTypeAndValue{std::move(*type), std::move(*text)});
    }
  }
  return name;
}
