/*
 * Checks when two DER-encoded distinguished names count as the same. Small builders nest
 * attributes into RDNs and RDNs into names, and a table pairs two encodings with the expected
 * answer. Each pair goes through namesMatch in both directions and through nameMatchKey, whose
 * keys must be equal exactly when the names match. Where a row allows it, OpenSSL's comparison of
 * the same bytes must give that answer too.
 */
#include "x509/name_match.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "der/reader.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace build;

const std::string CN = "2.5.4.3", O = "2.5.4.10", OU = "2.5.4.11", C = "2.5.4.6";

// Puts the tag and length around the bytes as given and converts nothing. The caller must supply
// bytes in the form the tag calls for, and rows can build invalid strings on purpose.
Bytes value(uint8_t tag, std::string_view s) { return tlv(tag, str(s)); }
Bytes utf8(std::string_view s) { return value(der::kUtf8String, s); }
Bytes printable(std::string_view s) { return value(der::kPrintableString, s); }
Bytes atv(const std::string& type, const Bytes& v) { return seq({oid(type), v}); }
Bytes rdn(std::initializer_list<Bytes> attributes) { return set(attributes); }
// A name is a SEQUENCE of RDNs, each a SET of type and value pairs. The builders do not check what
// they are given, so a row can put a SEQUENCE where the SET belongs to make a malformed name.
Bytes dn(std::initializer_list<Bytes> rdns) { return seq(rdns); }

// What OpenSSL's X509_NAME_cmp says of the two encodings; nullopt when it
// does not read one of them.
std::optional<bool> opensslMatch(const Bytes& a, const Bytes& b) {
  // d2i_X509_NAME moves the pointer it is given past what it read, so it works on copies.
  const unsigned char* pa = a.data();
  const unsigned char* pb = b.data();
  X509_NAME* na = d2i_X509_NAME(nullptr, &pa, static_cast<long>(a.size()));
  X509_NAME* nb = d2i_X509_NAME(nullptr, &pb, static_cast<long>(b.size()));
  std::optional<bool> same;
  // Set only when both names were read, which keeps "not readable" apart from "different".
  if (na && nb) same = X509_NAME_cmp(na, nb) == 0;
  // X509_NAME_free accepts null, so a name that failed to parse needs no check.
  X509_NAME_free(na);
  X509_NAME_free(nb);
  return same;
}

struct Case {
  const char* name;
  Bytes a, b;
  bool match;
  // False also where OpenSSL reads more than namesMatch does. With bytes after a Name, d2i stops
  // at the end of the Name, so opensslMatch would not notice the extra byte.
  bool asOpenssl = true;  // OpenSSL reads both and agrees
};

TEST(NamesMatch, Table) {
  const Bytes ca = dn({rdn({atv(C, printable("CN"))}), rdn({atv(O, utf8("Tavrik"))}), rdn({atv(CN, utf8("Tavrik CA"))})});
  // Paired with itself this still matches, since identical bytes are equal whether or not they
  // form a Name. Paired with a real name it does not.
  const Bytes garbage = unhex("3003020101ff");
  // The rows fix these rules. Readable strings compare as characters, whatever their string type,
  // with ASCII case ignored, outer white space dropped and inner runs taken as one space.
  // NumericString, invalid strings and non-string values compare by their encoding. RDNs must come
  // in the same order, but attributes within one RDN may not: {a, b, a} matches {B, a, A} since
  // both hold a twice and b once, while {a, a} and {a, b} differ.
  const Case cases[] = {
      // byte-equal
      {"same bytes", ca, ca, true},
      {"same bytes that are no Name", garbage, garbage, true, false},
      {"empty names", dn({}), dn({}), true},
      // case
      {"ASCII case", dn({rdn({atv(CN, utf8("Tavrik CA"))})}), dn({rdn({atv(CN, utf8("tAVRIK ca"))})}), true},
      {"case across types", dn({rdn({atv(C, printable("cn"))})}), dn({rdn({atv(C, utf8("CN"))})}), true},
      {"non-ASCII letters keep their case", dn({rdn({atv(CN, utf8("\xc3\x89"))})}), dn({rdn({atv(CN, utf8("\xc3\xa9"))})}), false},
      {"Chinese text", dn({rdn({atv(O, utf8("天威测试"))})}), dn({rdn({atv(O, utf8("天威测试"))})}), true},
      {"one character differs", dn({rdn({atv(O, utf8("天威测试"))})}), dn({rdn({atv(O, utf8("天威测验"))})}), false},
      // white space
      {"leading and trailing space", dn({rdn({atv(CN, utf8("  Tavrik CA "))})}), dn({rdn({atv(CN, utf8("Tavrik CA"))})}), true},
      {"inner runs of space", dn({rdn({atv(CN, printable("Tavrik    CA"))})}), dn({rdn({atv(CN, utf8("Tavrik CA"))})}), true},
      {"tab, line feed, carriage return", dn({rdn({atv(CN, utf8("\tTavrik\r\n CA\n"))})}), dn({rdn({atv(CN, utf8("tavrik ca"))})}), true},
      {"space is not removed inside", dn({rdn({atv(CN, utf8("TavrikCA"))})}), dn({rdn({atv(CN, utf8("Tavrik CA"))})}), false},
      {"no-break space is not white space", dn({rdn({atv(CN, utf8("a\xc2\xa0" "b"))})}), dn({rdn({atv(CN, utf8("a b"))})}), false},
      {"only spaces equal empty", dn({rdn({atv(CN, utf8("   "))})}), dn({rdn({atv(CN, utf8(""))})}), true},
      // types
      {"PrintableString and UTF8String", dn({rdn({atv(O, printable("Tavrik"))})}), dn({rdn({atv(O, utf8("Tavrik"))})}), true},
      {"IA5String and UTF8String", dn({rdn({atv(CN, value(der::kIA5String, "a@b"))})}), dn({rdn({atv(CN, utf8("A@B"))})}), true},
      {"BMPString and UTF8String", dn({rdn({atv(O, tlv(der::kBmpString, unhex("5929 5a01")))})}), dn({rdn({atv(O, utf8("天威"))})}), true},
      {"VisibleString and PrintableString", dn({rdn({atv(CN, value(0x1a, "X y"))})}), dn({rdn({atv(CN, printable("x Y"))})}), true, false},
      {"T61String as Latin-1", dn({rdn({atv(CN, tlv(der::kT61String, {'c', 0xe9}))})}), dn({rdn({atv(CN, utf8("C\xc3\xa9"))})}), true},
      {"UniversalString", dn({rdn({atv(CN, tlv(0x1c, unhex("00000041 00005929")))})}), dn({rdn({atv(CN, utf8("a天"))})}), true},
      {"NumericString only by its encoding", dn({rdn({atv(CN, value(der::kNumericString, "12"))})}), dn({rdn({atv(CN, utf8("12"))})}), false},
      {"NumericString with itself", dn({rdn({atv(CN, value(der::kNumericString, "12"))})}), dn({rdn({atv(CN, value(der::kNumericString, "12"))})}), true},
      {"invalid PrintableString by its encoding", dn({rdn({atv(CN, printable("a_b"))})}), dn({rdn({atv(CN, utf8("a_b"))})}), false, false},
      {"invalid UTF-8 by its encoding", dn({rdn({atv(CN, tlv(der::kUtf8String, {'A', 0xff}))})}), dn({rdn({atv(CN, tlv(der::kUtf8String, {'a', 0xff}))})}), false, false},
      {"a non-string value equal", dn({rdn({atv(CN, bits({5})), atv(O, utf8("x"))})}), dn({rdn({atv(O, utf8("X")), atv(CN, bits({5}))})}), true},
      {"a non-string value differs", dn({rdn({atv(CN, bits({5}))})}), dn({rdn({atv(CN, bits({6}))})}), false},
      {"different attribute types", dn({rdn({atv(CN, utf8("x"))})}), dn({rdn({atv(O, utf8("x"))})}), false},
      // structure
      {"RDNs in another order", dn({rdn({atv(O, utf8("a"))}), rdn({atv(CN, utf8("b"))})}), dn({rdn({atv(CN, utf8("b"))}), rdn({atv(O, utf8("a"))})}), false},
      {"one RDN more", dn({rdn({atv(O, utf8("a"))})}), dn({rdn({atv(O, utf8("a"))}), rdn({atv(CN, utf8("b"))})}), false},
      {"multi-valued RDN in another order", dn({rdn({atv(OU, utf8("Dev")), atv(CN, utf8("x"))})}), dn({rdn({atv(CN, utf8("X")), atv(OU, utf8("dev"))})}), true},
      {"multi-valued RDN or two RDNs", dn({rdn({atv(OU, utf8("Dev")), atv(CN, utf8("x"))})}), dn({rdn({atv(OU, utf8("Dev"))}), rdn({atv(CN, utf8("x"))})}), false},
      {"multi-valued RDN with a repeated attribute", dn({rdn({atv(OU, utf8("a")), atv(OU, utf8("a"))})}), dn({rdn({atv(OU, utf8("a")), atv(OU, utf8("b"))})}), false},
      {"multi-valued RDN, same multiset", dn({rdn({atv(OU, utf8("a")), atv(OU, utf8("b")), atv(OU, utf8("a"))})}), dn({rdn({atv(OU, utf8("B")), atv(OU, utf8("a")), atv(OU, utf8("A"))})}), true},
      // not Names
      {"bytes after a Name", cat({ca, Bytes{0x00}}), ca, false, false},
      {"a SET where an RDN is", dn({seq({atv(CN, utf8("x"))})}), dn({rdn({atv(CN, utf8("x"))})}), false, false},
      {"an attribute without a value", dn({rdn({seq({oid(CN)})})}), dn({rdn({seq({oid(CN)})})}), true, false},
      {"an attribute without a value, differing", dn({rdn({seq({oid(CN)}), atv(O, utf8("A"))})}), dn({rdn({seq({oid(CN)}), atv(O, utf8("a"))})}), false, false},
      {"garbage and a Name", garbage, ca, false, false},
      {"empty input", {}, dn({}), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesMatch(c.a, c.b), c.match) << c.name;
    // The answer may not depend on which name comes first, which matters most for rows where one
    // side has more parts or is malformed.
    EXPECT_EQ(namesMatch(c.b, c.a), c.match) << c.name << " (reversed)";
    // The key that scan finds issuers by is shared exactly by names that match.
    EXPECT_EQ(nameMatchKey(c.a) == nameMatchKey(c.b), c.match) << c.name << " (nameMatchKey)";
    if (c.asOpenssl) {
      const auto openssl = opensslMatch(c.a, c.b);
      // An empty optional never equals one that holds a value, so a name OpenSSL cannot read fails
      // the row even when false is expected.
      EXPECT_EQ(openssl, std::optional(c.match)) << c.name << " (OpenSSL)";
    }
  }
}

}  // namespace
