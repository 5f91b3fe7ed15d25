#include "x509/name.h"

#include "text/utf8.h"

namespace {

bool isPrintableChar(uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case ' ': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case '=': case '?': case '&':
      return true;
    default:
      return false;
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
        appendUtf8(out, static_cast<char32_t>(0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
        ++k;
        continue;
      }
    }
    appendUtf8(out, static_cast<char32_t>(u >= 0xd800 && u <= 0xdfff ? 0xfffd : u));
  }
  return out;
}

std::string_view asText(der::Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

}  // namespace

Result<std::string> decodeAttributeString(uint8_t tag, der::Bytes content) {
  switch (tag) {
    case der::kUtf8String:
      if (!isValidUtf8(asText(content))) return fail("invalid UTF-8 string");
      return std::string(asText(content));
    case der::kPrintableString:
      for (uint8_t c : content) {
        if (!isPrintableChar(c)) return fail("invalid PrintableString");
      }
      return std::string(asText(content));
    case der::kNumericString:
      for (uint8_t c : content) {
        if (!((c >= '0' && c <= '9') || c == ' ')) return fail("invalid NumericString");
      }
      return std::string(asText(content));
    case der::kIA5String:
      for (uint8_t c : content) {
        if (c >= 127) return fail("invalid IA5String");
      }
      return std::string(asText(content));
    case der::kT61String:
      return std::string(asText(content));
    case der::kBmpString: {
      if (content.size() % 2 != 0) return fail("invalid BMPString");
      der::Bytes units = content;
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
      name.push_back(AttributeTypeAndValue{std::move(*type), std::move(*text)});
    }
  }
  return name;
}
