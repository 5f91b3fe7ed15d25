/*
 * Converts BER samples with der::berToDer and compares the octets with DER built in memory, or the
 * error message when the input has to be refused. The builders below write forms that DER forbids,
 * such as indefinite lengths and strings in segments. The two conversion tables go through
 * check(), which also runs berToDerIfNeeded on the same input and holds both to one answer. The
 * last two tests look at smaller parts of the reader: the first header alone, and an implicitly
 * tagged OCTET STRING that may still be in segments.
 */
#include "der/ber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "der_build.h"
#include "test_util.h"

namespace {

using build::Bytes;
using build::cat;
using build::ctx;
using build::integer;
using build::null;
using build::octets;
using build::oid;
using build::seq;
using build::set;

// BER pieces the DER builder cannot write.
Bytes indefinite(uint8_t tag, std::initializer_list<Bytes> items) {
  // The length octet 80 means that no length is stated and the contents run up to two zero octets.
  // The tag needs its constructed bit (20) set, as 30 and a0 have, since a primitive element
  // cannot use this form. Items are joined as they come, so DER and BER children can be mixed.
  Bytes out = {tag, 0x80};
  for (const auto& item : items) out.insert(out.end(), item.begin(), item.end());
  out.push_back(0);
  out.push_back(0);
  return out;
}

// A constructed OCTET STRING of indefinite length in segments of `size`
// bytes, as Bouncy Castle writes one.
Bytes chunked(const Bytes& data, size_t size) {
  // 24 is the OCTET STRING tag 04 with the constructed bit added. chunked(filled(2500), 1000)
  // writes segments of 1000, 1000 and 500 bytes; empty data gives 24 80 00 00. The size must not
  // be 0, or the loop would not advance.
  Bytes out = {0x24, 0x80};
  for (size_t at = 0; at < data.size(); at += size) {
    const auto piece = octets(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                    data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + size))));
    out.insert(out.end(), piece.begin(), piece.end());
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The bytes run 1, 14, 27 and so on modulo 256. As 13 is odd, 256 neighbouring bytes are all
// different, so lost or misplaced bytes show up in a comparison.
Bytes filled(size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 13 + 1);
  return out;
}

// `levels` SEQUENCEs of indefinite length, one inside the other, around a NULL.
Bytes nestedIndefinite(size_t levels, uint8_t tag = 0x30, const Bytes& core = null()) {
  Bytes out = core;
  // Each round adds two octets before and two after what is there. The core counts as a level too:
  // kMaxBerDepth - 1 wrappers around a NULL still convert, and one more is refused.
  for (size_t i = 0; i < levels; ++i) {
    Bytes outer = {tag, 0x80};
    outer.insert(outer.end(), out.begin(), out.end());
    outer.push_back(0);
    outer.push_back(0);
    out = std::move(outer);
  }
  return out;
}

Bytes nestedDer(size_t levels, const Bytes& core = null()) {
  Bytes out = core;
  for (size_t i = 0; i < levels; ++i) out = build::tlv(0x30, out);
  return out;
}

// A PFX with its authenticated safe in a constructed OCTET STRING: the
// shape of the files Java and Bouncy Castle write.
Bytes pfx(bool ber) {
  // Comes to 59 bytes, so the BER form below has segments of 16, 16, 16 and 11. The first cut
  // falls between the a0 and its length octet, so the pieces make sense only once they are joined
  // as plain bytes.
  const Bytes safe = seq({seq({oid("1.2.840.113549.1.7.1"), ctx(0, {octets(filled(40))})})});
  const Bytes macData =
      seq({seq({seq({oid("1.3.14.3.2.26"), null()}), octets(filled(20))}), octets(filled(8)), integer(2048)});
  if (!ber) return seq({integer(3), seq({oid("1.2.840.113549.1.7.1"), ctx(0, {octets(safe)})}), macData});
  return indefinite(
      0x30,
      {integer(3), indefinite(0x30, {oid("1.2.840.113549.1.7.1"), indefinite(0xa0, {chunked(safe, 16)})}), macData});
}

// message decides which half of check() runs and must not be null, as check() reads its first
// character. output stays empty in the refused cases, where it is not read.
struct Case {
  const char* name;
  Bytes input;
  Bytes output;         // when it converts
  const char* message;  // when it fails ("" when it converts)
};

// berToDer, and berToDerIfNeeded with it: nothing for DER input, else the
// same DER or the same fault.
void check(const Case& c) {
  // ASSERT_ macros return from this function and not from the test that calls it, so after a
  // failed case the loop in the test goes on with the next one.
  auto out = der::berToDer(c.input);
  auto ifNeeded = der::berToDerIfNeeded(c.input);
  if (*c.message == '\0') {
    ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error().message;
    EXPECT_EQ(tohex(*out), tohex(c.output)) << c.name;
    ASSERT_TRUE(ifNeeded.has_value()) << c.name;
    // berToDerIfNeeded has three outcomes: an error, a value with an empty optional inside (the
    // input is DER already), and a value with the new bytes. Input equal to output has to give the
    // second.
    if (c.output == c.input) {
      EXPECT_FALSE(ifNeeded->has_value()) << c.name << ": DER copied";
    } else {
      ASSERT_TRUE(ifNeeded->has_value()) << c.name;
      EXPECT_EQ(tohex(**ifNeeded), tohex(c.output)) << c.name;
    }
    return;
  }
  ASSERT_FALSE(out.has_value()) << c.name << ": converted to " << tohex(*out);
  EXPECT_EQ(out.error().message, c.message) << c.name;
  EXPECT_EQ(out.error().kind, ErrorKind::malformed) << c.name;
  ASSERT_FALSE(ifNeeded.has_value()) << c.name;
  EXPECT_EQ(ifNeeded.error().message, c.message) << c.name;
}

TEST(BerToDer, ConvertsWhatBerWritersUse) {
  const Bytes big = filled(300);
  const Bytes derStructure =
      seq({integer(1), set({build::boolean(true), octets(big)}), ctx(2, {build::bits(filled(5), 3)}),
           build::tlv(der::contextPrimitive(1), filled(130)), build::tlv(0x0c, build::str("名"))});
  // Traced: 30 06 04 81 03 010203 loses one octet when 81 03 becomes 03, so the outer 06 becomes
  // 05. The first octet of a BIT STRING segment counts unused bits and is not data: 00 aa, 00 and
  // 04 b0 join to 04 aab0, with the count of the last. Elements that are not strings keep their
  // contents, as the padded INTEGER 0005 shows.
  const Case cases[] = {
      {"DER passes through unchanged", derStructure, derStructure, ""},
      {"a PFX in DER passes through unchanged", pfx(false), pfx(false), ""},
      {"a PFX in BER, as Bouncy Castle writes it", pfx(true), pfx(false), ""},
      {"indefinite SEQUENCE", indefinite(0x30, {integer(5), null()}), seq({integer(5), null()}), ""},
      {"nested indefinite lengths around long contents", indefinite(0x30, {indefinite(0xa0, {octets(big)})}),
       seq({ctx(0, {octets(big)})}), ""},
      {"long form below 128", unhex("04 81 03 010203"), unhex("04 03 010203"), ""},
      {"length with leading zero octets", unhex("04 84 00000003 010203"), unhex("04 03 010203"), ""},
      {"length 128 with a zero octet before it", cat({unhex("04 83 000080"), filled(128)}), octets(filled(128)), ""},
      {"a changed child rewrites its parent's length", unhex("30 06 04 81 03 010203"), unhex("30 05 04 03 010203"), ""},
      {"constructed OCTET STRING, definite", unhex("24 06 04 01 aa 04 01 bb"), unhex("04 02 aabb"), ""},
      {"constructed OCTET STRING in 1000-byte segments", chunked(filled(2500), 1000), octets(filled(2500)), ""},
      {"constructed OCTET STRING nested in one", unhex("24 80 24 80 04 01 01 00 00 04 01 02 24 03 04 01 03 00 00"),
       unhex("04 03 010203"), ""},
      {"constructed OCTET STRING with empty segments", unhex("24 80 04 00 04 01 aa 04 00 00 00"), unhex("04 01 aa"),
       ""},
      {"constructed OCTET STRING without segments", unhex("24 80 00 00"), unhex("04 00"), ""},
      {"constructed OCTET STRING, definite, empty", unhex("24 00"), unhex("04 00"), ""},
      {"constructed BIT STRING: the last segment's unused bits", unhex("23 80 03 02 00 aa 03 01 00 03 02 04 b0 00 00"),
       unhex("03 03 04 aab0"), ""},
      {"constructed BIT STRING without segments", unhex("23 00"), unhex("03 01 00"), ""},
      {"constructed BMPString", unhex("3e 80 04 02 0041 04 02 0042 00 00"), unhex("1e 04 00410042"), ""},
      {"constructed UTF8String", unhex("2c 0b 04 02 e590 24 02 04 00 04 01 8d"), unhex("0c 03 e5908d"), ""},
      {"[0] stays constructed, its strings joined", unhex("a0 80 24 80 04 01 01 04 01 02 00 00 00 00"),
       unhex("a0 04 04 02 0102"), ""},
      {"INTEGER, BOOLEAN and SET order are left alone", unhex("31 80 02 02 0005 01 01 01 02 01 01 00 00"),
       unhex("31 0a 02 02 0005 01 01 01 02 01 01"), ""},
      {"constructed INTEGER is left to the DER reader", unhex("22 80 02 01 05 00 00"), unhex("22 03 02 01 05"), ""},
      {"a primitive element alone", unhex("04 81 01 aa"), unhex("04 01 aa"), ""},
      {"nesting at the limit", nestedIndefinite(der::kMaxBerDepth - 1), nestedDer(der::kMaxBerDepth - 1), ""},
  };
  for (const auto& c : cases) check(c);
}

// Hostile and broken input: one fault each, in the reader's words.
TEST(BerToDer, RefusesMalformedInput) {
  // A length of ffffffff is refused because the input is shorter, 01 00000000 because the number
  // itself is too large. Segments must be OCTET STRINGs even inside a BMPString, while those of a
  // BIT STRING are BIT STRINGs, and there only the last may have unused bits.
  const Case cases[] = {
      {"empty input", {}, {}, "asn1: syntax error: data truncated"},
      {"identifier only", unhex("30"), {}, "asn1: syntax error: sequence truncated"},
      {"indefinite element without end-of-contents",
       unhex("30 80 02 01 05"),
       {},
       "asn1: syntax error: sequence truncated"},
      {"end-of-contents cut short", unhex("30 80 02 01 05 00"), {}, "asn1: syntax error: sequence truncated"},
      {"definite contents cut short", unhex("30 05 02 01"), {}, "asn1: syntax error: sequence truncated"},
      {"child longer than its parent",
       unhex("30 03 04 05 01 02 03 04 05"),
       {},
       "asn1: syntax error: octet string truncated"},
      {"length octets missing", unhex("04 82 01"), {}, "asn1: syntax error: octet string truncated"},
      {"end-of-contents in a definite element",
       unhex("30 02 00 00"),
       {},
       "asn1: syntax error: end-of-contents outside an indefinite-length element"},
      {"end-of-contents alone",
       unhex("00 00"),
       {},
       "asn1: syntax error: end-of-contents outside an indefinite-length element"},
      {"end-of-contents with a length",
       unhex("30 80 00 01 00 00 00"),
       {},
       "asn1: syntax error: invalid end-of-contents"},
      {"indefinite length on a primitive element",
       unhex("04 80 01 00 00"),
       {},
       "asn1: syntax error: indefinite length on a primitive element"},
      {"indefinite length on a primitive element inside",
       unhex("30 80 02 80 05 00 00 00 00"),
       {},
       "asn1: syntax error: indefinite length on a primitive element"},
      {"length of 2^32", unhex("04 85 01 00000000"), {}, "asn1: syntax error: length too large"},
      {"length of 2^64 behind a zero octet",
       unhex("04 8a 00 01 0000000000000000"),
       {},
       "asn1: syntax error: length too large"},
      {"length of 2^32 - 1", unhex("04 84 ffffffff 00"), {}, "asn1: syntax error: octet string truncated"},
      {"reserved length octet", unhex("04 ff 00"), {}, "asn1: syntax error: invalid length"},
      {"high tag number",
       unhex("30 80 bf 81 00 00 00 00"),
       {},
       "asn1: syntax error: high-tag-number identifiers are not supported"},
      {"trailing data", unhex("05 00 05 00"), {}, "asn1: syntax error: trailing data"},
      {"trailing data after an indefinite element", unhex("30 80 00 00 00"), {}, "asn1: syntax error: trailing data"},
      {"constructed OCTET STRING holding an INTEGER",
       unhex("24 80 02 01 05 00 00"),
       {},
       "asn1: structure error: expected octet string, found integer"},
      {"constructed OCTET STRING holding a BIT STRING",
       unhex("24 03 03 01 00"),
       {},
       "asn1: structure error: expected octet string, found bit string"},
      {"constructed BIT STRING holding an OCTET STRING",
       unhex("23 80 04 01 00 00 00"),
       {},
       "asn1: structure error: expected bit string, found octet string"},
      {"constructed BMPString holding a BMPString",
       unhex("3e 80 1e 02 0041 00 00"),
       {},
       "asn1: structure error: expected octet string, found BMPString"},
      {"segment cut short", unhex("24 80 04 05 01"), {}, "asn1: syntax error: octet string truncated"},
      {"bit string segment with unused bits before another",
       unhex("23 80 03 02 04 a0 03 02 00 bb 00 00"),
       {},
       "asn1: syntax error: invalid bit string"},
      {"bit string segment without its unused-bit octet",
       unhex("23 80 03 00 00 00"),
       {},
       "asn1: syntax error: invalid bit string"},
      {"bit string segment with 8 unused bits",
       unhex("23 80 03 02 08 00 00 00"),
       {},
       "asn1: syntax error: invalid bit string"},
      {"bit string segment with unused bits and no bits",
       unhex("23 03 03 01 03"),
       {},
       "asn1: syntax error: invalid bit string"},
      {"nesting past the limit",
       nestedIndefinite(der::kMaxBerDepth),
       {},
       "asn1: syntax error: nesting deeper than 32 levels"},
      {"nesting past the limit in definite lengths",
       nestedDer(der::kMaxBerDepth),
       {},
       "asn1: syntax error: nesting deeper than 32 levels"},
      {"nesting past the limit in string segments",
       nestedIndefinite(der::kMaxBerDepth, 0x24, octets({1})),
       {},
       "asn1: syntax error: nesting deeper than 32 levels"},
  };
  for (const auto& c : cases) check(c);
}

// Linear work: 100,000 segments in one string and 100,000 indefinite
// elements side by side, each deep in the nesting, convert in one pass each.
TEST(BerToDer, WideInputsConvertInOnePass) {
  const Bytes data = filled(100'000);
  Bytes ber = chunked(data, 1);
  // These wrappers, the string itself and its segments together reach the depth limit exactly. A
  // converter that copied the contents at each level would repeat that work about 30 times.
  for (size_t i = 0; i < der::kMaxBerDepth - 2; ++i) ber = indefinite(0x30, {ber});
  Bytes expected = octets(data);
  for (size_t i = 0; i < der::kMaxBerDepth - 2; ++i) expected = seq({expected});
  auto out = der::berToDer(ber);
  ASSERT_TRUE(out.has_value()) << out.error().message;
  EXPECT_EQ(*out, expected);

  // Built by appending, since an initializer_list cannot take its size from a loop. Each SET
  // shrinks from seven octets, 31 80 02 01 xx 00 00, to five, 31 03 02 01 xx, so the outer length
  // comes out as 500,000.
  Bytes many = {0x30, 0x80};
  Bytes manyDer;
  for (int i = 0; i < 100'000; ++i) {
    const Bytes one = indefinite(0x31, {integer(i % 100)});
    many.insert(many.end(), one.begin(), one.end());
    const Bytes d = set({integer(i % 100)});
    manyDer.insert(manyDer.end(), d.begin(), d.end());
  }
  many.push_back(0);
  many.push_back(0);
  auto wide = der::berToDer(many);
  ASSERT_TRUE(wide.has_value()) << wide.error().message;
  EXPECT_EQ(*wide, build::tlv(0x30, manyDer));
}

// Every prefix of a valid input is refused, and every one-byte change of it
// either is refused or gives output within the stated bound that converts
// to itself (it is what the converter takes as DER).
TEST(BerToDer, DamagedInputsFailCleanlyOrGiveDer) {
  // All three start with an indefinite length and end with its two zero octets. A shorter prefix
  // lacks at least one of them, which is why none may convert.
  const Bytes inputs[] = {pfx(true), unhex("23 80 03 02 00 aa 03 02 04 b0 00 00"),
                          unhex("30 80 24 80 24 06 04 01 01 04 01 02 00 00 a0 80 3e 02 04 00 00 00 00 00")};
  // Octets that mean something in a header: 80 for an indefinite length, 81, 84 and 85 for one,
  // four and five length octets, 23 and 24 for constructed strings, 1f for a high tag number, ff
  // for the reserved length.
  const uint8_t values[] = {0x00, 0x01, 0x03, 0x04, 0x05, 0x1f, 0x23, 0x24, 0x30, 0x7f, 0x80, 0x81, 0x84, 0x85, 0xff};
  for (const auto& input : inputs) {
    for (size_t n = 0; n < input.size(); ++n) {
      EXPECT_FALSE(der::berToDer(Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n))).has_value())
          << "prefix of " << n << " bytes of " << tohex(input);
    }
    for (size_t at = 0; at < input.size(); ++at) {
      for (uint8_t v : values) {
        Bytes damaged = input;
        damaged[at] = v;
        auto out = der::berToDer(damaged);
        if (!out) {
          EXPECT_EQ(out.error().message.rfind("asn1: ", 0), 0u) << out.error().message;
          continue;
        }
        EXPECT_LE(out->size(), 3 * damaged.size()) << tohex(damaged);
        // Output fed back in must come out unchanged. A length that is not minimal or a string
        // left in segments would change on this second pass.
        auto again = der::berToDer(*out);
        ASSERT_TRUE(again.has_value()) << tohex(damaged);
        EXPECT_EQ(*again, *out) << tohex(damaged);
      }
    }
  }
}

// encryptedContent [0] IMPLICIT OCTET STRING in both forms berToDer leaves.
// The first header alone, as BER writes it; nothing after it is read.
TEST(ReadBerHeader, TheFirstIdentifierAndLength) {
  // The header fields are given as tag, headerLength, indefinite, length. headerLength covers
  // identifier and length octets: 04 84 00000002 has 1 + 1 + 4 = 6. An indefinite element reports
  // length 0, so a caller has to look at indefinite before using length. A definite length must
  // fit the input, though the contents may be nonsense such as ffff.
  const struct {
    const char* name;
    Bytes input;
    std::optional<der::BerHeader> header;
  } cases[] = {
      {"short form", unhex("30 03 020103"), der::BerHeader{0x30, 2, false, 3}},
      {"indefinite, its contents broken", unhex("30 80 ff ff"), der::BerHeader{0x30, 2, true, 0}},
      {"long form, not minimal", unhex("02 81 01 03"), der::BerHeader{0x02, 3, false, 1}},
      {"leading zero octets", unhex("04 84 00000002 aabb"), der::BerHeader{0x04, 6, false, 2}},
      {"definite, its contents not read", unhex("30 02 ffff"), der::BerHeader{0x30, 2, false, 2}},
      {"empty", {}, std::nullopt},
      {"identifier alone", unhex("30"), std::nullopt},
      {"length past the end", unhex("30 05 0201"), std::nullopt},
      {"length octets cut", unhex("30 82 01"), std::nullopt},
      {"high tag number", unhex("1f 81 01 00"), std::nullopt},
      {"reserved length octet", unhex("30 ff"), std::nullopt},
      {"length of 2^32", unhex("04 85 0100000000"), std::nullopt},
      {"indefinite primitive", unhex("04 80 00 00"), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto h = der::readBerHeader(c.input);
    ASSERT_EQ(h.has_value(), c.header.has_value()) << c.name;
    if (!h) continue;
    EXPECT_EQ(h->tag, c.header->tag) << c.name;
    EXPECT_EQ(h->headerLength, c.header->headerLength) << c.name;
    EXPECT_EQ(h->indefinite, c.header->indefinite) << c.name;
    EXPECT_EQ(h->length, c.header->length) << c.name;
  }
}

// The tag [0] replaces that of the string, so the outer octet is 80 for the primitive form and a0
// for segments. In the case from BER, berToDer joins the inner 24 string but leaves a0
// constructed, as the tag does not say that a string is inside. The segments 01 and 0203 remain
// for implicitOctetString to join.
TEST(ImplicitOctetString, PrimitiveOrJoinedSegments) {
  const struct {
    const char* name;
    Bytes input;
    const char* contents;  // nullptr: refused
    const char* message;
  } cases[] = {
      {"primitive", unhex("80 03 010203"), "010203", ""},
      {"constructed", unhex("a0 09 04 01 01 04 00 04 02 0203"), "010203", ""},
      {"constructed, from BER", *der::berToDer(unhex("a0 80 24 80 04 01 01 00 00 04 02 0203 00 00")), "010203", ""},
      {"constructed, no segments", unhex("a0 00"), "", ""},
      {"constructed holding an INTEGER", unhex("a0 03 02 01 05"), nullptr,
       "asn1: structure error: expected octet string, found integer"},
      {"another tag", unhex("81 01 00"), nullptr, "asn1: structure error: expected [0], found [1]"},
  };
  for (const auto& c : cases) {
    // Faults are reported through status and not by the return value, so each case starts with a
    // status and a reader of its own.
    der::Status status;
    der::Reader r(c.input, status);
    const auto contents = der::implicitOctetString(r, 0);
    if (c.contents == nullptr) {
      ASSERT_TRUE(status.failed()) << c.name;
      EXPECT_EQ(status.message(), c.message) << c.name;
      EXPECT_TRUE(contents.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.message();
    EXPECT_EQ(tohex(contents), c.contents) << c.name;
    EXPECT_TRUE(r.atEnd()) << c.name;
  }
}

}  // namespace
