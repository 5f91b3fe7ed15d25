#include "der/reader.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using der::Fault;

struct ElementCase {
  const char* name;
  const char* input;
  std::optional<Fault> fault;  // nullopt: reads as one element
  const char* message;         // asn1Message when it fails as a SEQUENCE read
};

TEST(DerReader, ElementHeaderRules) {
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
    der::Reader any(bytes);
    auto e = any.readElement();
    der::Reader seq(bytes);
    auto s = seq.read(der::kSequence);
    if (!c.fault) {
      EXPECT_TRUE(e.has_value()) << c.name;
      EXPECT_TRUE(any.empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(s.has_value()) << c.name;
    EXPECT_EQ(s.error().fault, *c.fault) << c.name;
    EXPECT_EQ(der::asn1Message(s.error()), c.message) << c.name;
  }
}

TEST(DerReader, LongFormLengthsAreRead) {
  std::vector<uint8_t> content(300, 0xab);
  der::Writer w;
  w.addOctetString(content);
  EXPECT_EQ(tohex(std::vector<uint8_t>(w.bytes().begin(), w.bytes().begin() + 4)), "0482012c");
  der::Reader r(w.bytes());
  auto got = r.readOctetString();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), 300u);
  EXPECT_TRUE(r.empty());
}

TEST(DerReader, WrongTagIsAStructureError) {
  auto bytes = unhex("02 01 05");
  der::Reader r(bytes);
  auto s = r.read(der::kSequence);
  ASSERT_FALSE(s);
  EXPECT_EQ(der::asn1Message(s.error()), "asn1: structure error: expected sequence, found integer");
  auto octets = unhex("24 03 04 01 00");
  der::Reader r2(octets);
  auto o = r2.readOctetString();
  ASSERT_FALSE(o);
  EXPECT_EQ(der::asn1Message(o.error()), "asn1: structure error: expected octet string, found constructed octet string");
  auto ctx = unhex("a0 00");
  der::Reader r3(ctx);
  auto i = r3.readInt64();
  ASSERT_FALSE(i);
  EXPECT_EQ(der::asn1Message(i.error()), "asn1: structure error: expected integer, found [0]");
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
    auto v = der::parseInt64(unhex(c.content));
    if (c.value) {
      ASSERT_TRUE(v.has_value()) << c.content;
      EXPECT_EQ(*v, *c.value) << c.content;
    } else {
      ASSERT_FALSE(v.has_value()) << c.content;
      EXPECT_EQ(der::asn1Message(v.error()), c.message) << c.content;
    }
  }
  auto big = der::parseBigInt(unhex("ff 00 00 00 00 00 00 00 00 00"));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->toDecimal(), "-4722366482869645213696");
}

TEST(DerReader, BooleansAndNull) {
  EXPECT_EQ(der::parseBoolean(unhex("ff")).value(), true);
  EXPECT_EQ(der::parseBoolean(unhex("00")).value(), false);
  for (const char* bad : {"01", "", "ff ff"}) {
    auto b = der::parseBoolean(unhex(bad));
    ASSERT_FALSE(b) << bad;
    EXPECT_EQ(der::asn1Message(b.error()), "asn1: syntax error: invalid boolean");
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
    auto o = der::parseOid(unhex(c.content));
    if (c.dotted) {
      ASSERT_TRUE(o.has_value()) << c.content;
      EXPECT_EQ(*o, c.dotted);
      auto back = der::encodeOid(*o);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(tohex(*back), tohex(unhex(c.content)));
    } else {
      ASSERT_FALSE(o.has_value()) << c.content;
      EXPECT_EQ(der::asn1Message(o.error()), "asn1: syntax error: invalid object identifier");
    }
  }
  for (const char* bad : {"", "1", "3.1", "1.40", "1..2", "1.2.", "a.b", "1.2.99999999999"}) {
    EXPECT_FALSE(der::encodeOid(bad).has_value()) << bad;
  }
}

TEST(DerReader, BitStrings) {
  auto okBytes = unhex("03 a8");
  auto ok = der::parseBitString(okBytes);  // 10101 with three unused zero bits
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->unusedBits, 3);
  EXPECT_EQ(tohex(ok->rightAligned()), "15");
  auto shiftedBytes = unhex("04 12 30");
  auto shifted = der::parseBitString(shiftedBytes);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(tohex(shifted->rightAligned()), "0123");
  EXPECT_TRUE(der::parseBitString(unhex("00")));
  for (const char* bad : {"", "08 00", "01", "01 01", "03 a9"}) {
    auto b = der::parseBitString(unhex(bad));
    ASSERT_FALSE(b) << bad;
    EXPECT_EQ(der::asn1Message(b.error()), "asn1: syntax error: invalid bit string");
  }
}

TEST(DerReader, OptionalElementsAndPeeking) {
  auto bytes = unhex("a0 03 02 01 02 02 01 07");
  der::Reader r(bytes);
  EXPECT_TRUE(r.peek(der::contextConstructed(0)));
  auto missing = r.readOptional(der::contextConstructed(3));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  auto v = r.readOptional(der::contextConstructed(0));
  ASSERT_TRUE(v && v->has_value());
  EXPECT_EQ((*v)->content.size(), 3u);
  EXPECT_EQ(r.readInt64().value(), 7);
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(r.peekTag().has_value());
  auto none = r.readOptional(der::kInteger);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(DerReader, DeepNestingIsReadOneLevelAtATime) {
  // 10,000 nested SEQUENCEs: reading the outer one touches only its header.
  std::vector<uint8_t> inner;
  for (int i = 0; i < 10000; ++i) {
    der::Writer w;
    w.add(der::kSequence, inner);
    inner = w.take();
  }
  der::Reader r(inner);
  auto s = r.read(der::kSequence);
  ASSERT_TRUE(s);
  EXPECT_TRUE(r.empty());
  EXPECT_TRUE(der::isSingleElement(inner));
  inner.push_back(0);
  EXPECT_FALSE(der::isSingleElement(inner));
}

TEST(DerWriter, Integers) {
  struct Case {
    int64_t v;
    const char* hex;
  } cases[] = {{0, "020100"}, {127, "02017f"}, {128, "02020080"}, {-1, "0201ff"}, {-129, "0202ff7f"},
               {INT64_MAX, "02087fffffffffffffff"}};
  for (const auto& c : cases) {
    der::Writer w;
    w.addInteger(c.v);
    EXPECT_EQ(tohex(w.bytes()), c.hex) << c.v;
  }
  der::Writer u;
  u.addUnsignedInteger(unhex("00 00 80 01"));
  u.addUnsignedInteger({});
  EXPECT_EQ(tohex(u.bytes()), "020300800102" "0100");
}

}  // namespace
