// The names a request asks for, as typed: the subject's one-line form read
// into attributes of the right string type, in the order written; the
// subject alternative names of --san; each fault named at its character.
#include "x509/request_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "der/oids.h"
#include "der_build.h"
#include "display/names.h"
#include "test_util.h"
#include "x509/name.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// An attribute as expected: its type, string tag and text.
struct Typed {
  std::string_view type;
  uint8_t tag;
  std::string_view text;
};

constexpr uint8_t P = der::kPrintableString;
constexpr uint8_t U = der::kUtf8String;

// Bare spaces around a type or value are dropped while escaped ones are kept, and only the first
// "=" splits type from value, so "CN=a=b" has the value "a=b". A value starting with an unescaped
// # is the hex of a whole DER element: 16 0a and ten bytes give an IA5String of ten characters.
TEST(SubjectText, ReadsWhatIsTypedInOrder) {
  const struct {
    std::string_view text;
    // The outer list holds one entry per RDN and the inner list its attributes. A comma starts a
    // new RDN and a plus stays in the same one, so "CN=a+SERIALNUMBER=123" is one entry with two
    // attributes.
    std::vector<std::vector<Typed>> rdns;
  } rows[] = {
      {"CN=张三,O=某公司,C=CN", {{{oids::kCommonName, U, "张三"}}, {{oids::kOrganization, U, "某公司"}}, {{oids::kCountry, P, "CN"}}}},
      {"C=CN,O=Example Ltd,CN=Alice", {{{oids::kCountry, P, "CN"}}, {{oids::kOrganization, P, "Example Ltd"}}, {{oids::kCommonName, P, "Alice"}}}},
      {"cn = Alice ,  o=Example", {{{oids::kCommonName, P, "Alice"}}, {{oids::kOrganization, P, "Example"}}}},
      {"CN=a\\,b\\+c", {{{oids::kCommonName, P, "a,b+c"}}}},
      {"CN=\\ lead and trail\\ ", {{{oids::kCommonName, P, " lead and trail "}}}},
      {"CN=\\#tag", {{{oids::kCommonName, U, "#tag"}}}},
      {"CN=q\\\"\\<\\>\\;\\\\", {{{oids::kCommonName, U, "q\"<>;\\"}}}},
      {"CN=a=b", {{{oids::kCommonName, P, "a=b"}}}},
      {"CN=O'Brien (x) ?:/-.", {{{oids::kCommonName, P, "O'Brien (x) ?:/-."}}}},
      {"CN=a*b", {{{oids::kCommonName, U, "a*b"}}}},
      {"CN=x@example.cn", {{{oids::kCommonName, U, "x@example.cn"}}}},
      {"C=cn", {{{oids::kCountry, P, "cn"}}}},
      {"OU=技术部,OU=测试组,O=某公司", {{{oids::kOrganizationalUnit, U, "技术部"}}, {{oids::kOrganizationalUnit, U, "测试组"}}, {{oids::kOrganization, U, "某公司"}}}},
      {"CN=a+SERIALNUMBER=123", {{{oids::kCommonName, P, "a"}, {oids::kSerialNumber, P, "123"}}}},
      {"STREET=长安街 1 号,L=北京,ST=北京,POSTALCODE=100000", {{{oids::kStreetAddress, U, "长安街 1 号"}}, {{oids::kLocality, U, "北京"}}, {{oids::kProvince, U, "北京"}}, {{oids::kPostalCode, P, "100000"}}}},
      {"2.5.4.12=工程师", {{{"2.5.4.12", U, "工程师"}}}},
      {"2.5.4.6=CN", {{{oids::kCountry, P, "CN"}}}},
      {"1.2.840.113549.1.9.1=#160a7a734065782e636f6d2e", {{{"1.2.840.113549.1.9.1", der::kIA5String, "zs@ex.com."}}}},
  };
  for (const auto& row : rows) {
    auto rdns = readSubjectText(row.text);
    ASSERT_TRUE(rdns.has_value()) << row.text << ": " << rdns.error().message;
    // The sizes are asserted, here and per RDN, because the loops index both lists side by side
    // and would run past the shorter one.
    ASSERT_EQ(rdns->size(), row.rdns.size()) << row.text;
    for (size_t i = 0; i < rdns->size(); ++i) {
      ASSERT_EQ((*rdns)[i].size(), row.rdns[i].size()) << row.text;
      for (size_t j = 0; j < row.rdns[i].size(); ++j) {
        const SubjectAttribute& a = (*rdns)[i][j];
        const Typed& want = row.rdns[i][j];
        EXPECT_EQ(a.type, want.type) << row.text;
        // The value is held as a complete DER element, so this one comparison covers the tag and
        // length as well as the text. "CN" as a PrintableString is 13 02 43 4e.
        EXPECT_EQ(tohex(a.value), tohex(tlv(want.tag, str(want.text)))) << row.text;
      }
    }
  }
}

// What the reports print reads back as the same name: displayString of the
// encoded subject is the text typed, for a name typed in that order.
TEST(SubjectText, RoundTripsThroughTheReports) {
  // Each text is already in the form the display writes: upper-case types, no spare spaces, and
  // escapes only where needed. The title attribute is typed as hex because that is how
  // displayString prints it; 0c 09 introduces nine bytes of UTF-8, three characters.
  for (std::string_view text : {"CN=张三,O=某公司,C=CN", "CN=a\\,b,OU=x\\+y,O=\\ q\\ ", "SERIALNUMBER=42,CN=\\#1,L=上海",
                                "CN=Alice,2.5.4.12=#0c09e5b7a5e7a88be5b888"}) {
    auto rdns = readSubjectText(text);
    ASSERT_TRUE(rdns.has_value()) << text << ": " << rdns.error().message;
    const std::vector<uint8_t> name = encodeSubjectName(*rdns);
    ASSERT_GT(name.size(), 2u);
    // decodeName is given the contents of the outer SEQUENCE. Skipping two bytes removes its tag
    // and a one-byte length, which holds only while the contents stay under 128 bytes; a longer
    // text in the list would need a longer skip.
    auto decoded = decodeName(std::vector<uint8_t>(name.begin() + 2, name.end()));
    ASSERT_TRUE(decoded.has_value()) << text;
    EXPECT_EQ(displayString(*decoded), text);
  }
}

// A multi-valued RDN is a SET OF in DER order (the shorter encoding of CN
// before C); the RDNs themselves keep the order written.
TEST(SubjectText, EncodesRdnsInDerOrder) {
  // Written as C then CN, yet expected as CN then C. The attribute for CN=b encodes as 30 08 and
  // so on, the one for C=CN as 30 09, and DER sorts the members of a SET OF by their encoded
  // bytes.
  auto rdns = readSubjectText("C=CN+CN=b,O=x");
  ASSERT_TRUE(rdns.has_value());
  const Bytes cn = seq({oid(oids::kCommonName), tlv(P, str("b"))});
  const Bytes c = seq({oid(oids::kCountry), tlv(P, str("CN"))});
  const Bytes o = seq({oid(oids::kOrganization), tlv(P, str("x"))});
  EXPECT_EQ(tohex(encodeSubjectName(*rdns)), tohex(seq({set({cn, c}), set({o})})));
}

// Positions count characters from 1, not bytes: the last comma of "CN=张三," is character 6 though
// it is byte 10. A fault in the type points at the start of the type. A value that is too long or
// of the wrong form points at its first character, as with "SERIALNUMBER=a@b" at 14 rather than at
// the @.
TEST(SubjectText, NamesWhereItIsWrong) {
  // One character over the limit of 64. These three texts are named variables because the rows
  // hold string_views, which would dangle if they pointed at temporaries.
  const std::string tooLong = "CN=" + std::string(65, 'a');
  const std::string control = "CN=a,O=\x01";
  // The byte ff cannot occur anywhere in UTF-8.
  const std::string notUtf8 = "CN=\xff";
  const struct {
    std::string_view text;
    std::string_view message;
  } rows[] = {
      {"", "为空: 请写出主题，例如 \"CN=张三,O=某公司,C=CN\""},
      {"   ", "为空: 请写出主题，例如 \"CN=张三,O=某公司,C=CN\""},
      {"CN", "第 1 个字符: \"CN\" 后缺少 \"=\" (每个属性写作 类型=值)"},
      {"CN=a,O", "第 6 个字符: \"O\" 后缺少 \"=\" (每个属性写作 类型=值)"},
      {"=x", "第 1 个字符: \"=\" 前缺少属性类型"},
      {"CN=a,XX=1", "第 6 个字符: 未知的属性 \"XX\" (可用 CN、O、OU、C、ST、L、STREET、POSTALCODE、SERIALNUMBER 或点分的 OID)"},
      {"EMAIL=a", "第 1 个字符: 未知的属性 \"EMAIL\" (可用 CN、O、OU、C、ST、L、STREET、POSTALCODE、SERIALNUMBER 或点分的 OID)"},
      {"CN=", "第 4 个字符: CN 的值为空"},
      {"CN=  ,O=x", "第 6 个字符: CN 的值为空"},
      {"CN=张三,", "第 6 个字符: \",\" 后缺少属性"},
      {"CN=a+", "第 5 个字符: \"+\" 后缺少属性"},
      {"CN=a<b", "第 5 个字符: \"<\" 须写作 \"\\<\""},
      {"CN=a;O=b", "第 5 个字符: \";\" 须写作 \"\\;\""},
      {"CN=\"a\"", "第 4 个字符: \"\"\" 须写作 \"\\\"\""},
      {"CN=a\\", "第 5 个字符: 转义符 \"\\\" 后没有字符"},
      {"CN=a\\x", "第 5 个字符: \"\\x\" 不是转义: \"\\\" 只能写在 , + \" \\ < > ; # = 和空格之前"},
      {"C=CHN", "第 3 个字符: C 的值须为两个字母的国家代码 (如 CN)，而不是 \"CHN\""},
      {"C=中国", "第 3 个字符: C 的值须为两个字母的国家代码 (如 CN)，而不是 \"中国\""},
      {"C=C1", "第 3 个字符: C 的值须为两个字母的国家代码 (如 CN)，而不是 \"C1\""},
      {"SERIALNUMBER=a@b", "第 14 个字符: SERIALNUMBER 的值只能用 PrintableString 的字符 (字母、数字、空格和 ' ( ) + , - . / : = ?)"},
      {tooLong, "第 4 个字符: CN 的值有 65 个字符，超过上限 64 个 (X.520)"},
      {control, "第 8 个字符: 控制字符不能写在名称中"},
      {notUtf8, "第 4 个字符: 不是有效的 UTF-8 文字"},
      {"2.5.4.12=#zz", "第 10 个字符: 2.5.4.12 的值 \"#...\" 须为一个 DER 字符串元素的十六进制 (如 #0c03616263)"},
      {"2.5.4.12=#020101", "第 10 个字符: 2.5.4.12 的值 \"#...\" 须为一个 DER 字符串元素的十六进制 (如 #0c03616263)"},
      {"2.5.4.12=#0c0161ff", "第 10 个字符: 2.5.4.12 的值 \"#...\" 须为一个 DER 字符串元素的十六进制 (如 #0c03616263)"},
      {"2.5.4.12=#0c00", "第 10 个字符: 2.5.4.12 的值为空"},
      {"CN=#0c0161 62", "第 12 个字符: CN 的十六进制值中不能有空格"},
  };
  for (const auto& row : rows) {
    auto rdns = readSubjectText(row.text);
    ASSERT_FALSE(rdns.has_value()) << row.text;
    EXPECT_EQ(rdns.error().message, row.message) << row.text;
    EXPECT_EQ(rdns.error().kind, ErrorKind::invalidArgument) << row.text;
  }
  // The text has no "=", so getting the length message shows that the size is checked before the
  // text is read. The expected message spells out 65537 and 65536, so it must change along with
  // kMaxNameTextBytes.
  const std::string huge(kMaxNameTextBytes + 1, 'a');
  EXPECT_EQ(readSubjectText(huge).error().message, "太长: 65537 字节，最多 65536 字节");
}

TEST(AltNamesText, ReadsEachKindInOrder) {
  const struct {
    std::string_view text;
    // The expected SEQUENCE of GeneralNames. Its context tags are 82 for a DNS name, 81 for an
    // email address and 87 for an IP address, which is stored as 4 or 16 raw bytes. Only the first
    // colon ends the type, or "IP:2001:db8::1" could not be read.
    Bytes names;
  } rows[] = {
      {"DNS:www.example.cn", seq({tlv(0x82, str("www.example.cn"))})},
      {"dns:a.example, IP:10.0.0.1,email:zs@example.cn",
       seq({tlv(0x82, str("a.example")), tlv(0x87, {10, 0, 0, 1}), tlv(0x81, str("zs@example.cn"))})},
      {"IP:2001:db8::1", seq({tlv(0x87, unhex("20010db8000000000000000000000001"))})},
      {"DNS:*.example.cn,DNS:xn--fiqs8s", seq({tlv(0x82, str("*.example.cn")), tlv(0x82, str("xn--fiqs8s"))})},
  };
  for (const auto& row : rows) {
    auto names = readAltNamesText(row.text);
    ASSERT_TRUE(names.has_value()) << row.text << ": " << names.error().message;
    EXPECT_EQ(tohex(*names), tohex(row.names)) << row.text;
  }
}

TEST(AltNamesText, NamesWhereItIsWrong) {
  const struct {
    std::string_view text;
    std::string_view message;
  } rows[] = {
      {"", "为空: 请写出名称，例如 \"DNS:www.example.cn,IP:10.0.0.1\""},
      {"DNS", "第 1 个字符: \"DNS\" 后缺少 \":\" (每个名称写作 类型:值，如 DNS:www.example.cn)"},
      {"URI:http://x", "第 1 个字符: 未知的名称类型 \"URI\" (可用 DNS、IP、email)"},
      {"DNS:", "第 5 个字符: DNS 名称为空"},
      {"DNS:a,", "第 6 个字符: \",\" 后缺少名称"},
      {"DNS:签名.中国", "第 5 个字符: DNS 名称须为 ASCII (国际化域名请写成 xn-- 形式): \"签名.中国\""},
      {"DNS:a..b", "第 5 个字符: 不是域名: \"a..b\" (标签之间用一个点隔开)"},
      {"DNS:a.example,IP:300.1.1.1", "第 18 个字符: 不是 IP 地址: \"300.1.1.1\""},
      {"email:nobody", "第 7 个字符: 不是电子邮件地址: \"nobody\""},
      {"email:张@example.cn", "第 7 个字符: 不是电子邮件地址: \"张@example.cn\""},
  };
  for (const auto& row : rows) {
    auto names = readAltNamesText(row.text);
    ASSERT_FALSE(names.has_value()) << row.text;
    EXPECT_EQ(names.error().message, row.message) << row.text;
  }
}

}  // namespace
