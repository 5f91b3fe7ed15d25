/*
 * Checks the DER reader and writer octet by octet. A Reader walks a byte buffer and reports into a
 * Status passed to it; its methods return plain values, so a test looks at the Status to learn
 * whether a read worked. The Status keeps its first fault, which is why nearly every read here
 * gets a fresh one. Inputs are hex text turned into bytes by unhex, often wrapped by the build
 * helpers so that a table needs to list only the content octets.
 */
#include "der/reader.h"

#include <gtest/gtest.h>

#include "crypto/bigint.h"
#include "der/writer.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using der::Fault;
using Bytes = std::vector<uint8_t>;

struct ElementCase {
  const char* name;
  const char* input;
  std::optional<Fault> fault;  // nullopt: reads as one element
  const char* message;         // asn1Message when it fails as a SEQUENCE read
};

TEST(DerReader, ElementHeaderRules) {
  // Lengths must take the shortest form. "30 81 05" is refused because 5 fits in a single octet,
  // and "30 82 00 80" because 128 needs only "81 80". "30 81 80" has a proper header but none of
  // its 128 content octets, so it counts as truncated. In "1f" the low five bits are all ones,
  // which marks a tag number continued in further octets.
  const ElementCase cases[] = {
      {"short form", "30 03 02 01 05", std::nullopt, ""},
      {"long form content missing", "30 81 80", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"empty input", "", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"identifier only", "30", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"content cut short", "30 05 02 01", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"indefinite length", "30 80 00 00", Fault::IndefiniteLength, "asn1: syntax error: indefinite length found (not DER)"},
      {"long form below 128", "30 81 05 00 00 00 00 00", Fault::NonMinimalLength, "asn1: syntax error: non-minimal length"},
      {"leading zero length octet", "30 82 00 80", Fault::NonMinimalLength, "asn1: syntax error: non-minimal length"},
      {"five length octets", "30 85 01 00 00 00 00", Fault::LengthTooLong, "asn1: syntax error: length too large"},
      {"length octets missing", "30 82 01", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"huge declared length", "30 84 7f ff ff ff 00", Fault::Truncated, "asn1: syntax error: sequence truncated"},
      {"high tag number", "1f 81 00 00", Fault::HighTagNumber, "asn1: syntax error: high-tag-number identifiers are not supported"},
  };
  for (const auto& c : cases) {
    auto bytes = unhex(c.input);
    der::Status anyStatus;
    der::Reader any(bytes, anyStatus);
    any.element();
    // The same bytes are read twice, each time with its own Status: element() takes whatever tag
    // comes, while enter() expects a SEQUENCE. Rows with a fault are judged by the second read,
    // whose messages name the sequence.
    der::Status seqStatus;
    der::Reader seq(bytes, seqStatus);
    seq.enter(der::kSequence);
    if (!c.fault) {
      EXPECT_TRUE(anyStatus.ok()) << c.name;
      EXPECT_TRUE(any.atEnd()) << c.name;
      continue;
    }
    ASSERT_TRUE(seqStatus.failed()) << c.name;
    EXPECT_EQ(seqStatus.cause()->fault, *c.fault) << c.name;
    EXPECT_EQ(seqStatus.message(), c.message) << c.name;
  }
}

TEST(DerReader, LongFormLengthsAreRead) {
  std::vector<uint8_t> content(300, 0xab);
  der::Writer w;
  w.add(der::kOctetString, content);
  // 300 is 0x012c, so the header is the tag 04, then 82 for two length octets, then 01 2c.
  EXPECT_EQ(tohex(std::vector<uint8_t>(w.bytes().begin(), w.bytes().begin() + 4)), "0482012c");
  der::Status status;
  der::Reader r(w.bytes(), status);
  auto got = r.octetString();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(got.size(), 300u);
  EXPECT_TRUE(r.atEnd());
}

TEST(DerReader, WrongTagIsAStructureError) {
  auto bytes = unhex("02 01 05");
  der::Status s1;
  der::Reader(bytes, s1).enter(der::kSequence);
  ASSERT_TRUE(s1.failed());
  EXPECT_EQ(s1.message(), "asn1: structure error: expected sequence, found integer");
  // 0x24 is the OCTET STRING tag 0x04 with the constructed bit 0x20 set. DER allows only the
  // primitive form, so this is reported as a wrong tag and the pieces inside are not joined.
  auto octets = unhex("24 03 04 01 00");
  der::Status s2;
  der::Reader(octets, s2).octetString();
  ASSERT_TRUE(s2.failed());
  EXPECT_EQ(s2.message(), "asn1: structure error: expected octet string, found constructed octet string");
  auto ctx = unhex("a0 00");
  der::Status s3;
  der::Reader(ctx, s3).int64();
  ASSERT_TRUE(s3.failed());
  EXPECT_EQ(s3.message(), "asn1: structure error: expected integer, found [0]");
}

TEST(DerReader, Integers) {
  struct Case {
    const char* content;
    std::optional<int64_t> value;
    const char* message;
  } cases[] = {
      {"00", 0, ""},
      {"7f", 127, ""},
      {"00 80", 128, ""},
      {"ff", -1, ""},
      {"80", -128, ""},
      {"ff 7f", -129, ""},
      {"7f ff ff ff ff ff ff ff", INT64_MAX, ""},
      {"80 00 00 00 00 00 00 00", INT64_MIN, ""},
      {"", std::nullopt, "asn1: syntax error: empty integer"},
      {"00 7f", std::nullopt, "asn1: syntax error: integer not minimally encoded"},
      {"ff 80", std::nullopt, "asn1: syntax error: integer not minimally encoded"},
      {"00 80 00 00 00 00 00 00 00", std::nullopt, "asn1: structure error: integer too large"},
  };
  for (const auto& c : cases) {
    const Bytes element = build::tlv(der::kInteger, unhex(c.content));
    der::Status status;
    const int64_t v = der::Reader(element, status).int64();
    if (c.value) {
      ASSERT_TRUE(status.ok()) << c.content;
      EXPECT_EQ(v, *c.value) << c.content;
    } else {
      ASSERT_TRUE(status.failed()) << c.content;
      EXPECT_EQ(status.message(), c.message) << c.content;
    }
  }
  // An ff followed by nine zero octets is -(2^72), too wide for int64. integer() hands back the
  // content octets, and BigInt must read them as signed to get the minus.
  const Bytes big = build::tlv(der::kInteger, unhex("ff 00 00 00 00 00 00 00 00 00"));
  der::Status status;
  const ::Bytes contents = der::Reader(big, status).integer();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(BigInt::fromSigned(contents).toDecimal(), "-4722366482869645213696");
}

TEST(DerReader, BooleansAndNull) {
  auto boolean = [](const char* content, der::Status& status) {
    const Bytes element = build::tlv(der::kBoolean, unhex(content));
    return der::Reader(element, status).boolean();
  };
  der::Status yes, no;
  EXPECT_EQ(boolean("ff", yes), true);
  EXPECT_EQ(boolean("00", no), false);
  EXPECT_TRUE(yes.ok() && no.ok());
  // DER has exactly one encoding for each truth value, so a nonzero octet other than ff is
  // refused, as is any content that is not one octet long.
  for (const char* bad : {"01", "", "ff ff"}) {
    der::Status status;
    boolean(bad, status);
    ASSERT_TRUE(status.failed()) << bad;
    EXPECT_EQ(status.message(), "asn1: syntax error: invalid boolean");
  }
}

TEST(DerReader, ObjectIdentifiers) {
  struct Case {
    const char* content;
    const char* dotted;  // nullptr: refused
  } cases[] = {
      {"2a 81 1c cf 55 01 82 2d", "1.2.156.10197.1.301"},
      {"2a 86 48 ce 3d 02 01", "1.2.840.10045.2.1"},
      {"55 1d 13", "2.5.29.19"},
      {"00", "0.0"},
      {"27", "0.39"},
      {"50", "2.0"},
      {"88 37", "2.999"},
      {"2a 87 ff ff ff 7f", "1.2.2147483647"},
      {"", nullptr},
      {"2a 88 80 80 80 00", nullptr},  // arc of 2^31
      {"2a 80 01", nullptr},           // leading zero septet
      {"2a 81", nullptr},              // last arc unfinished
  };
  for (const auto& c : cases) {
    const Bytes element = build::tlv(der::kOid, unhex(c.content));
    der::Status status;
    const std::string o = der::Reader(element, status).oid();
    if (c.dotted) {
      ASSERT_TRUE(status.ok()) << c.content;
      EXPECT_EQ(o, c.dotted);
      // Encoding the dotted text again must give the same octets, which ties the writer to the
      // reader for each accepted row.
      auto back = der::encodeOid(o);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(tohex(*back), tohex(unhex(c.content)));
    } else {
      ASSERT_TRUE(status.failed()) << c.content;
      EXPECT_EQ(status.message(), "asn1: syntax error: invalid object identifier");
    }
  }
  // Refused in turn: no arcs, a single arc, a first arc above 2, a second arc above 39 under 1, an
  // empty arc in the middle or at the end, letters, and an arc that is too large.
  for (const char* bad : {"", "1", "3.1", "1.40", "1..2", "1.2.", "a.b", "1.2.99999999999"}) {
    EXPECT_FALSE(der::encodeOid(bad).has_value()) << bad;
  }
}

TEST(DerReader, BitStrings) {
  auto bitString = [](const char* content, der::Status& status) {
    const Bytes element = build::tlv(der::kBitString, unhex(content));
    der::BitString b = der::Reader(element, status).bitString();
    return std::pair(b.unusedBits, b.rightAligned());
  };
  der::Status s1, s2, s3;
  auto ok = bitString("03 a8", s1);  // 10101 with three unused zero bits
  ASSERT_TRUE(s1.ok());
  EXPECT_EQ(ok.first, 3);
  EXPECT_EQ(tohex(ok.second), "15");
  // Right-aligning shifts the unused bits out across octets: 12 30 moved down by four bits is 01
  // 23, and the octet count stays at two.
  auto shifted = bitString("04 12 30", s2);
  ASSERT_TRUE(s2.ok());
  EXPECT_EQ(tohex(shifted.second), "0123");
  bitString("00", s3);
  EXPECT_TRUE(s3.ok());
  // The first octet counts the unused bits and must be 0 to 7. Refused are a missing count, a
  // count of 8, a count of 1 with no octets to apply it to, and unused bits that are not zero: a9
  // ends in 001 where three zeros are required.
  for (const char* bad : {"", "08 00", "01", "01 01", "03 a9"}) {
    der::Status status;
    bitString(bad, status);
    ASSERT_TRUE(status.failed()) << bad;
    EXPECT_EQ(status.message(), "asn1: syntax error: invalid bit string");
  }
}

TEST(DerReader, OptionalElementsAndPeeking) {
  auto bytes = unhex("a0 03 02 01 02 02 01 07");
  der::Status status;
  der::Reader r(bytes, status);
  EXPECT_TRUE(r.peek(der::contextConstructed(0)));
  // The next element is [0], so asking for [3] finds nothing, moves nothing and records no fault.
  // The read of [0] below depends on that.
  auto missing = r.optional(der::contextConstructed(3));
  EXPECT_FALSE(missing.has_value());
  auto v = r.optional(der::contextConstructed(0));
  ASSERT_TRUE(v.has_value());
  // The three octets are the inner INTEGER with its own header, 02 01 02; the outer header is not
  // included.
  EXPECT_EQ(v->content.size(), 3u);
  EXPECT_EQ(r.int64(), 7);
  EXPECT_TRUE(r.atEnd());
  EXPECT_FALSE(r.peekTag().has_value());
  // Asking for an optional element at the end of the input is a plain absence, not a truncation,
  // so the status stays good.
  auto none = r.optional(der::kInteger);
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(status.ok());
}

TEST(DerReader, DeepNestingIsReadOneLevelAtATime) {
  // 10,000 nested SEQUENCEs: reading the outer one touches only its header.
  std::vector<uint8_t> inner;
  // Builds from the inside out: the first pass makes the empty SEQUENCE 30 00, and each later pass
  // wraps the previous result.
  for (int i = 0; i < 10000; ++i) {
    der::Writer w;
    w.add(der::kSequence, inner);
    inner = w.take();
  }
  auto singleElement = [](const Bytes& bytes) {
    der::Status status;
    der::Reader r(bytes, status);
    r.enter(der::kSequence);
    // The input is a single element only if nothing is left after the outer SEQUENCE. The zero
    // octet appended below remains in rest() and makes the answer false.
    return status.ok() && r.rest().empty();
  };
  EXPECT_TRUE(singleElement(inner));
  inner.push_back(0);
  EXPECT_FALSE(singleElement(inner));
}

// After the first fault every read is empty and takes nothing, and the
// first fault's words are the ones shown: its field's, the status's own, or
// the reader's.
TEST(DerReader, TheFirstFaultSticks) {
  const Bytes bytes = unhex("02 01 05 04 00");
  der::Status status;
  der::Reader r(bytes, status);
  EXPECT_EQ(r.oid("first field"), "");
  EXPECT_EQ(r.int64("second field"), 0);
  // The reader reports its end although no octet was consumed, so a loop that runs until atEnd()
  // also stops after a fault.
  EXPECT_TRUE(r.atEnd());
  status.refuse("a later refusal");
  EXPECT_EQ(status.message(), "first field");
  EXPECT_EQ(status.cause()->fault, Fault::WrongTag);

  // With no field words given to boolean(), the text the Status was built with is shown in place
  // of the reader's own.
  der::Status fallback("the status's own words");
  der::Reader(bytes, fallback).boolean();
  EXPECT_EQ(fallback.message(), "the status's own words");

  der::Status plain;
  der::Reader p(bytes, plain);
  EXPECT_EQ(p.int64(), 5);
  plain.refuse("x");
  EXPECT_EQ(plain.message(), "x");
  // refuse() sets a message without a reader fault behind it, so cause() stays empty. Code that
  // reads cause() has to allow for a failed status that has none.
  EXPECT_FALSE(plain.cause().has_value());
}

TEST(DerBuilder, Integers) {
  struct Case {
    int64_t v;
    const char* hex;
  } cases[] = {{0, "020100"}, {127, "02017f"}, {128, "02020080"}, {-1, "0201ff"}, {-129, "0202ff7f"},
               {INT64_MAX, "02087fffffffffffffff"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tohex(build::integer(c.v)), c.hex) << c.v;
  }
  // Leading zeros are dropped first, leaving 80 01; its top bit is set, so one zero goes back to
  // keep the number positive, giving 02 03 00 80 01. Empty input is written as zero, 02 01 00. The
  // expected text is both elements end to end.
  EXPECT_EQ(tohex(build::cat({build::unsignedInteger(unhex("00 00 80 01")), build::unsignedInteger({})})),
            "020300800102" "0100");
}

}  // namespace
