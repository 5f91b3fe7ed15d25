/*
 * Exercises decodeExtensions from hand-built DER, checking both the facts it collects (isCA,
 * dnsNames, ipAddresses) and the exact text of its error messages. Small builders make GeneralName
 * encodings, the tests wrap these in extension values, and decode turns a list of entries into the
 * decoder's input. Tables of single extensions mostly go through runCases, which compares success
 * or message, while tests that look at facts call decode themselves. Malformed encodings are
 * written as raw hex. The tests share only constants, so they can run in any order.
 */
#include "x509/extensions.h"

#include <gtest/gtest.h>

#include "der/reader.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

using namespace build;

// GeneralName choices.
Bytes email(std::string_view s) { return tlv(der::contextPrimitive(1), str(s)); }
// The text is placed in the encoding unchecked, so tests can pass bytes above 0x7f, empty strings
// or bad domain syntax and leave the judgement to the decoder.
Bytes dns(std::string_view s) { return tlv(der::contextPrimitive(2), str(s)); }
Bytes uri(std::string_view s) { return tlv(der::contextPrimitive(6), str(s)); }
// Takes hex rather than address text so that a wrong length can be built: "0102030405" gives 5
// octets and "" gives none. Name constraint tests also use it for an address followed by its mask.
Bytes ip(std::string_view hex) { return tlv(der::contextPrimitive(7), unhex(hex)); }
// A directory name holding an empty sequence. It serves as a well-formed GeneralName of a kind
// that adds nothing to dnsNames or ipAddresses.
Bytes dirName() { return ctx(4, {seq({})}); }

// Extension identifiers in dotted text, the form in which the decoder matches them. Writing one
// wrongly would turn its rows into unknown extensions, which are skipped, so rows expecting an
// error would report "(decoded)" while rows expecting success would still pass.
const std::string kBasicConstraints = "2.5.29.19", kSan = "2.5.29.17", kSki = "2.5.29.14", kKeyUsage = "2.5.29.15",
                  kEku = "2.5.29.37", kPolicies = "2.5.29.32", kCrlDp = "2.5.29.31", kAki = "2.5.29.35",
                  kAia = "1.3.6.1.5.5.7.1.1", kNameConstraints = "2.5.29.30";

// One extension as the tests write it. The value is the full DER of the extension's content,
// including its outer tag and length, and may be empty or malformed on purpose.
struct Entry {
  std::string id;
  bool critical;
  Bytes value;
};

// Runs the decoder over the entries in the order given. The reading defaults to strict, so a test
// that wants the lenient treatment of names has to ask for it.
Result<ExtensionFacts> decode(const std::vector<Entry>& entries, NameReading reading = NameReading::strict) {
  std::vector<Extension> exts;
  // Order is kept because the decoder reports the first fault it meets, which EntriesInOrder
  // depends on.
  for (const auto& e : entries) exts.push_back(Extension{e.id, e.critical, e.value});
  return decodeExtensions(exts, reading);
}

// A table row: one extension decoded alone, with the whole message expected if it must be refused.
struct Case {
  const char* name;
  Entry entry;
  const char* error;  // nullptr: decodes
};

// Decodes every row by itself under the strict reading, so a fault in one row cannot hide another.
// The EXPECT macros let the loop go on after a failure, and the row name tells which one failed.
void runCases(std::span<const Case> cases) {
  for (const auto& c : cases) {
    auto r = decode({c.entry});
    if (!c.error) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a result that decoded.
      EXPECT_TRUE(r) << c.name << ": " << r.error().message;
    } else {
      // A result that decoded has no error to read, so "(decoded)" takes its place. It equals no
      // expected message, and input accepted by mistake therefore shows up as a plain text
      // mismatch.
      EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, c.error) << c.name;
    }
  }
}

// The raw hex rows each break one DER rule. 3003 010101 holds a BOOLEAN of 01, where DER allows
// only 00 or ff. 0209 00 80... is a nine-octet INTEGER whose leading zero keeps it positive,
// giving 2^63, one more than the accepted INT64_MAX. 0202 0005 carries a needless leading zero,
// since 5 fits in one octet. 3003 0101 announces three octets but has two.
TEST(DecodeExtensions, BasicConstraints) {
  const Case cases[] = {
      {"empty sequence", {kBasicConstraints, true, seq({})}, nullptr},
      {"cA and path length", {kBasicConstraints, true, seq({boolean(true), integer(0)})}, nullptr},
      {"path length only", {kBasicConstraints, false, seq({integer(3)})}, nullptr},
      {"largest path length", {kBasicConstraints, false, seq({integer(INT64_MAX)})}, nullptr},
      {"empty value", {kBasicConstraints, false, {}}, "x509: invalid basic constraints"},
      {"not a sequence", {kBasicConstraints, false, tlv(der::kOctetString, {})}, "x509: invalid basic constraints"},
      {"bad boolean", {kBasicConstraints, false, unhex("3003 010101")}, "x509: invalid basic constraints"},
      {"path length of 2^63", {kBasicConstraints, false, unhex("300b 0209 008000000000000000")},
       "x509: invalid basic constraints"},
      {"non-minimal path length", {kBasicConstraints, false, unhex("3004 02020005")}, "x509: invalid basic constraints"},
      {"truncated", {kBasicConstraints, false, unhex("3003 0101")}, "x509: invalid basic constraints"},
  };
  runCases(cases);
  // The rows above show only that a value decodes; these check the flag it yields. An absent cA
  // means false, an explicitly encoded false is accepted too, and a path length alone does not
  // make a CA.
  struct Flag {
    Bytes value;
    bool isCA;
  } flags[] = {{seq({}), false}, {seq({boolean(false)}), false}, {seq({boolean(true)}), true},
               {seq({boolean(true), integer(1)}), true}, {seq({integer(1)}), false}};
  for (const auto& f : flags) {
    auto r = decode({{kBasicConstraints, true, f.value}});
    // ASSERT rather than EXPECT, because the next line reads through the result and must not run
    // if decoding failed.
    ASSERT_TRUE(r) << tohex(f.value);
    EXPECT_EQ(r->isCA, f.isCA) << tohex(f.value);
  }
}

TEST(DecodeExtensions, SubjectAltNameMessages) {
  const Case cases[] = {
      {"not a sequence", {kSan, false, email("a@b")}, "x509: invalid subject alternative names"},
      {"unreadable entry", {kSan, false, unhex("3003 820561")}, "x509: invalid subject alternative name"},
      {"rfc822Name with DEL", {kSan, false, seq({email("a\x7f@b")})}, "x509: SAN rfc822Name is malformed"},
      {"rfc822Name not ASCII", {kSan, false, seq({email("\xc3\xa9@b")})}, "x509: SAN rfc822Name is malformed"},
      {"dNSName not ASCII", {kSan, false, seq({dns("a\x80")})}, "x509: SAN dNSName is malformed"},
      {"dNSName syntax unchecked", {kSan, false, seq({dns("..*..")})}, nullptr},
      {"URI not ASCII", {kSan, false, seq({uri("http://\xff/")})}, "x509: SAN uniformResourceIdentifier is malformed"},
      {"URI refused by the URI reader", {kSan, false, seq({uri("http://a b/")})},
       R"(x509: cannot parse URI "http://a b/": invalid character " " in host "a b")"},
      {"URI with a control character", {kSan, false, seq({uri("http://a/\n")})},
       R"(x509: cannot parse URI "http://a/\n": invalid character "\n" in path "/\n")"},
      {"URI host with an empty label", {kSan, false, seq({uri("https://a..b/x")})},
       R"(x509: cannot parse URI "https://a..b/x": invalid domain)"},
      {"URI host with a trailing dot", {kSan, false, seq({uri("https://example.com./")})},
       R"(x509: cannot parse URI "https://example.com./": invalid domain)"},
      {"URI with an IPv6 host and port", {kSan, false, seq({uri("https://[2001:db8::1]:8443/p?q#f")})}, nullptr},
      {"URI without authority", {kSan, false, seq({uri("urn:isbn:0451450523")})}, nullptr},
      {"URI with an empty host", {kSan, false, seq({uri("file:///tmp/x")})}, nullptr},
      {"relative URI", {kSan, false, seq({uri("../x")})}, nullptr},
      {"IP address of 5 octets", {kSan, false, seq({ip("0102030405")})}, "x509: cannot parse IP address of length 5"},
      {"empty IP address", {kSan, false, seq({ip("")})}, "x509: cannot parse IP address of length 0"},
      {"other choices are ignored", {kSan, false, seq({dirName(), ctx(0, {oid("1.2.3"), ctx(0, {})}), ctx(2, {})})},
       nullptr},
      {"empty sequence", {kSan, false, seq({})}, nullptr},
  };
  // The row of ignored choices includes ctx(2, {}), which shares its number with dNSName yet is
  // passed over like the other unused kinds.
  runCases(cases);
}

// Names of mixed kinds are interleaved here to show that dnsNames and ipAddresses each keep the
// order of the certificate, that "b.example" is not sorted behind "a.example", and that email and
// directory names go into neither list.
TEST(DecodeExtensions, SubjectAltNameFacts) {
  auto r = decode({{kSan, false,
                    seq({dns("b.example"), email("x@y.example"), ip("c0000201"), dirName(), dns("a.example"),
                         ip("00000000000000000000ffffc0000201")})}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->dnsNames, (std::vector<std::string>{"b.example", "a.example"}));
  // The size must be settled before the elements are indexed below, so a wrong count ends the
  // test.
  ASSERT_EQ(r->ipAddresses.size(), 2u);
  EXPECT_EQ(tohex(r->ipAddresses[0]), "c0000201");
  EXPECT_EQ(tohex(r->ipAddresses[1]), "00000000000000000000ffffc0000201");  // IPv4-mapped stays 16 bytes
  EXPECT_FALSE(r->isCA);

  // A SAN made up only of kinds without a fact of their own still decodes; it simply leaves both
  // lists empty.
  auto onlyOthers = decode({{kSan, false, seq({email("x@y.example"), dirName()})}});
  ASSERT_TRUE(onlyOthers);
  EXPECT_TRUE(onlyOthers->dnsNames.empty());
  EXPECT_TRUE(onlyOthers->ipAddresses.empty());
}

// The reports' reading keeps a SAN name that is not IA5 (a UTF-8 domain name
// as some writers put it) out of dnsNames instead of refusing the
// certificate; everything else it judges as the strict reading does.
TEST(DecodeExtensions, LenientNamesKeptOutOfTheFacts) {
  // Two names are not ASCII, the DNS name first and the email second. The strict reading stops at
  // the first, hence the dNSName message; the lenient reading must get past both to reach
  // "a.example".
  const Entry utf8Names{kSan, false, seq({dns("\xe7\xad\xbe.example"), email("\xc3\xa9@b"), dns("a.example")})};
  auto strict = decode({utf8Names});
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message, "x509: SAN dNSName is malformed");
  auto lenient = decode({utf8Names}, NameReading::lenient);
  ASSERT_TRUE(lenient) << lenient.error().message;
  EXPECT_EQ(lenient->dnsNames, std::vector<std::string>{"a.example"});
  // Faults that the lenient reading does not forgive: a URI that is not ASCII, an address of the
  // wrong length, and a constraint that is not ASCII. The last matters because leaving out a
  // constraint would widen what the certificate permits, unlike leaving out a name.
  const struct {
    const char* name;
    Entry entry;
    const char* error;
  } stillRefused[] = {
      {"URI not ASCII", {kSan, false, seq({uri("http://\xff/")})}, "x509: SAN uniformResourceIdentifier is malformed"},
      {"IP address of 5 octets", {kSan, false, seq({ip("0102030405")})}, "x509: cannot parse IP address of length 5"},
      {"dNSName constraint not ASCII", {kNameConstraints, false, seq({ctx(0, {seq({dns("\xe7.example")})})})},
       "x509: invalid constraint value: x509: \"\\xe7.example\" cannot be encoded as an IA5String"},
  };
  for (const auto& c : stillRefused) {
    auto r = decode({c.entry}, NameReading::lenient);
    EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, c.error) << c.name;
  }
}

// A BIT STRING starts with its count of unused bits, which must be 0 to 7 and must cover zero
// bits. In 03 02 01 86 one bit is unused and 0x86 ends in 0, so it passes; 03 02 01 01 has that
// bit set, and 03 02 08 80 claims eight. For CRL points, the truncated URI 86 05 61 is an error
// when it comes first but goes unnoticed after a directory name (a4 00), because reading of the
// names stops at the first entry that is not a URI.
TEST(DecodeExtensions, OtherKnownExtensions) {
  // A readable location used in both a good and a bad row, so that in the bad one the missing OID
  // is the fault.
  const Bytes uriLocation = uri("http://ca.example/ca.crt");
  const Case cases[] = {
      {"subject key id", {kSki, false, tlv(der::kOctetString, unhex("0102"))}, nullptr},
      {"subject key id critical", {kSki, true, tlv(der::kOctetString, unhex("0102"))},
       "x509: subject key identifier incorrectly marked critical"},
      {"subject key id not an octet string", {kSki, false, seq({})}, "x509: invalid subject key identifier"},

      {"key usage", {kKeyUsage, true, unhex("03020186")}, nullptr},
      {"key usage empty bit string", {kKeyUsage, true, unhex("030100")}, nullptr},
      {"key usage unused bits set", {kKeyUsage, true, unhex("03020101")}, "x509: invalid key usage"},
      {"key usage too many unused bits", {kKeyUsage, true, unhex("03020880")}, "x509: invalid key usage"},
      {"key usage not a bit string", {kKeyUsage, true, unhex("040100")}, "x509: invalid key usage"},

      {"extended key usage", {kEku, false, seq({oid("1.3.6.1.5.5.7.3.1"), oid("1.3.6.1.5.5.7.3.2")})}, nullptr},
      {"extended key usage empty", {kEku, false, seq({})}, nullptr},
      {"extended key usage with an integer", {kEku, false, seq({oid("1.2.3"), integer(1)})},
       "x509: invalid extended key usages"},
      {"extended key usage bad OID", {kEku, false, unhex("3003 060180")}, "x509: invalid extended key usages"},
      {"extended key usage not a sequence", {kEku, false, oid("1.2.3")}, "x509: invalid extended key usages"},

      {"policies", {kPolicies, false, seq({seq({oid("2.5.29.32.0"), seq({seq({oid("1.3.6.1.5.5.7.2.1")})})})})},
       nullptr},
      {"policy without OID", {kPolicies, false, seq({seq({})})}, "x509: invalid certificate policies"},
      {"policy not a sequence", {kPolicies, false, seq({oid("2.5.29.32.0")})}, "x509: invalid certificate policies"},
      {"policies not a sequence", {kPolicies, false, unhex("0500")}, "x509: invalid certificate policies"},

      {"CRL distribution point", {kCrlDp, false, seq({seq({ctx(0, {ctx(0, {uri("http://crl.example/a.crl")})})})})},
       nullptr},
      {"CRL point without name", {kCrlDp, false, seq({seq({}), seq({ctx(2, {dirName()})})})}, nullptr},
      {"CRL point name after a non-URI entry unread", {kCrlDp, false, seq({seq({ctx(0, {ctx(0, {unhex("a400 860561")})})})})},
       nullptr},
      {"CRL points not a sequence", {kCrlDp, false, unhex("0500")}, "x509: invalid CRL distribution points"},
      {"CRL point not a sequence", {kCrlDp, false, seq({unhex("0500")})}, "x509: invalid CRL distribution point"},
      {"CRL point name relative to issuer", {kCrlDp, false, seq({seq({ctx(0, {ctx(1, {})})})})},
       "x509: invalid CRL distribution point"},
      {"CRL point URI unreadable", {kCrlDp, false, seq({seq({ctx(0, {ctx(0, {unhex("860561")})})})})},
       "x509: invalid CRL distribution point"},

      {"authority key id", {kAki, false, seq({tlv(der::contextPrimitive(0), unhex("0102"))})}, nullptr},
      {"authority key id empty", {kAki, false, seq({})}, nullptr},
      {"authority key id critical", {kAki, true, seq({})}, "x509: authority key identifier incorrectly marked critical"},
      {"authority key id not a sequence", {kAki, false, unhex("0400")}, "x509: invalid authority key identifier"},
      {"authority key id unreadable", {kAki, false, unhex("3003 800501")}, "x509: invalid authority key identifier"},

      {"authority info access", {kAia, false, seq({seq({oid("1.3.6.1.5.5.7.48.2"), uriLocation})})}, nullptr},
      {"authority info access other location", {kAia, false, seq({seq({oid("1.3.6.1.5.5.7.48.1"), dirName()})})},
       nullptr},
      {"authority info access critical", {kAia, true, seq({})},
       "x509: authority info access incorrectly marked critical"},
      {"authority info access not a sequence", {kAia, false, unhex("0500")}, "x509: invalid authority info access"},
      {"access description without OID", {kAia, false, seq({seq({uriLocation})})},
       "x509: invalid authority info access"},
      {"access description not a sequence", {kAia, false, seq({oid("1.3.6.1.5.5.7.48.2")})},
       "x509: invalid authority info access"},
      {"access location unreadable", {kAia, false, seq({cat({unhex("3008"), oid("1.2.3"), unhex("860561")})})},
       "x509: invalid authority info access"},
  };
  // The critical rows for the two key identifiers reuse values that decode when not critical, so
  // the critical flag alone causes their refusal.
  runCases(cases);
}

// Builds a NameConstraints value with a permitted list and no excluded one. With no names the list
// is present but empty, a form the decoder refuses as an empty extension.
Bytes permitted(std::initializer_list<Bytes> names) {
  Bytes subtrees;
  for (const auto& n : names) {
    // Each name needs a sequence of its own, the subtree; a bare name in the list is a structural
    // error, as the "subtree not a sequence" row shows.
    Bytes s = seq({n});
    subtrees.insert(subtrees.end(), s.begin(), s.end());
  }
  // The subtrees are already joined into one run of bytes, so they are wrapped with an explicit
  // tag instead of being passed as a braced list.
  return seq({tlv(der::contextConstructed(0), subtrees)});
}

// An extension without a single subtree is refused as empty, whether its lists are absent or
// present with no content. The permitted list [0] must come before the excluded list [1], and
// nothing may follow the sequence. Subtrees are judged one at a time as they are read: in the last
// row "." passes, ".." fails on its content, and the later empty subtree is never reported.
TEST(DecodeExtensions, NameConstraintStructure) {
  const Case cases[] = {
      {"permitted and excluded", {kNameConstraints, true, seq({ctx(0, {seq({dns("a.example")})}), ctx(1, {seq({dns("b")})})})},
       nullptr},
      {"excluded only", {kNameConstraints, true, seq({ctx(1, {seq({dns("b"), tlv(der::contextPrimitive(0), {0})})})})},
       nullptr},
      {"nothing", {kNameConstraints, true, seq({})}, "x509: empty name constraints extension"},
      {"empty permitted", {kNameConstraints, true, seq({ctx(0, {})})}, "x509: empty name constraints extension"},
      {"both empty", {kNameConstraints, true, seq({ctx(0, {}), ctx(1, {})})}, "x509: empty name constraints extension"},
      {"not a sequence", {kNameConstraints, true, ctx(0, {})}, "x509: invalid NameConstraints extension"},
      {"bytes after the sequence", {kNameConstraints, true, cat({permitted({dns("a")}), unhex("00")})},
       "x509: invalid NameConstraints extension"},
      {"lists in the wrong order", {kNameConstraints, true, seq({ctx(1, {seq({dns("a")})}), ctx(0, {seq({dns("b")})})})},
       "x509: invalid NameConstraints extension"},
      {"unknown list", {kNameConstraints, true, seq({ctx(2, {seq({dns("a")})})})},
       "x509: invalid NameConstraints extension"},
      {"subtree not a sequence", {kNameConstraints, true, seq({ctx(0, {dns("a")})})},
       "x509: invalid NameConstraints extension"},
      {"subtree without a name", {kNameConstraints, true, seq({ctx(0, {seq({})})})},
       "x509: invalid NameConstraints extension"},
      {"subtree name unreadable", {kNameConstraints, true, seq({ctx(0, {unhex("3003 820561")})})},
       "x509: invalid NameConstraints extension"},
      {"bad excluded name after good permitted",
       {kNameConstraints, true, seq({ctx(0, {seq({dns("a")})}), ctx(1, {seq({dns("a..b")})})})},
       R"(x509: failed to parse dnsName constraint "a..b")"},
      {"content fault before a later structural fault",
       {kNameConstraints, true, seq({ctx(0, {seq({dns(".")}), seq({dns("..")}), seq({})})})},
       R"(x509: failed to parse dnsName constraint "..")"},
  };
  runCases(cases);
}

TEST(DecodeExtensions, NameConstraintValues) {
  struct ValueCase {
    Bytes name;
    const char* error;
  } cases[] = {
      {dns("example.com"), nullptr},
      {dns(".example.com"), nullptr},
      {dns(""), nullptr},
      {dns("."), nullptr},
      {dns("*.example.com"), nullptr},
      {dns("..example.com"), R"(x509: failed to parse dnsName constraint "..example.com")"},
      {dns("example.com."), R"(x509: failed to parse dnsName constraint "example.com.")"},
      {dns("a b.example"), R"(x509: failed to parse dnsName constraint "a b.example")"},
      {dns("ex\xc3\xa4mple"), R"(x509: invalid constraint value: x509: "exämple" cannot be encoded as an IA5String)"},
      {dns("a\x7f"), R"(x509: invalid constraint value: x509: "a\x7f" cannot be encoded as an IA5String)"},

      {email("user@example.com"), nullptr},
      {email("\"john doe\"@example.com"), nullptr},
      {email("example.com"), nullptr},
      {email(".example.com"), nullptr},
      {email(""), nullptr},
      {email("@example.com"), R"(x509: failed to parse rfc822Name constraint "@example.com")"},
      {email("user@"), R"(x509: failed to parse rfc822Name constraint "user@")"},
      {email("a@b@c"), R"(x509: failed to parse rfc822Name constraint "a@b@c")"},
      {email("\"a@b\""), R"(x509: failed to parse rfc822Name constraint "\"a@b\"")"},
      {email("..example.com"), R"(x509: failed to parse rfc822Name constraint "..example.com")"},
      {email("u\xff@x"), R"(x509: invalid constraint value: x509: "u\xff@x" cannot be encoded as an IA5String)"},

      {uri("example.com"), nullptr},
      {uri(".example.com"), nullptr},
      {uri("01.2.3.4"), nullptr},
      {uri("192.0.2.1"), R"(x509: failed to parse URI constraint "192.0.2.1": cannot be IP address)"},
      {uri("2001:db8::1"), R"(x509: failed to parse URI constraint "2001:db8::1": cannot be IP address)"},
      {uri("::1"), R"(x509: failed to parse URI constraint "::1": cannot be IP address)"},
      {uri("::"), R"(x509: failed to parse URI constraint "::": cannot be IP address)"},
      {uri("::ffff:192.0.2.1"), R"(x509: failed to parse URI constraint "::ffff:192.0.2.1": cannot be IP address)"},
      {uri("2001:DB8:0:0:0:0:0:1"), R"(x509: failed to parse URI constraint "2001:DB8:0:0:0:0:0:1": cannot be IP address)"},
      {uri("fe80::"), R"(x509: failed to parse URI constraint "fe80::": cannot be IP address)"},
      // Not address texts: judged as domain names.
      {uri("[2001:db8::1]"), nullptr},
      {uri("192.0.2.1:443"), nullptr},
      {uri("2001:db8::1::2"), nullptr},
      {uri("1:2:3:4:5:6:7:8:9"), nullptr},
      {uri("fe80::1%eth0"), nullptr},
      {uri("[::1]."), R"(x509: failed to parse URI constraint "[::1].")"},
      {uri("..example.com"), R"(x509: failed to parse URI constraint "..example.com")"},
      {uri("example.com."), R"(x509: failed to parse URI constraint "example.com.")"},
      {uri("\x80"), R"(x509: invalid constraint value: x509: "\x80" cannot be encoded as an IA5String)"},

      {ip("c0a80000ffff0000"), nullptr},
      {ip("0000000000000000"), nullptr},
      {ip("c0a80001ffffffff"), nullptr},
      {ip("20010db8000000000000000000000000ffffffff000000000000000000000000"), nullptr},
      {ip("c0a80000ffff00ff"), "x509: IP constraint contained invalid mask ffff00ff"},
      {ip("c0a800007fffffff"), "x509: IP constraint contained invalid mask 7fffffff"},
      {ip("20010db8000000000000000000000000ffffffff000000000000000000000001"),
       "x509: IP constraint contained invalid mask ffffffff000000000000000000000001"},
      {ip("c0a80000"), "x509: IP constraint contained value of length 4"},
      {ip("20010db8000000000000000000000000"), "x509: IP constraint contained value of length 16"},
      {ip(""), "x509: IP constraint contained value of length 0"},

      {dirName(), nullptr},
      {ctx(0, {oid("1.2.3"), ctx(0, {})}), nullptr},
      {ctx(2, {}), nullptr},
  };
  for (const auto& c : cases) {
    // Every value is tried in the permitted list (0) and then in the excluded list (1), since both
    // must apply the same rules and give the same message.
    for (unsigned list : {0u, 1u}) {
      // The one list present holds exactly one subtree, so the refusal of empty constraints cannot
      // get in the way and the result depends on the name alone.
      auto r = decode({{kNameConstraints, true, seq({ctx(list, {seq({c.name})})})}});
      if (!c.error) {
        EXPECT_TRUE(r) << tohex(c.name) << ": " << r.error().message;
      } else {
        EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, c.error) << tohex(c.name);
      }
    }
  }
}

// Covers how several extensions in one list affect each other, which the single-entry tables
// cannot show.
TEST(DecodeExtensions, EntriesInOrder) {
  // Unknown extensions are skipped, critical or not.
  auto skipped = decode({{"1.2.3.4", true, unhex("ff")}, {"2.5.29.99", false, {}}});
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(skipped->isCA);

  // The first fault ends the decoding.
  auto first = decode({{kSan, false, seq({dns("a")})}, {kKeyUsage, false, unhex("0500")}, {kSan, false, unhex("05")}});
  // The third entry is malformed as well. Getting the key usage message proves that decoding
  // stopped at the second, and that the good SAN before it does not lead to a partial result.
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "x509: invalid key usage");

  // Facts come from several extensions together.
  auto all = decode({{kKeyUsage, true, unhex("03020106")},
                     {kBasicConstraints, true, seq({boolean(true)})},
                     {kSan, false, seq({dns("x.example"), ip("7f000001")})},
                     {kAki, false, seq({})}});
  // The key usage and authority key identifier entries add nothing checked here, but they must not
  // disturb the facts taken from their neighbours. In 03 02 01 06 the one unused bit is zero, so
  // the key usage is valid.
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_TRUE(all->isCA);
  EXPECT_EQ(all->dnsNames, std::vector<std::string>{"x.example"});
  ASSERT_EQ(all->ipAddresses.size(), 1u);
  EXPECT_EQ(tohex(all->ipAddresses[0]), "7f000001");

  // An empty list is not an error: it yields the default facts, with no CA flag and no names.
  auto none = decode({});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->isCA);
  EXPECT_TRUE(none->dnsNames.empty());
}

}  // namespace
