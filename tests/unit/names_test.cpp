/*
 * Pins the text that displayString makes from a list of type and value pairs. The first test
 * covers which values are printed and in what order, the second the escaping of types printed by
 * name, and the third the types printed by OID with their value as DER hex.
 */
#include "display/names.h"

#include <gtest/gtest.h>

namespace {

const std::string C = "2.5.4.6", ST = "2.5.4.8", L = "2.5.4.7", STREET = "2.5.4.9", POSTAL = "2.5.4.17",
                  O = "2.5.4.10", OU = "2.5.4.11", CN = "2.5.4.3", SN = "2.5.4.5", TITLE = "2.5.4.12";

// Named types come out in a fixed order, whatever the input order. When CN or SERIALNUMBER
// repeats, the last value counts, and if that is empty the type is left out. OU keeps all its
// values, even empty ones, joined by +.
TEST(DisplayString, OrderAndGrouping) {
  struct Case {
    const char* name;
    DistinguishedName dn;
    const char* text;
  } cases[] = {
      {"empty name", {}, ""},
      {"worked example",
       {{C, "CN"}, {ST, "Beijing"}, {O, "Example"}, {OU, "Dev"}, {OU, "QA"}, {CN, "Test User"}, {TITLE, "R&D"}},
       "CN=Test User,OU=Dev+OU=QA,O=Example,ST=Beijing,C=CN,2.5.4.12=#0c03522644"},
      {"every named type, any certificate order",
       {{SN, "42"}, {CN, "n"}, {C, "c"}, {OU, "ou"}, {STREET, "s"}, {L, "l"}, {POSTAL, "100000"}, {O, "o"}, {ST, "st"}},
       "SERIALNUMBER=42,CN=n,OU=ou,O=o,POSTALCODE=100000,STREET=s,L=l,ST=st,C=c"},
      {"two CNs print the last", {{CN, "first"}, {O, "o"}, {CN, "second"}}, "CN=second,O=o"},
      {"an empty last CN prints none", {{CN, "first"}, {CN, ""}, {O, "o"}}, "O=o"},
      {"an empty last SERIALNUMBER prints none", {{SN, "1"}, {SN, ""}, {CN, "x"}}, "CN=x"},
      {"two serial numbers", {{SN, "1"}, {SN, "2"}}, "SERIALNUMBER=2"},
      {"grouped types keep every value", {{OU, "a"}, {O, "x"}, {OU, ""}, {OU, "b"}}, "OU=a+OU=+OU=b,O=x"},
      {"other types in reverse order, after the named ones",
       {{"2.5.4.12", "a"}, {C, "CN"}, {"1.2.840.113549.1.9.1", "b"}, {"2.5.4.42", "c"}},
       "C=CN,2.5.4.42=#130163,1.2.840.113549.1.9.1=#130162,2.5.4.12=#130161"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayString(c.dn), c.text) << c.name;
  }
}

// A # is escaped just at the start and a space just at either end. Each byte that is not valid
// UTF-8 becomes one U+FFFD, so the cut-off pair e4 b8 gives two.
TEST(DisplayString, EscapesNamedValues) {
  struct Case {
    std::string value;
    const char* text;
  } cases[] = {
      {"a,b", R"(CN=a\,b)"},
      {R"(+"\<>;)", R"(CN=\+\"\\\<\>\;)"},
      {"#a#", R"(CN=\#a#)"},
      {" a b ", R"(CN=\ a b\ )"},
      {" ", R"(CN=\ )"},
      {"  ", R"(CN=\ \ )"},
      {"a=b*&'", "CN=a=b*&'"},
      {"张三 中国", "CN=张三 中国"},
      {"a\xff" "b", "CN=a\xef\xbf\xbd" "b"},     // T61String octets that are not UTF-8
      {"\xe4\xb8", "CN=\xef\xbf\xbd\xef\xbf\xbd"},
      {"#\xc3", "CN=\\#\xef\xbf\xbd"},
      {"\xff ", "CN=\xef\xbf\xbd\\ "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayString({{CN, c.value}}), c.text) << c.value;
  }
}

// Tag 13, PrintableString, is used when all characters belong to that set, otherwise 0c,
// UTF8String: "a*b" gives 0c, length 03, then 61 2a 62.
TEST(DisplayString, OtherTypesAsDerHex) {
  struct Case {
    std::string value;
    const char* text;
  } cases[] = {
      {"", "2.5.4.12=#1300"},
      {"Aa0 '()+,-./:=?", "2.5.4.12=#130f416130202728292b2c2d2e2f3a3d3f"},
      {"a*b", "2.5.4.12=#0c03612a62"},
      {"a&b", "2.5.4.12=#0c03612662"},
      {"a_b", "2.5.4.12=#0c03615f62"},
      {"中", "2.5.4.12=#0c03e4b8ad"},
      // not UTF-8: the escaped text instead
      {"a,\xff", "2.5.4.12=a\\,\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayString({{TITLE, c.value}}), c.text) << c.value;
  }
  // A long value takes the long form of the DER length.
  std::string hex;
  for (int i = 0; i < 130; ++i) hex += "78";
  // Lengths up to 127 fit in one byte. 130 needs 81, meaning one length byte follows, and then 82,
  // which is 130 in hex.
  EXPECT_EQ(displayString({{TITLE, std::string(130, 'x')}}), "2.5.4.12=#138182" + hex);
}

}  // namespace
