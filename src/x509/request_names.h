// The names a certificate request asks for, as a user types them: the
// subject in the one-line form the reports print ("CN=张三,O=某公司,C=CN"),
// and the subject alternative names of csr --san ("DNS:a.example,IP:10.0.0.1").
// Both are read into DER; a fault names the character where it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// One attribute of the subject as it will be written: its type (dotted OID)
// and its value element (identifier, length and contents).
struct SubjectAttribute {
  std::string type;
  std::vector<uint8_t> value;
};

// A relative distinguished name: the attributes typed joined by "+".
using SubjectRdn = std::vector<SubjectAttribute>;

// The longest --subject and --san texts read, in bytes: a name longer than
// this is not a name any CA issues.
inline constexpr size_t kMaxNameTextBytes = 64 * 1024;

// The subject text, read as the reports write a name: attributes "TYPE=value"
// separated by "," (a new RDN) or "+" (the same RDN), in the order written.
// TYPE is CN, SERIALNUMBER, C, ST, L, STREET, POSTALCODE, O or OU (any case)
// or a dotted OID. In a value a backslash takes the next character as it is
// (the reports escape , + " \ < > ; and a leading "#" or a blank at either
// end); unescaped blanks around types and values are dropped; "#" and hex
// digits at the start give the value element's DER itself (a string type),
// as the reports write attributes of other types. The string type is
// PrintableString when every character of the value allows it (C is always
// two letters, SERIALNUMBER always PrintableString), UTF8String otherwise.
// Faults (invalidArgument), each one line naming the character (from 1):
// "第 N 个字符: 未知的属性 \"X\" (...)", "... CN 的值为空", "... 缺少 \"=\"", "... \"<\" 须写作 \"\\<\"",
// "... 转义符 \"\\\" 后没有字符", a value over its X.520 length, a C that is not two
// letters, a SERIALNUMBER that is not PrintableString, text that is not UTF-8
// or holds control characters.
Result<std::vector<SubjectRdn>> readSubjectText(std::string_view text);

// The Name element (SEQUENCE OF SET OF AttributeTypeAndValue) of the RDNs,
// the attributes of each SET in DER order.
std::vector<uint8_t> encodeSubjectName(const std::vector<SubjectRdn>& rdns);

// The --san text: "TYPE:value" items separated by ",", TYPE one of DNS, IP
// and email (any case), as the GeneralNames of a subject alternative name
// extension (its extnValue contents) in the order written. A DNS name is
// ASCII (an internationalised one in its xn-- form), labels joined by single
// dots ("*" allowed); an IP address IPv4 or IPv6; an email address an RFC
// 2821 mailbox in ASCII. Faults as readSubjectText's: "第 N 个字符: 未知的名称类型
// \"X\" (可用 DNS、IP、email)", "... DNS 名称为空", "... 不是 IP 地址: \"x\"", ...
Result<std::vector<uint8_t>> readAltNamesText(std::string_view text);
