/*
 * Parses typed subject and alternative-name texts into DER. charsOf first checks the whole text
 * and splits it into characters, so that the parsers work on character indexes and faultAt can
 * name a position a user can count. A subject goes through SubjectReader into RDNs whose values
 * are already encoded, and encodeSubjectName then wraps and sorts them; alternative names are
 * parsed and encoded in one pass. Parsing stops at the first fault, which is handed up unchanged.
 */
#include "x509/request_names.h"

#include <algorithm>
#include <array>
#include <optional>

#include "der/oids.h"
#include "der/reader.h"
#include "der/strings.h"
#include "der/writer.h"
#include "text/hex.h"
#include "text/ip_address.h"
#include "text/utf8.h"
#include "x509/domain_name.h"
#include "x509/mailbox.h"

namespace {

// The attribute types a subject is typed with, by the names the reports
// print them with; `bound` is the value's upper bound in characters (X.520,
// RFC 5280 appendix A).
struct TypeName {
  std::string_view name;
  std::string_view oid;
  size_t bound;
};

// Searched by name for what the user typed and by OID when a dotted form was typed; the row found
// supplies the label for messages and the length bound.
constexpr std::array<TypeName, 9> kTypeNames{{
    {"CN", oids::kCommonName, 64},
    {"SERIALNUMBER", oids::kSerialNumber, 64},
    {"C", oids::kCountry, 2},
    {"ST", oids::kProvince, 128},
    {"L", oids::kLocality, 128},
    {"STREET", oids::kStreetAddress, 128},
    {"POSTALCODE", oids::kPostalCode, 40},
    {"O", oids::kOrganization, 64},
    {"OU", oids::kOrganizationalUnit, 64},
}};

// Shown when a type is unknown. It is written by hand, so a change to kTypeNames has to be
// repeated here.
constexpr std::string_view kTypeList = "CN、O、OU、C、ST、L、STREET、POSTALCODE、SERIALNUMBER 或点分的 OID";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes must match before std::equal runs, since it reads as many characters from b as a
  // has. Only A to Z are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The pointer goes into the constant table and stays good; nullptr means no such name.
const TypeName* typeNamed(std::string_view name) {
  for (const auto& t : kTypeNames) {
    if (equalsIgnoringCase(t.name, name)) return &t;
  }
  return nullptr;
}

const TypeName* typeOfOid(std::string_view oid) {
  for (const auto& t : kTypeNames) {
    if (t.oid == oid) return &t;
  }
  return nullptr;
}

// The text as characters, each with the byte offset where it starts; a
// fault for text that is not UTF-8 or holds a control character.
struct Char {
  char32_t rune;
  size_t offset;
};

// Positions are zero-based indexes of characters, not bytes, and are shown from 1: in "CN=张三,X=1"
// the X has index 6 and is reported as character 7.
std::unexpected<Error> faultAt(size_t position, std::string words) {
  return fail("第 " + std::to_string(position + 1) + " 个字符: " + words, ErrorKind::invalidArgument);
}

Result<std::vector<Char>> charsOf(std::string_view text) {
  // Tested in bytes and before decoding, so an overlong text is never expanded into characters.
  if (text.size() > kMaxNameTextBytes) {
    return fail("太长: " + std::to_string(text.size()) + " 字节，最多 " + std::to_string(kMaxNameTextBytes) + " 字节",
                ErrorKind::invalidArgument);
  }
  std::vector<Char> chars;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    // chars.size() is the index the bad character would have had, hence its position.
    if (!c.valid) return faultAt(chars.size(), "不是有效的 UTF-8 文字");
    // Refuses U+0000 to U+001F and U+007F to U+009F; tabs and line breaks therefore never reach
    // the parsers.
    if (c.rune < 0x20 || (c.rune >= 0x7f && c.rune < 0xa0)) return faultAt(chars.size(), "控制字符不能写在名称中");
    chars.push_back({c.rune, i});
    i += c.length;
  }
  return chars;
}

// Characters from `from` up to but not including `to`, encoded as UTF-8 again.
std::string textOf(const std::vector<Char>& chars, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) appendUtf8(out, chars[i].rune);
  return out;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Only U+0020 is a blank; an ideographic space is kept as part of a name.
bool isBlank(char32_t c) { return c == ' '; }

// The characters a value escapes with a backslash, and those of them that
// may not stand unescaped.
bool isEscapable(char32_t c) { return std::u32string_view(U",+\"\\<>;#= ").find(c) != std::u32string_view::npos; }
// "," and "+" are missing here because unescaped they end the value. "=" and a blank may stand
// plain inside a value, and so may "#" after the first character.
bool mustBeEscaped(char32_t c) { return std::u32string_view(U"\"<>;").find(c) != std::u32string_view::npos; }

// The dot is asked for in addition to a successful encoding, so a bare number is not taken for an
// OID.
bool isDottedOid(std::string_view text) { return !text.empty() && der::encodeOid(text).has_value() && text.find('.') != std::string_view::npos; }

// The value element of a string: PrintableString when it can be one, else
// UTF8String.
std::vector<uint8_t> stringElement(std::string_view value) {
  const Bytes bytes = asBytes(value);
  der::Writer w;
  // "abc" gives 13 03 61 62 63, while "张三" needs UTF8String and gives 0c 06 and its six octets.
  w.add(der::isPrintableString(bytes) ? der::kPrintableString : der::kUtf8String, bytes);
  return w.take();
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads one subject text; `at` moves over the characters.
class SubjectReader {
 public:
  // One reader serves one text: the position is never reset, so read() is to be called once.
  explicit SubjectReader(std::vector<Char> chars) : c_(std::move(chars)) {}

  // Collects attributes into the current RDN; "," closes it and "+" keeps it open.
  // "CN=a+OU=b,C=CN" gives two RDNs, the first with two attributes.
  Result<std::vector<SubjectRdn>> read() {
    std::vector<SubjectRdn> rdns;
    SubjectRdn rdn;
    skipBlanks();
    if (at_ == c_.size()) return fail("为空: 请写出主题，例如 \"CN=张三,O=某公司,C=CN\"", ErrorKind::invalidArgument);
    while (true) {
      auto attribute = readAttribute();
      if (!attribute) return fail(std::move(attribute.error()));
      rdn.push_back(std::move(*attribute));
      if (at_ == c_.size()) break;
      const char32_t separator = c_[at_].rune;  // "," or "+": readAttribute stops only there
      ++at_;
      if (separator == ',') {
        rdns.push_back(std::move(rdn));
        // A moved-from vector has no promised content, so it is emptied before it is filled again.
        rdn.clear();
      }
      skipBlanks();
      // A separator promises another attribute. In "CN=a," the fault lies on the comma, character
      // 5; with blanks after it, on the last blank.
      if (at_ == c_.size()) return faultAt(at_ - 1, quoted(separator == ',' ? "," : "+") + " 后缺少属性");
    }
    // The last RDN has no "," after it to close it, so it is added here.
    rdns.push_back(std::move(rdn));
    return rdns;
  }

 private:
  void skipBlanks() {
    while (at_ < c_.size() && isBlank(c_[at_].rune)) ++at_;
  }

  // Reads one "type=value" and leaves at_ on the "," or "+" after it or at the end of the text,
  // which read() relies on.
  Result<SubjectAttribute> readAttribute() {
    // The scan stops at separators as well as "=", so "CN,O=x" faults at CN instead of taking
    // "CN,O" as a type.
    const size_t typeStart = at_;
    while (at_ < c_.size() && c_[at_].rune != '=' && c_[at_].rune != ',' && c_[at_].rune != '+') ++at_;
    // Only the end of the type text moves back over blanks; at_ stays on the "=" for the test
    // below.
    size_t typeEnd = at_;
    while (typeEnd > typeStart && isBlank(c_[typeEnd - 1].rune)) --typeEnd;
    const std::string typeText = textOf(c_, typeStart, typeEnd);
    if (at_ == c_.size() || c_[at_].rune != '=') {
      return faultAt(typeStart, quoted(typeText) + " 后缺少 \"=\" (每个属性写作 类型=值)");
    }
    if (typeText.empty()) return faultAt(typeStart, "\"=\" 前缺少属性类型");
    const TypeName* named = typeNamed(typeText);
    if (named == nullptr && !isDottedOid(typeText)) {
      return faultAt(typeStart, "未知的属性 " + quoted(typeText) + " (可用 " + std::string(kTypeList) + ")");
    }
    if (named == nullptr) named = typeOfOid(typeText);  // a known type by its OID: its rules hold
    const std::string label = named ? std::string(named->name) : typeText;
    ++at_;  // "="
    skipBlanks();
    const size_t valueStart = at_;
    // Only an unescaped "#" in first place selects the hex form: a value starting with "\#" begins
    // with the backslash and is read as text. The hex branch returns by itself, so the checks
    // further down apply to text values.
    if (at_ < c_.size() && c_[at_].rune == '#') {
      auto element = readHexValue(label);
      if (!element) return fail(std::move(element.error()));
      return SubjectAttribute{named ? std::string(named->oid) : typeText, std::move(*element)};
    }
    auto value = readTextValue();
    if (!value) return fail(std::move(value.error()));
    if (value->empty()) return faultAt(valueStart, label + " 的值为空");
    // Placed before the length check so that a three-letter code gets this message and not the one
    // about the bound. The size is tested first because runes[0] and runes[1] are read next.
    if (named && named->oid == oids::kCountry) {
      const std::u32string runes = runesOf(*value);
      if (runes.size() != 2 || !isAsciiLetter(runes[0]) || !isAsciiLetter(runes[1])) {
        return faultAt(valueStart, "C 的值须为两个字母的国家代码 (如 CN)，而不是 " + quoted(*value));
      }
    }
    // The bound counts characters, not octets: "张三" is 2 although it takes 6 octets.
    const size_t length = charCount(*value);
    if (named && length > named->bound) {
      return faultAt(valueStart, label + " 的值有 " + std::to_string(length) + " 个字符，超过上限 " +
                                     std::to_string(named->bound) + " 个 (X.520)");
    }
    // Without this test stringElement would quietly turn to UTF8String for such a value.
    if (named && named->oid == oids::kSerialNumber && !der::isPrintableString(asBytes(*value))) {
      return faultAt(valueStart,
                     "SERIALNUMBER 的值只能用 PrintableString 的字符 (字母、数字、空格和 ' ( ) + , - . / : = ?)");
    }
    // The type is stored as an OID in either case, whether the user typed a name or the dotted
    // form.
    return SubjectAttribute{named ? std::string(named->oid) : typeText, stringElement(*value)};
  }

  // Expects valid UTF-8, as readTextValue builds it from checked characters; the step is the
  // length of each decoded character.
  static size_t charCount(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); i += decodeUtf8(utf8, i).length) ++n;
    return n;
  }

  static std::u32string runesOf(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
      const Utf8Char c = decodeUtf8(utf8, i);
      out.push_back(c.rune);
      i += c.length;
    }
    return out;
  }

  // Up to the next unescaped "," or "+", escapes taken, unescaped blanks
  // at the end dropped (those at the start were skipped).
  Result<std::string> readTextValue() {
    std::string value;
    size_t kept = 0;  // the length of `value` up to its last character that is not an unescaped blank
    while (at_ < c_.size()) {
      const char32_t c = c_[at_].rune;
      if (c == ',' || c == '+') break;
      if (c == '\\') {
        // Must precede the look at the next character, which would otherwise lie past the end.
        if (at_ + 1 == c_.size()) return faultAt(at_, "转义符 \"\\\" 后没有字符");
        const char32_t next = c_[at_ + 1].rune;
        if (!isEscapable(next)) {
          std::string shownNext;
          appendUtf8(shownNext, next);
          return faultAt(at_, "\"\\" + shownNext + "\" 不是转义: \"\\\" 只能写在 , + \" \\ < > ; # = 和空格之前");
        }
        appendUtf8(value, next);
        kept = value.size();
        // Steps over both characters, so an escaped "," or "+" is never seen as the end of the
        // value.
        at_ += 2;
        continue;
      }
      if (mustBeEscaped(c)) {
        std::string shown;
        appendUtf8(shown, c);
        return faultAt(at_, quoted(shown) + " 须写作 " + quoted("\\" + shown));
      }
      appendUtf8(value, c);
      if (!isBlank(c)) kept = value.size();
      ++at_;
    }
    // Cuts the trailing blanks: "a b  " has kept = 3 and becomes "a b". As kept is taken after
    // whole characters, the cut never splits one.
    value.resize(kept);
    return value;
  }

  // "#" and the hex of one DER element of a string type, up to the next
  // "," or "+" (blanks after it dropped).
  Result<std::vector<uint8_t>> readHexValue(const std::string& label) {
    const size_t start = at_;
    ++at_;
    std::string digits;
    // Takes in whatever stands before a blank or separator, hex or not; hexDecode judges the
    // digits afterwards.
    while (at_ < c_.size() && c_[at_].rune != ',' && c_[at_].rune != '+' && !isBlank(c_[at_].rune)) {
      appendUtf8(digits, c_[at_].rune);
      ++at_;
    }
    skipBlanks();
    // After the blanks only a separator or the end may follow, so "#0c03 616263" is refused at the
    // 6.
    if (at_ < c_.size() && c_[at_].rune != ',' && c_[at_].rune != '+') {
      return faultAt(at_, label + " 的十六进制值中不能有空格");
    }
    auto bytes = hexDecode<std::vector<uint8_t>>(digits);
    const auto notElement = [&] {
      return faultAt(start, label + " 的值 \"#...\" 须为一个 DER 字符串元素的十六进制 (如 #0c03616263)");
    };
    // A lone "#" decodes to no octets and is refused here.
    if (!bytes || bytes->empty()) return notElement();
    der::Status status;
    der::Reader r(*bytes, status);
    const der::Element e = r.element();
    // The octets must be one element and no more: "#0c016162" has one octet left over after "a"
    // and is refused.
    r.expectEnd();
    if (status.failed() || !der::decodeString(e.tag, e.content)) return notElement();
    if (e.content.empty()) return faultAt(start, label + " 的值为空");
    // The octets are passed on as typed, so the user's choice of string type is kept.
    return std::move(*bytes);
  }

  std::vector<Char> c_;
  size_t at_ = 0;
};

// DER orders the elements of a SET OF by their encodings, the shorter one
// as if padded with zero octets.
bool derSetOrder(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = i < a.size() ? a[i] : 0;
    const uint8_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y;
  }
  // Encodings equal up to trailing zeros are equivalent, so neither comes first; std::sort needs
  // such a strict order.
  return false;
}

// ---- --san ----

enum class AltNameType { dns, ip, email };

struct AltNameTypeName {
  std::string_view name;
  AltNameType type;
};

// Matched without regard to case; the spelling here is the one shown when a value is empty.
constexpr std::array<AltNameTypeName, 3> kAltNameTypes{{
    {"DNS", AltNameType::dns},
    {"IP", AltNameType::ip},
    {"email", AltNameType::email},
}};

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One name's GeneralName element, or the fault of its value (at `start`).
Result<std::vector<uint8_t>> altNameElement(AltNameType type, const std::string& value, size_t start) {
  der::Writer w;
  switch (type) {
    case AltNameType::dns:
      // Tested ahead of the domain syntax so that an internationalised name gets the hint about
      // its xn-- form.
      if (!isAscii(value)) return faultAt(start, "DNS 名称须为 ASCII (国际化域名请写成 xn-- 形式): " + quoted(value));
      if (!isDomainName(value)) return faultAt(start, "不是域名: " + quoted(value) + " (标签之间用一个点隔开)");
      w.add(der::contextPrimitive(2), asBytes(value));
      break;
    case AltNameType::ip: {
      if (auto v4 = parseIPv4(value)) {
        w.add(der::contextPrimitive(7), *v4);
      } else if (auto v6 = parseIPv6(value)) {
        w.add(der::contextPrimitive(7), *v6);
      } else {
        return faultAt(start, "不是 IP 地址: " + quoted(value));
      }
      break;
    }
    case AltNameType::email:
      if (!isAscii(value) || !parseMailbox(value)) return faultAt(start, "不是电子邮件地址: " + quoted(value));
      w.add(der::contextPrimitive(1), asBytes(value));
      break;
  }
  return w.take();
}

}  // namespace

Result<std::vector<SubjectRdn>> readSubjectText(std::string_view text) {
  auto chars = charsOf(text);
  if (!chars) return fail(std::move(chars.error()));
  return SubjectReader(std::move(*chars)).read();
}

// The order of the RDNs is kept as given, since it is part of the name; only the attributes inside
// one SET are sorted.
std::vector<uint8_t> encodeSubjectName(const std::vector<SubjectRdn>& rdns) {
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& name) {
    for (const auto& rdn : rdns) {
      std::vector<std::vector<uint8_t>> attributes;
      for (const auto& a : rdn) {
        // Each attribute gets its own writer because sorting compares finished encodings.
        der::Writer one;
        one.addConstructed(der::kSequence, [&](der::Writer& atv) {
          atv.addOid(a.type);
          // The value is already a whole element with tag and length, so it is copied in and not
          // wrapped again.
          atv.addEncoded(a.value);
        });
        attributes.push_back(one.take());
      }
      std::sort(attributes.begin(), attributes.end(), derSetOrder);
      name.addConstructed(der::kSet, [&](der::Writer& set) {
        for (const auto& a : attributes) set.addEncoded(a);
      });
    }
  });
  return w.take();
}

// Items are split at "," with no escapes, and each is checked and encoded before the next is read.
// Blanks are dropped before an item and at the end of its value.
Result<std::vector<uint8_t>> readAltNamesText(std::string_view text) {
  auto chars = charsOf(text);
  if (!chars) return fail(std::move(chars.error()));
  const std::vector<Char>& c = *chars;
  der::Writer names;
  size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < c.size() && isBlank(c[at].rune)) ++at;
  };
  skipBlanks();
  if (at == c.size()) return fail("为空: 请写出名称，例如 \"DNS:www.example.cn,IP:10.0.0.1\"", ErrorKind::invalidArgument);
  while (true) {
    // The first ":" ends the type and later ones belong to the value, so "IP:::1" has the value
    // "::1". A blank before the ":" stays in the type, which makes "DNS :x" an unknown type.
    const size_t typeStart = at;
    while (at < c.size() && c[at].rune != ':' && c[at].rune != ',') ++at;
    const std::string typeText = textOf(c, typeStart, at);
    if (at == c.size() || c[at].rune != ':') {
      return faultAt(typeStart, quoted(typeText) + " 后缺少 \":\" (每个名称写作 类型:值，如 DNS:www.example.cn)");
    }
    const AltNameTypeName* type = nullptr;
    for (const auto& t : kAltNameTypes) {
      if (equalsIgnoringCase(t.name, typeText)) type = &t;
    }
    if (type == nullptr) return faultAt(typeStart, "未知的名称类型 " + quoted(typeText) + " (可用 DNS、IP、email)");
    ++at;  // ":"
    const size_t valueStart = at;
    while (at < c.size() && c[at].rune != ',') ++at;
    size_t valueEnd = at;
    while (valueEnd > valueStart && isBlank(c[valueEnd - 1].rune)) --valueEnd;
    const std::string value = textOf(c, valueStart, valueEnd);
    if (value.empty()) return faultAt(valueStart, std::string(type->name) + " 名称为空");
    auto element = altNameElement(type->type, value, valueStart);
    if (!element) return fail(std::move(element.error()));
    names.addEncoded(*element);
    if (at == c.size()) break;
    ++at;  // ","
    skipBlanks();
    // As in a subject, a trailing "," is a fault and not an empty item.
    if (at == c.size()) return faultAt(at - 1, "\",\" 后缺少名称");
  }
  der::Writer w;
  // The elements gathered so far are wrapped in their SEQUENCE only now, when their total length
  // is known.
  w.add(der::kSequence, names.bytes());
  return w.take();
}
