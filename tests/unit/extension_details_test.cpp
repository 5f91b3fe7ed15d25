/*
 * Feeds hand-built DER to the decoders of X.509 general names and certificate extensions and
 * compares the resulting structures, including what is kept of input that does not fit the
 * grammar. Small builders assemble elements; one, namesOf and decodeDetail run the decoders, and
 * detailOf unwraps the expected alternative of the result variant. A value whose outermost element
 * is wrong gives no detail, while a fault further in typically leaves the fields before it
 * readable and the remaining bytes in an unread member. Entries are paid for from a DetailBudget,
 * fresh per wrapper call; the last test passes its own to follow the spending across nested lists.
 */
#include "x509/extension_details.h"

#include <gtest/gtest.h>

#include <functional>

#include "der/reader.h"
#include "der_build.h"
#include "test_util.h"
#include "x509/extension_names.h"
#include "x509/general_name.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = GeneralName::Kind;

using namespace build;

// The content goes in as given, with no inner tag: implicit tagging, as GeneralName uses for its
// string choices. The email, dns, uri and ip builders below differ in the tag number, 1, 2, 6 and
// 7.
Bytes prim(unsigned n, const Bytes& content) { return tlv(der::contextPrimitive(n), content); }
Bytes text(uint8_t tag, std::string_view s) { return tlv(tag, str(s)); }
Bytes email(std::string_view s) { return prim(1, str(s)); }
Bytes dns(std::string_view s) { return prim(2, str(s)); }
Bytes uri(std::string_view s) { return prim(6, str(s)); }
Bytes ip(std::string_view hex) { return prim(7, unhex(hex)); }
Bytes name(std::string_view cn) { return seq({set({seq({oid("2.5.4.3"), text(der::kUtf8String, cn)})})}); }
// Name is itself a CHOICE, so its [4] is explicit and the SEQUENCE of the Name stays inside it.
Bytes dirName(std::string_view cn) { return ctx(4, {name(cn)}); }
Bytes otherName(std::string_view type, const Bytes& value) { return ctx(0, {oid(type), ctx(0, {value})}); }

// Universal tag 26. The tests use it on both sides: a directory name with this string type stays
// raw, while a user notice accepts it as text.
constexpr uint8_t kVisibleString = 0x1a;
const std::string kUpn = "1.3.6.1.4.1.311.20.2.3";

// With a budget of its own.
std::vector<GeneralName> namesOf(const Bytes& contents) {
  DetailBudget budget;
  return readGeneralNames(contents, budget);
}

// A fresh budget for each call keeps one case's entries from using up another's; the test of the
// limit calls decodeExtensionDetail itself.
ExtensionDetail decodeDetail(std::string_view id, const Bytes& value) {
  DetailBudget budget;
  return decodeExtensionDetail(id, value, budget);
}

// Takes one element and requires that it be the whole input, so a slip in a builder shows here.
// The outer tag and length must be sound; what lies inside may still be malformed, which is what
// many of the unreadable cases rely on.
GeneralName one(const Bytes& element) {
  der::Status status;
  der::Reader r(element, status);
  der::Element e = r.element();
  EXPECT_TRUE(status.ok() && r.atEnd()) << tohex(element);
  return readGeneralName(e);
}

// ---- GeneralName: every choice ----

struct NameCase {
  const char* name;
  Bytes element;
  Kind kind;
  std::string text;    // GeneralName::text
  Bytes bytes;         // GeneralName::bytes
  // Defaults to no text, so rows that leave it out also assert that the decoder offers none.
  std::optional<std::string> valueText{};
};

TEST(GeneralNames, EveryChoice) {
  const Bytes n = name("Tavrik CA");
  const NameCase cases[] = {
      {"otherName UTF8String", otherName(kUpn, text(der::kUtf8String, "用户@example")), Kind::otherName, kUpn,
       text(der::kUtf8String, "用户@example"), "用户@example"},
      {"otherName IA5String", otherName("1.2.3", text(der::kIA5String, "a\x01")), Kind::otherName, "1.2.3",
       text(der::kIA5String, "a\x01"), std::string("a\x01")},
      {"otherName PrintableString", otherName("1.2.3", text(der::kPrintableString, "AB 1")), Kind::otherName, "1.2.3",
       text(der::kPrintableString, "AB 1"), "AB 1"},
      {"otherName BMPString", otherName("1.2.3", tlv(der::kBmpString, unhex("6d4b8bd5"))), Kind::otherName, "1.2.3",
       tlv(der::kBmpString, unhex("6d4b8bd5")), "测试"},
      {"otherName INTEGER has no text", otherName("1.2.3", integer(5)), Kind::otherName, "1.2.3", integer(5)},
      {"otherName invalid UTF-8 has no text", otherName("1.2.3", tlv(der::kUtf8String, {0xff})), Kind::otherName,
       "1.2.3", tlv(der::kUtf8String, {0xff})},
      {"otherName T61String has no text", otherName("1.2.3", text(der::kT61String, "x")), Kind::otherName, "1.2.3",
       text(der::kT61String, "x")},
      {"otherName value constructed", otherName("1.2.3", seq({integer(1)})), Kind::otherName, "1.2.3",
       seq({integer(1)})},
      {"rfc822Name keeps every octet", email(std::string_view("a\0b\n\x7f\xff", 6)), Kind::rfc822Name,
       std::string("a\0b\n\x7f\xff", 6), {}},
      {"dNSName", dns("www.example.cn"), Kind::dNSName, "www.example.cn", {}},
      {"empty dNSName", dns(""), Kind::dNSName, "", {}},
      {"x400Address", ctx(3, {seq({integer(1)})}), Kind::x400Address, "", seq({integer(1)})},
      {"directoryName", ctx(4, {n}), Kind::directoryName, "", n},
      {"ediPartyName", ctx(5, {ctx(1, {text(der::kUtf8String, "p")})}), Kind::ediPartyName, "",
       ctx(1, {text(der::kUtf8String, "p")})},
      {"URI", uri("http://ca.example/x?y#z"), Kind::uniformResourceIdentifier, "http://ca.example/x?y#z", {}},
      {"IPv4", ip("c0000201"), Kind::iPAddress, "", unhex("c0000201")},
      {"IPv6", ip("20010db8000000000000000000000001"), Kind::iPAddress, "", unhex("20010db8000000000000000000000001")},
      {"IPv4 with mask", ip("c0a80000ffff0000"), Kind::iPAddress, "", unhex("c0a80000ffff0000")},
      {"IP of 5 octets kept", ip("0102030405"), Kind::iPAddress, "", unhex("0102030405")},
      {"registeredID", prim(8, unhex("2a0304")), Kind::registeredID, "1.2.3.4", {}},
      // Not a choice as DER writes it.
      {"registeredID not an OID", prim(8, unhex("2a80")), Kind::unreadable, "", {}},
      {"registeredID empty", prim(8, {}), Kind::unreadable, "", {}},
      {"otherName without its [0]", ctx(0, {oid("1.2.3"), text(der::kUtf8String, "x")}), Kind::unreadable, "", {}},
      {"otherName with two values", ctx(0, {oid("1.2.3"), ctx(0, {integer(1), integer(2)})}), Kind::unreadable, "", {}},
      {"otherName with an empty [0]", ctx(0, {oid("1.2.3"), ctx(0, {})}), Kind::unreadable, "", {}},
      {"otherName with more after [0]", ctx(0, {oid("1.2.3"), ctx(0, {integer(1)}), integer(2)}), Kind::unreadable, "", {}},
      {"otherName without type-id", ctx(0, {ctx(0, {integer(1)})}), Kind::unreadable, "", {}},
      {"constructed dNSName", ctx(2, {}), Kind::unreadable, "", {}},
      {"primitive directoryName", prim(4, n), Kind::unreadable, "", {}},
      {"primitive otherName", prim(0, {}), Kind::unreadable, "", {}},
      {"[9]", prim(9, {1}), Kind::unreadable, "", {}},
      {"a universal tag", text(der::kIA5String, "a.example"), Kind::unreadable, "", {}},
  };
  for (const auto& c : cases) {
    const GeneralName g = one(c.element);
    EXPECT_EQ(g.kind, c.kind) << c.name;
    EXPECT_EQ(g.text, c.text) << c.name;
    // An unreadable name keeps its element.
    EXPECT_EQ(tohex(g.bytes), tohex(c.kind == Kind::unreadable ? c.element : c.bytes)) << c.name;
    EXPECT_EQ(g.valueText, c.valueText) << c.name;
  }
}

TEST(GeneralNames, DirectoryNamesDecodedOrKeptRaw) {
  const GeneralName good = one(dirName("Tavrik CA"));
  ASSERT_TRUE(good.directoryName.has_value());
  ASSERT_EQ(good.directoryName->size(), 1u);
  EXPECT_EQ((*good.directoryName)[0].type, "2.5.4.3");
  EXPECT_EQ((*good.directoryName)[0].value, "Tavrik CA");

  const Bytes visible = seq({set({seq({oid("2.5.4.3"), text(kVisibleString, "v")})})});
  const Bytes raw[] = {
      ctx(4, {visible}),                        // a string type decodeName refuses
      ctx(4, {name("a"), name("b")}),           // two Names
      ctx(4, {set({})}),                        // not a SEQUENCE
      ctx(4, {}),                               // nothing
      ctx(4, {Bytes{0x30, 0x05, 0x31}}),        // truncated
  };
  for (const auto& element : raw) {
    // The choice is known from its tag, so the kind stays directoryName even when the Name inside
    // cannot be decoded.
    const GeneralName g = one(element);
    EXPECT_EQ(g.kind, Kind::directoryName) << tohex(element);
    EXPECT_FALSE(g.directoryName.has_value()) << tohex(element);
    // Skips the tag and a one-byte length, which holds as long as the contents stay under 128
    // bytes.
    EXPECT_EQ(tohex(g.bytes), tohex(Bytes(element.begin() + 2, element.end()))) << tohex(element);
  }
}

TEST(GeneralNames, ListsInOrderAndTheirUnreadableRest) {
  const auto names = namesOf(cat({dns("a.example"), ip("7f000001"), dirName("x"), email("m@x")}));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].kind, Kind::dNSName);
  EXPECT_EQ(names[1].kind, Kind::iPAddress);
  EXPECT_EQ(names[2].kind, Kind::directoryName);
  EXPECT_EQ(names[3].kind, Kind::rfc822Name);
  EXPECT_EQ(names[3].text, "m@x");

  // Bytes that are not an element end the list as one unreadable name.
  const Bytes truncated = unhex("860561");
  // 86 05 announces a URI of five bytes and one follows, so no element can be read there; the name
  // before it survives.
  const auto cut = namesOf(cat({dns("a"), truncated}));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].text, "a");
  EXPECT_EQ(cut[1].kind, Kind::unreadable);
  EXPECT_EQ(cut[1].bytes, truncated);
  // Length byte 80 is BER's indefinite form, which DER does not allow, so the four bytes stay
  // together as one name although 00 00 would close it in BER.
  const auto indefinite = namesOf(unhex("a4800000"));
  ASSERT_EQ(indefinite.size(), 1u);
  EXPECT_EQ(indefinite[0].kind, Kind::unreadable);
  EXPECT_EQ(tohex(indefinite[0].bytes), "a4800000");
  EXPECT_TRUE(namesOf({}).empty());
}

// ---- the extensions ----

template <class T>
T detailOf(std::string_view id, const Bytes& value) {
  ExtensionDetail d = decodeDetail(id, value);
  EXPECT_TRUE(std::holds_alternative<T>(d)) << id << " " << tohex(value) << ": alternative " << d.index();
  // EXPECT does not stop the test, so a wrong alternative is reported above and replaced by an
  // empty T instead of letting std::get throw.
  return std::holds_alternative<T>(d) ? std::get<T>(d) : T{};
}

const std::string kBasicConstraints = "2.5.29.19", kSan = "2.5.29.17", kIan = "2.5.29.18", kSki = "2.5.29.14",
                  kKeyUsage = "2.5.29.15", kEku = "2.5.29.37", kPolicies = "2.5.29.32", kCrlDp = "2.5.29.31",
                  kAki = "2.5.29.35", kAia = "1.3.6.1.5.5.7.1.1", kSia = "1.3.6.1.5.5.7.1.11",
                  kNameConstraints = "2.5.29.30";

// monostate is the answer when the value's outermost element is not the expected one or cannot be
// read, as well as for an unknown id. 03020101 declares one unused bit and sets it; 3005 announces
// five bytes and has none.
TEST(ExtensionDetails, WithoutDetail) {
  const std::pair<std::string, Bytes> cases[] = {
      {"1.2.3.4", seq({})},                         // unknown
      {kBasicConstraints, integer(1)},             // not the element the grammar starts with
      {kKeyUsage, octets({0x80})},
      {kKeyUsage, unhex("03020101")},              // a bit string DER refuses
      {kSki, seq({})},
      {kIan, email("a@b")},
      {kSia, unhex("0500")},
      {kPolicies, {}},                              // nothing at all
      {kAki, unhex("3005")},                        // not an element
  };
  for (const auto& [id, value] : cases) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(decodeDetail(id, value))) << id << " " << tohex(value);
  }
}

TEST(ExtensionDetails, BasicConstraints) {
  // Values are reported as written, not judged: a path length without cA and one of -1 both come
  // through. DER writes TRUE as ff, so a BOOLEAN of 01 is a misfit; reading stops there, cA stays
  // false and the INTEGER behind it lands in unread too, though it is well formed.
  struct Case {
    Bytes value;
    bool cA;
    std::optional<int64_t> pathLen;
    Bytes unread;
  } cases[] = {
      {seq({}), false, std::nullopt, {}},
      {seq({boolean(true)}), true, std::nullopt, {}},
      {seq({boolean(false)}), false, std::nullopt, {}},
      {seq({boolean(true), integer(0)}), true, 0, {}},
      {seq({integer(7)}), false, 7, {}},
      {seq({integer(-1)}), false, -1, {}},
      {seq({boolean(true), integer(INT64_MAX)}), true, INT64_MAX, {}},
      {seq({boolean(true), integer(1), null()}), true, 1, null()},
      {seq({tlv(der::kBoolean, {0x01}), integer(1)}), false, std::nullopt, cat({tlv(der::kBoolean, {0x01}), integer(1)})},
      {cat({seq({boolean(true)}), unhex("0000")}), true, std::nullopt, {}},  // after the value: not examined
  };
  for (const auto& c : cases) {
    const auto bc = detailOf<BasicConstraints>(kBasicConstraints, c.value);
    EXPECT_EQ(bc.cA, c.cA) << tohex(c.value);
    EXPECT_EQ(bc.pathLenConstraint, c.pathLen) << tohex(c.value);
    EXPECT_EQ(tohex(bc.unread), tohex(c.unread)) << tohex(c.value);
  }
}

TEST(ExtensionDetails, KeyUsageBits) {
  // Bit 0 is the top bit of the first byte. 03020186 has one unused bit, so size is 8 - 1 = 7, and
  // 0x86 = 10000110 sets 0, 5 and 6. In 0303070080 the size is 16 - 7 = 9 and the bit set is the
  // first of the second byte, 8.
  struct Case {
    const char* hex;
    std::vector<size_t> set;
    size_t size;
  } cases[] = {
      {"03020186", {0, 5, 6}, 7},                  // digitalSignature, keyCertSign, cRLSign
      {"03020780", {0}, 1},
      {"0303070080", {8}, 9},                      // decipherOnly
      {"030100", {}, 0},
      {"030300ffff", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
  };
  for (const auto& c : cases) {
    const auto ku = detailOf<KeyUsage>(kKeyUsage, unhex(c.hex));
    EXPECT_EQ(ku.bits.size(), c.size) << c.hex;
    std::vector<size_t> set;
    // Runs past the largest size in the table, 16, so test() also has to answer false beyond the
    // end.
    for (size_t n = 0; n < 20; ++n) {
      if (ku.bits.test(n)) set.push_back(n);
    }
    EXPECT_EQ(set, c.set) << c.hex;
  }
}

// The renderers walk the bits set and count the rest without visiting every
// bit: each case against the plain test() of every position.
TEST(ExtensionDetails, BitsSetFoundAndCounted) {
  const char* cases[] = {"", "00", "80", "01", "0000000001", "ff00ff", "0102040810204080", "ffffffffffff"};
  for (const char* hex : cases) {
    for (uint8_t unused = 0; unused < 8; ++unused) {
      BitStringValue bits{unhex(hex), unused};
      // An empty bit string can have no unused bits, so seven of its eight rounds are skipped.
      if (bits.bytes.empty() && unused > 0) continue;
      if (!bits.bytes.empty()) bits.bytes.back() &= static_cast<uint8_t>(0xff << unused);  // DER's unused bits are zero
      // Starts at and just past the end are included: there nextSet has to return size() and
      // countSet 0.
      for (size_t from = 0; from <= bits.size() + 1; ++from) {
        size_t next = bits.size(), count = 0;
        // Walks down from the top, so the last hit stored in next is the lowest set bit not below
        // from. The comparison precedes the decrement, which lets n reach from itself and skips
        // the loop when from is at or past the end. For 80 with no unused bits, from 0 gives next
        // 0 and count 1, from 1 gives next 8 and count 0.
        for (size_t n = bits.size(); n-- > from;) {
          if (bits.test(n)) {
            next = n;
            ++count;
          }
        }
        EXPECT_EQ(bits.nextSet(from), next) << hex << " unused " << int(unused) << " from " << from;
        EXPECT_EQ(bits.countSet(from), count) << hex << " unused " << int(unused) << " from " << from;
      }
    }
  }
}

TEST(ExtensionDetails, ExtendedKeyUsageAndKeyIdentifiers) {
  // Purposes keep the order of the SEQUENCE and are held as dotted OIDs; names come from a
  // separate table, with an empty result for an OID it lacks.
  const auto eku = detailOf<ExtendedKeyUsage>(kEku, seq({oid("1.3.6.1.5.5.7.3.2"), oid("1.3.6.1.5.5.7.3.1"), oid("1.2.3")}));
  EXPECT_EQ(eku.purposes, (std::vector<std::string>{"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.1", "1.2.3"}));
  EXPECT_TRUE(eku.unread.empty());
  EXPECT_EQ(nameOf(kExtendedKeyUsageNames, eku.purposes[0]), "clientAuth");
  EXPECT_EQ(nameOf(kExtendedKeyUsageNames, eku.purposes[1]), "serverAuth");
  EXPECT_EQ(nameOf(kExtendedKeyUsageNames, "1.3.6.1.5.5.7.3.9"), "OCSPSigning");
  EXPECT_EQ(nameOf(kExtendedKeyUsageNames, eku.purposes[2]), "");
  // The INTEGER ends the reading: 1.2.4 behind it is a good OID but stays among the unread bytes,
  // so the two members together still cover the input.
  const auto partial = detailOf<ExtendedKeyUsage>(kEku, seq({oid("1.2.3"), integer(1), oid("1.2.4")}));
  EXPECT_EQ(partial.purposes, std::vector<std::string>{"1.2.3"});
  EXPECT_EQ(partial.unread, cat({integer(1), oid("1.2.4")}));

  EXPECT_EQ(tohex(detailOf<SubjectKeyIdentifier>(kSki, octets(unhex("0a0b0c"))).keyIdentifier), "0a0b0c");

  const Bytes issuer = dirName("Root");
  // The [1] is implicit over GeneralNames, so the names follow it directly with no SEQUENCE in
  // between.
  const auto full = detailOf<AuthorityKeyIdentifier>(
      kAki, seq({prim(0, unhex("0102")), tlv(der::contextConstructed(1), issuer), prim(2, unhex("00ff"))}));
  EXPECT_EQ(tohex(full.keyIdentifier.value_or(Bytes{})), "0102");
  ASSERT_TRUE(full.authorityCertIssuer.has_value());
  ASSERT_EQ(full.authorityCertIssuer->size(), 1u);
  EXPECT_EQ((*full.authorityCertIssuer)[0].kind, Kind::directoryName);
  EXPECT_EQ((*full.authorityCertIssuer)[0].bytes, name("Root"));
  EXPECT_EQ(tohex(full.authorityCertSerialNumber.value_or(Bytes{})), "00ff");  // as written, even unminimal
  EXPECT_TRUE(full.unread.empty());

  const auto keyOnly = detailOf<AuthorityKeyIdentifier>(kAki, seq({prim(0, unhex("aa"))}));
  EXPECT_EQ(tohex(keyOnly.keyIdentifier.value_or(Bytes{})), "aa");
  EXPECT_FALSE(keyOnly.authorityCertIssuer || keyOnly.authorityCertSerialNumber);

  // An issuer that is not well formed is kept: inside its [1] as an
  // unreadable name, or, when the [1] itself is cut short, as unread bytes.
  const auto badNames = detailOf<AuthorityKeyIdentifier>(kAki, seq({prim(0, {1}), tlv(der::contextConstructed(1), unhex("a405")), prim(2, {1})}));
  // a405 announces five bytes that are not there. Its [1] has a sound length, so the fault stays
  // inside the issuer list and the serial number after it is still read.
  ASSERT_TRUE(badNames.authorityCertIssuer.has_value());
  ASSERT_EQ(badNames.authorityCertIssuer->size(), 1u);
  EXPECT_EQ((*badNames.authorityCertIssuer)[0].kind, Kind::unreadable);
  EXPECT_EQ(tohex((*badNames.authorityCertIssuer)[0].bytes), "a405");
  EXPECT_EQ(tohex(badNames.authorityCertSerialNumber.value_or(Bytes{})), "01");
  // The outer length 7 is right: three bytes of key identifier and four of issuer. The [1] claims
  // ten bytes with two left, so it goes to unread, and the key identifier read before it is kept.
  const auto cut = detailOf<AuthorityKeyIdentifier>(kAki, cat({unhex("3007"), prim(0, {1}), unhex("a10a0102")}));
  EXPECT_EQ(tohex(cut.keyIdentifier.value_or(Bytes{})), "01");
  EXPECT_FALSE(cut.authorityCertIssuer.has_value());
  EXPECT_EQ(tohex(cut.unread), "a10a0102");
  // Fields are read in their order; one out of it ends the reading.
  const auto outOfOrder = detailOf<AuthorityKeyIdentifier>(kAki, seq({prim(2, {1}), prim(0, {2})}));
  EXPECT_FALSE(outOfOrder.keyIdentifier.has_value());
  EXPECT_EQ(tohex(outOfOrder.authorityCertSerialNumber.value_or(Bytes{})), "01");
  EXPECT_EQ(outOfOrder.unread, prim(0, {2}));
}

TEST(ExtensionDetails, AlternativeNames) {
  // Subject and issuer alternative names share one result type and grammar, so both ids must give
  // the same.
  for (const std::string& id : {kSan, kIan}) {
    const auto alt = detailOf<AlternativeNames>(id, seq({email("ca@example.cn"), uri("https://example.cn/"), ip("c0000201")}));
    ASSERT_EQ(alt.names.size(), 3u) << id;
    EXPECT_EQ(alt.names[0].kind, Kind::rfc822Name);
    EXPECT_EQ(alt.names[1].text, "https://example.cn/");
    EXPECT_EQ(tohex(alt.names[2].bytes), "c0000201");
  }
  // An empty list is a detail with no names, not monostate.
  EXPECT_TRUE(detailOf<AlternativeNames>(kIan, seq({})).names.empty());
}

TEST(ExtensionDetails, CrlDistributionPoints) {
  // An RDN is a SET; under the implicit [1] its tag is replaced, so the attribute SEQUENCE comes
  // right after.
  const Bytes rdn = tlv(der::contextConstructed(1), seq({oid("2.5.4.3"), text(der::kUtf8String, "crl1")}));
  const Bytes reasons = tlv(der::contextPrimitive(1), unhex("0560"));  // keyCompromise, cACompromise
  const auto dp = detailOf<CrlDistributionPoints>(
      kCrlDp, seq({
                  seq({ctx(0, {ctx(0, {uri("http://crl.example/a.crl"), dirName("CRL")})})}),
                  seq({ctx(0, {rdn}), reasons, ctx(2, {dirName("Other CA")})}),
                  seq({ctx(2, {uri("ldap://x")})}),
                  integer(1),
                  seq({ctx(0, {ctx(0, {dns("a")}), ctx(1, {})})}),
                  seq({ctx(0, {ctx(0, {dns("a")})}), integer(5)}),
              }));
  // Six entries in, six points out: an entry that does not read is kept in its place, so positions
  // match the input.
  ASSERT_EQ(dp.points.size(), 6u);
  const auto& first = dp.points[0];
  ASSERT_TRUE(first.fullName.has_value());
  ASSERT_EQ(first.fullName->size(), 2u);
  EXPECT_EQ((*first.fullName)[0].text, "http://crl.example/a.crl");
  EXPECT_EQ((*first.fullName)[1].kind, Kind::directoryName);
  EXPECT_FALSE(first.nameRelativeToCRLIssuer || first.reasons || first.cRLIssuer);
  EXPECT_TRUE(first.unread.empty());

  const auto& second = dp.points[1];
  EXPECT_FALSE(second.fullName.has_value());
  EXPECT_EQ(second.nameRelativeToCRLIssuer, rdn);
  ASSERT_TRUE(second.reasons.has_value());
  EXPECT_FALSE(second.reasons->test(0));
  EXPECT_TRUE(second.reasons->test(1));
  EXPECT_TRUE(second.reasons->test(2));
  ASSERT_TRUE(second.cRLIssuer.has_value());
  EXPECT_EQ((*second.cRLIssuer)[0].bytes, name("Other CA"));

  EXPECT_FALSE(dp.points[2].fullName.has_value());
  ASSERT_TRUE(dp.points[2].cRLIssuer.has_value());
  EXPECT_EQ((*dp.points[2].cRLIssuer)[0].text, "ldap://x");

  EXPECT_EQ(dp.points[3].unread, integer(1));  // not a SEQUENCE: kept whole
  // A name that is neither choice alone, and an element after the fields.
  EXPECT_FALSE(dp.points[4].fullName.has_value());
  EXPECT_EQ(dp.points[4].unread, ctx(0, {ctx(0, {dns("a")}), ctx(1, {})}));
  ASSERT_TRUE(dp.points[5].fullName.has_value());
  EXPECT_EQ(dp.points[5].unread, integer(5));
}

TEST(ExtensionDetails, InformationAccess) {
  for (const std::string& id : {kAia, kSia}) {
    // Entries go from complete to broken: two whole ones, one without a location, one without a
    // method, and three bytes whose SEQUENCE announces nine. A missing part leaves its own member
    // empty and does not affect the neighbours.
    const auto ia = detailOf<InformationAccess>(
        id, seq({seq({oid("1.3.6.1.5.5.7.48.1"), uri("http://ocsp.example")}),
                 seq({oid("1.3.6.1.5.5.7.48.2"), dirName("Issuer")}), seq({oid("1.3.6.1.5.5.7.48.5")}),
                 seq({uri("http://no.method")}), Bytes{0x30, 0x09, 0x06}}));
    ASSERT_EQ(ia.descriptions.size(), 5u) << id;
    EXPECT_EQ(ia.descriptions[0].accessMethod, "1.3.6.1.5.5.7.48.1");
    EXPECT_EQ(nameOf(kAccessMethodAndQualifierNames, ia.descriptions[0].accessMethod), "ocsp");
    ASSERT_TRUE(ia.descriptions[0].accessLocation.has_value());
    EXPECT_EQ(ia.descriptions[0].accessLocation->text, "http://ocsp.example");
    EXPECT_EQ(ia.descriptions[1].accessLocation->kind, Kind::directoryName);
    EXPECT_EQ(ia.descriptions[2].accessMethod, "1.3.6.1.5.5.7.48.5");
    EXPECT_FALSE(ia.descriptions[2].accessLocation.has_value());
    EXPECT_EQ(ia.descriptions[3].accessMethod, "");
    // The SEQUENCE itself was readable, so its contents alone are unread; the next entry keeps its
    // header because that is where it broke.
    EXPECT_EQ(ia.descriptions[3].unread, uri("http://no.method"));
    EXPECT_EQ(tohex(ia.descriptions[4].unread), "300906");  // the list's bytes that are not an element
  }
}

Bytes qualifier(std::string_view id, const Bytes& q) { return seq({oid(id), q}); }

TEST(ExtensionDetails, CertificatePolicies) {
  const std::string cps = "1.3.6.1.5.5.7.2.1", unotice = "1.3.6.1.5.5.7.2.2";
  const Bytes unknownQualifier = seq({integer(3)});
  const Bytes brokenNotice = seq({integer(3)});
  // The first policy holds nine qualifiers, from well formed to broken; the others are one without
  // qualifiers, one with an INTEGER in their place and one without an identifier. The CPS length
  // 22 is 20 characters, a NUL and an x; without it the string would end at the NUL.
  const auto cp = detailOf<CertificatePolicies>(
      kPolicies,
      seq({
          seq({oid("2.23.140.1.2.2"),
               seq({qualifier(cps, text(der::kIA5String, std::string_view("https://cps.example/\0x", 22))),
                    qualifier(unotice, seq({seq({text(der::kUtf8String, "Org"), seq({integer(1), integer(300)})}),
                                            text(kVisibleString, "Explicit text")})),
                    qualifier(unotice, seq({tlv(der::kBmpString, unhex("6d4b8bd5"))})),
                    qualifier(unotice, seq({seq({text(der::kIA5String, "Org2"), seq({})})})),
                    qualifier("1.2.3.4", unknownQualifier), qualifier(unotice, brokenNotice),
                    qualifier(cps, text(der::kUtf8String, "utf8")), seq({oid("1.2.5")}), integer(9)})}),
          seq({oid("2.5.29.32.0")}),
          seq({oid("1.2.9"), integer(1)}),
          seq({integer(1)}),
      }));
  ASSERT_EQ(cp.policies.size(), 4u);
  const auto& p = cp.policies[0];
  EXPECT_EQ(p.policyIdentifier, "2.23.140.1.2.2");
  // Broken qualifiers stay with their own entries and do not spill into the policy's unread bytes.
  EXPECT_TRUE(p.unread.empty());
  ASSERT_EQ(p.qualifiers.size(), 9u);
  EXPECT_EQ(p.qualifiers[0].id, cps);
  EXPECT_EQ(p.qualifiers[0].cpsUri, std::string("https://cps.example/\0x", 22));
  EXPECT_FALSE(p.qualifiers[0].userNotice.has_value());

  ASSERT_TRUE(p.qualifiers[1].userNotice.has_value());
  const UserNotice& notice = *p.qualifiers[1].userNotice;
  ASSERT_TRUE(notice.noticeRef.has_value());
  EXPECT_EQ(notice.noticeRef->organization.tag, der::kUtf8String);
  EXPECT_EQ(notice.noticeRef->organization.text, "Org");
  ASSERT_EQ(notice.noticeRef->noticeNumbers.size(), 2u);
  // Numbers are kept as INTEGER content bytes rather than converted: 300 is 256 + 44, so 01 2c.
  EXPECT_EQ(tohex(notice.noticeRef->noticeNumbers[0]), "01");
  EXPECT_EQ(tohex(notice.noticeRef->noticeNumbers[1]), "012c");
  ASSERT_TRUE(notice.explicitText.has_value());
  EXPECT_EQ(notice.explicitText->tag, kVisibleString);
  EXPECT_EQ(notice.explicitText->text, "Explicit text");

  ASSERT_TRUE(p.qualifiers[2].userNotice.has_value());
  EXPECT_FALSE(p.qualifiers[2].userNotice->noticeRef.has_value());
  EXPECT_EQ(p.qualifiers[2].userNotice->explicitText->text, "测试");
  ASSERT_TRUE(p.qualifiers[3].userNotice.has_value());
  // An empty list of numbers is accepted; it is a missing list that spoils a notice, as the next
  // test shows.
  EXPECT_TRUE(p.qualifiers[3].userNotice->noticeRef->noticeNumbers.empty());
  EXPECT_FALSE(p.qualifiers[3].userNotice->explicitText.has_value());

  // Kept raw: an unknown qualifier, a notice that does not read, a CPS that is
  // not an IA5String, a qualifier without its value, an element that is not a
  // qualifier.
  EXPECT_EQ(p.qualifiers[4].id, "1.2.3.4");
  EXPECT_EQ(p.qualifiers[4].qualifier, unknownQualifier);
  EXPECT_FALSE(p.qualifiers[5].userNotice.has_value());
  EXPECT_EQ(p.qualifiers[5].qualifier, brokenNotice);
  EXPECT_FALSE(p.qualifiers[6].cpsUri.has_value());
  EXPECT_EQ(p.qualifiers[6].qualifier, text(der::kUtf8String, "utf8"));
  EXPECT_EQ(p.qualifiers[7].id, "1.2.5");
  EXPECT_TRUE(p.qualifiers[7].qualifier.empty());
  EXPECT_EQ(p.qualifiers[8].id, "");
  EXPECT_EQ(p.qualifiers[8].unread, integer(9));

  EXPECT_EQ(cp.policies[1].policyIdentifier, "2.5.29.32.0");
  EXPECT_TRUE(cp.policies[1].qualifiers.empty());
  EXPECT_EQ(cp.policies[2].unread, integer(1));
  EXPECT_EQ(cp.policies[3].policyIdentifier, "");
  EXPECT_EQ(cp.policies[3].unread, integer(1));
}

TEST(ExtensionDetails, UserNoticesReadWholeOrNotAtAll) {
  const std::string unotice = "1.3.6.1.5.5.7.2.2";
  // A notice is accepted whole or kept raw, unlike BasicConstraints, where the fields before a
  // fault are kept. Several rows fail on something behind good text, so a partly filled notice
  // would show.
  const Bytes broken[] = {
      seq({text(der::kT61String, "t61")}),                                              // not a DisplayText
      seq({tlv(der::kBmpString, unhex("00"))}),                                         // odd BMPString
      seq({seq({text(der::kUtf8String, "Org")})}),                                      // no numbers
      seq({seq({text(der::kUtf8String, "Org"), seq({tlv(der::kInteger, {0x00, 0x01})})})}),  // unminimal number
      seq({seq({integer(1), seq({integer(1)})})}),                                      // organization not a text
      seq({text(der::kUtf8String, "a"), text(der::kUtf8String, "b")}),                   // two texts
      seq({seq({text(der::kUtf8String, "Org"), seq({integer(1)}), null()})}),           // more in the reference
      text(der::kUtf8String, "not a sequence"),
  };
  for (const auto& q : broken) {
    const auto cp = detailOf<CertificatePolicies>(kPolicies, seq({seq({oid("1.2.3"), seq({qualifier(unotice, q)})})}));
    ASSERT_EQ(cp.policies.size(), 1u);
    ASSERT_EQ(cp.policies[0].qualifiers.size(), 1u);
    EXPECT_FALSE(cp.policies[0].qualifiers[0].userNotice.has_value()) << tohex(q);
    EXPECT_EQ(cp.policies[0].qualifiers[0].qualifier, q);
  }
}

TEST(ExtensionDetails, NameConstraints) {
  // Bounds are [0] and [1] inside a subtree, the same tag numbers that mark the permitted and
  // excluded lists outside it. The eight bytes of the second base are four of address and four of
  // mask.
  const auto nc = detailOf<NameConstraints>(
      kNameConstraints,
      seq({ctx(0, {seq({dns(".example.cn")}), seq({ip("c0a80000ffff0000"), prim(0, {0}), prim(1, {2})}),
                   seq({dirName("Tavrik")})}),
           ctx(1, {seq({email("bad.example")}), integer(1), seq({uri("x"), null()})})}));
  ASSERT_EQ(nc.permittedSubtrees.size(), 3u);
  EXPECT_EQ(nc.permittedSubtrees[0].base.text, ".example.cn");
  EXPECT_FALSE(nc.permittedSubtrees[0].minimum || nc.permittedSubtrees[0].maximum);
  const auto& range = nc.permittedSubtrees[1];
  EXPECT_EQ(range.base.kind, Kind::iPAddress);
  EXPECT_EQ(tohex(range.base.bytes), "c0a80000ffff0000");
  // A minimum of 0 is written out here and reported, where the first subtree has none; the two
  // stay distinguishable.
  EXPECT_EQ(range.minimum, 0);
  EXPECT_EQ(range.maximum, 2);
  EXPECT_EQ(nc.permittedSubtrees[2].base.directoryName.value_or(DistinguishedName{}).at(0).value, "Tavrik");
  ASSERT_EQ(nc.excludedSubtrees.size(), 3u);
  EXPECT_EQ(nc.excludedSubtrees[0].base.kind, Kind::rfc822Name);
  // An entry that is not a SEQUENCE is kept whole, and its base stays at the unreadable kind.
  EXPECT_EQ(nc.excludedSubtrees[1].unread, integer(1));
  EXPECT_EQ(nc.excludedSubtrees[1].base.kind, Kind::unreadable);
  EXPECT_EQ(nc.excludedSubtrees[2].unread, null());
  EXPECT_TRUE(nc.unread.empty());

  // Either list may be missing: with no [0] the [1] is still found, and the INTEGER goes to the
  // unread bytes of the whole extension.
  const auto excludedOnly = detailOf<NameConstraints>(kNameConstraints, seq({ctx(1, {seq({dns("a")})}), integer(3)}));
  EXPECT_TRUE(excludedOnly.permittedSubtrees.empty());
  EXPECT_EQ(excludedOnly.excludedSubtrees.size(), 1u);
  EXPECT_EQ(excludedOnly.unread, integer(3));
}

TEST(ExtensionDetails, EntriesWithinTheBudget) {
  // A list longer than the budget keeps the rest as bytes; the budget is
  // shared by every list read with it.
  Bytes names;
  for (size_t i = 0; i < 5; ++i) {
    const Bytes n = dns("n" + std::to_string(i));
    names.insert(names.end(), n.begin(), n.end());
  }
  DetailBudget budget{3};
  const auto san = readGeneralNames(names, budget);
  // Three names read, at one unit each, plus one entry that gathers the remaining two as bytes: 3
  // + 1 = 4.
  ASSERT_EQ(san.size(), 4u);
  EXPECT_EQ(san[2].text, "n2");
  EXPECT_EQ(san[3].kind, Kind::unreadable);
  EXPECT_EQ(san[3].bytes, cat({dns("n3"), dns("n4")}));
  EXPECT_EQ(san[3].entries, 2u);  // the two names past the budget, for the count a report shows
  EXPECT_EQ(san[2].entries, 1u);
  EXPECT_EQ(budget.left, 0u);
  // With nothing left even a good name comes back as bytes, in one entry and not as an empty list.
  const auto none = readGeneralNames(dns("x"), budget);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].kind, Kind::unreadable);

  DetailBudget two{2};
  const Bytes points = seq({seq({ctx(0, {ctx(0, {uri("http://a"), uri("http://b")})})}), seq({})});
  const auto dp = std::get<CrlDistributionPoints>(decodeExtensionDetail(kCrlDp, points, two));
  ASSERT_EQ(dp.points.size(), 2u);  // the first point spent one, its first name the other
  ASSERT_EQ(dp.points[0].fullName->size(), 2u);
  EXPECT_EQ((*dp.points[0].fullName)[0].text, "http://a");
  EXPECT_EQ((*dp.points[0].fullName)[1].bytes, uri("http://b"));
  // The second point is a good SEQUENCE, but the budget went to what was nested in the first.
  EXPECT_EQ(dp.points[1].unread, seq({}));
  EXPECT_EQ(dp.points[1].entries, 1u);

  DetailBudget eku{1};
  const auto purposes = std::get<ExtendedKeyUsage>(decodeExtensionDetail(kEku, seq({oid("1.2.3"), oid("1.2.4")}), eku));
  EXPECT_EQ(purposes.purposes, std::vector<std::string>{"1.2.3"});
  EXPECT_EQ(purposes.unread, oid("1.2.4"));

  const Bytes notice = seq({seq({oid("1.2.3"), seq({seq({oid("1.3.6.1.5.5.7.2.2"), seq({seq({text(der::kUtf8String, "O"), seq({integer(1), integer(2)})})})})})})});
  DetailBudget short3{3};  // the policy, its qualifier, one number
  const auto cp = std::get<CertificatePolicies>(decodeExtensionDetail(kPolicies, notice, short3));
  // The second number finds nothing left, and as a notice is not kept in part, the whole of it is
  // missing.
  EXPECT_FALSE(cp.policies.at(0).qualifiers.at(0).userNotice.has_value());
  DetailBudget enough{4};
  // Policy, qualifier and two numbers: 1 + 1 + 2 = 4, the exact price; the notice itself and its
  // organization text cost nothing.
  const auto whole = std::get<CertificatePolicies>(decodeExtensionDetail(kPolicies, notice, enough));
  EXPECT_TRUE(whole.policies.at(0).qualifiers.at(0).userNotice.has_value());
}

}  // namespace
