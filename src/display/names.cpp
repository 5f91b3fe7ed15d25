#include "display/names.h"

#include <array>
#include <string_view>

#include "der/oids.h"
#include "der/strings.h"
#include "der/writer.h"
#include "text/hex.h"
#include "text/quote.h"
#include "text/utf8.h"

namespace {

struct NamedType {
  std::string_view oid;
  std::string_view shortName;
};

// Grouped in this order; printed in the reverse one.
constexpr std::array<NamedType, 7> kGroupedTypes{{
    {oids::kCountry, "C"},
    {oids::kProvince, "ST"},
    {oids::kLocality, "L"},
    {oids::kStreetAddress, "STREET"},
    {oids::kPostalCode, "POSTALCODE"},
    {oids::kOrganization, "O"},
    {oids::kOrganizationalUnit, "OU"},
}};
// Only the last value of each of these is printed, and only when not empty.
constexpr NamedType kCommonName{oids::kCommonName, "CN"};
constexpr NamedType kSerialNumber{oids::kSerialNumber, "SERIALNUMBER"};

const NamedType* namedType(std::string_view type) {
  for (const auto& t : kGroupedTypes) {
    if (t.oid == type) return &t;
  }
  if (type == kCommonName.oid) return &kCommonName;
  if (type == kSerialNumber.oid) return &kSerialNumber;
  return nullptr;
}

// The value with a backslash before , + " \ < > ; anywhere, before a leading
// or trailing blank and before a leading #. Octets that are not UTF-8 become
// U+FFFD.
std::string escapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  bool first = true;
  for (size_t i = 0; i < value.size();) {
    Utf8Char c = decodeUtf8(value, i);
    i += c.length;
    char32_t r = c.valid ? c.rune : U'\uFFFD';
    bool last = i == value.size();
    bool escape = false;
    switch (r) {
      case ',': case '+': case '"': case '\\': case '<': case '>': case ';':
        escape = true;
        break;
      case ' ':
        escape = first || last;
        break;
      case '#':
        escape = first;
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    appendUtf8(out, r);
    first = false;
  }
  return out;
}

// An attribute of a type without a short name: "oid=#" and the hex of the
// value as a PrintableString or UTF8String, or "oid=" and the escaped text
// when the value is not UTF-8.
std::string otherAttribute(const AttributeTypeAndValue& a) {
  if (!isValidUtf8(a.value)) return a.type + "=" + escapeValue(a.value);
  const Bytes bytes = asBytes(a.value);
  der::Writer w;
  w.add(der::isPrintableString(bytes) ? der::kPrintableString : der::kUtf8String, bytes);
  return a.type + "=#" + hexEncode(w.bytes(), false);
}

std::string namedAttribute(const NamedType& t, std::string_view value) {
  std::string out(t.shortName);
  out += '=';
  out += escapeValue(value);
  return out;
}

}  // namespace

std::string displayString(const DistinguishedName& name) {
  // Each group is already rendered, its attributes joined by "+".
  std::vector<std::string> groups;
  for (const auto& a : name) {
    if (!namedType(a.type)) groups.push_back(otherAttribute(a));
  }
  for (const auto& t : kGroupedTypes) {
    std::string group;
    for (const auto& a : name) {
      if (a.type != t.oid) continue;
      if (!group.empty()) group += '+';
      group += namedAttribute(t, a.value);
    }
    if (!group.empty()) groups.push_back(std::move(group));
  }
  for (const NamedType* t : {&kCommonName, &kSerialNumber}) {
    const AttributeTypeAndValue* lastOne = nullptr;
    for (const auto& a : name) {
      if (a.type == t->oid) lastOne = &a;
    }
    if (lastOne && !lastOne->value.empty()) groups.push_back(namedAttribute(*t, lastOne->value));
  }
  std::string out;
  for (size_t i = groups.size(); i-- > 0;) {
    out += groups[i];
    if (i > 0) out += ',';
  }
  return out;
}

void printPathLine(std::string& out, std::string_view label, std::string_view path) {
  out += label;
  out += ": ";
  out += escapeControlsAndBidi(path);
  out += '\n';
}

void printReleasedFileLine(std::string& out, std::string_view path) {
  out += "文件: ";
  out += escapeControls(path);
  out += '\n';
}

void printFileLine(std::string& out, std::string_view path) { printPathLine(out, "文件", path); }

std::string_view materialKindName(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::sm2Container: return "CFCA SM2 容器 (.sm2)";
    case MaterialKind::privateKeyInfo: return "PKCS#8 私钥 (未加密)";
    case MaterialKind::encryptedPrivateKeyInfo: return "PKCS#8 私钥 (已加密)";
    case MaterialKind::ecPrivateKey: return "SEC 1 EC 私钥";
    case MaterialKind::pkcs12: return "PKCS#12 (PFX) 文件";
    case MaterialKind::certificate: return "X.509 证书";
    case MaterialKind::certificateBundle: return "X.509 证书链/证书包";
    case MaterialKind::subjectPublicKeyInfo: return "公钥 (SubjectPublicKeyInfo)";
    case MaterialKind::envelopedKey: return "GM/T 0009 SM2 数字信封 (SM2EnvelopedKey)";
    case MaterialKind::hexPrivateKey: return "十六进制私钥标量 (SM2)";
    case MaterialKind::hexPublicKey: return "十六进制公钥 (SM2)";
    case MaterialKind::certificationRequest: return "PKCS#10 证书请求 (CSR)";
    case MaterialKind::pkcs7Bundle: return "PKCS#7 证书包 (.p7b)";
    case MaterialKind::unknown: break;
  }
  return "未知";
}
