/*
 * Renders one certificate as labelled lines of Chinese text. printCertificateDetails writes the
 * fixed fields and hands the key and each extension to a visitor over their variants, which picks
 * the printer for the decoded type. The printers append to one shared string, so their order is
 * the order on screen, and bytes that a decoder could not read are shown in hexadecimal beside
 * what it could. cutLongLines is a separate pass for the finished text.
 */
#include "display/certificate_text.h"

#include <cstdio>
#include <variant>

#include "der/oids.h"
#include "der/pem.h"
#include "display/algorithm_names.h"
#include "display/names.h"
#include "text/hex.h"
#include "text/ip_address.h"
#include "text/quote.h"
#include "text/utf8.h"
#include "x509/extension_names.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Certificate texts as one safe line each.
std::string shown(std::string_view text) { return escapeControls(text); }

std::string hexOf(Bytes bytes, OutputForm form) { return hexEncode(bytes, form != OutputForm::raw); }

void line(std::string& out, std::string_view indent, std::string_view label, std::string_view value) {
  out += indent;
  out += label;
  out += ": ";
  out += value;
  out += '\n';
}

// "name (oid)", or the OID alone when it has no name here.
std::string withOid(std::string_view name, std::string_view oid) {
  if (name.empty()) return std::string(oid);
  return std::string(name) + " (" + std::string(oid) + ")";
}

struct ExtensionLabel {
  std::string_view oid;
  std::string_view words;
};

// An OID missing from this table is no error: its extension is shown by the OID alone, and its
// details are still printed if they were decoded.
constexpr ExtensionLabel kExtensionLabels[] = {
    {oids::kBasicConstraints, "基本约束"},
    {oids::kKeyUsage, "密钥用法"},
    {oids::kExtKeyUsage, "扩展密钥用法"},
    {oids::kSubjectKeyId, "使用者密钥标识符"},
    {oids::kAuthorityKeyId, "颁发机构密钥标识符"},
    {oids::kSubjectAltName, "使用者备用名称"},
    {oids::kIssuerAltName, "颁发者备用名称"},
    {oids::kCrlDistributionPoints, "CRL 分发点"},
    {oids::kAuthorityInfoAccess, "颁发机构信息访问"},
    {oids::kSubjectInfoAccess, "使用者信息访问"},
    {oids::kCertificatePolicies, "证书策略"},
    {oids::kNameConstraints, "名称约束"},
};

std::string_view extensionWords(std::string_view oid) {
  for (const auto& l : kExtensionLabels) {
    if (l.oid == oid) return l.words;
  }
  return {};
}

std::string_view accessMethodWords(std::string_view oid) {
  if (oid == oids::kAccessOcsp) return "OCSP";
  if (oid == oids::kAccessCaIssuers) return "CA 颁发者";
  if (oid == oids::kAccessTimeStamping) return "时间戳";
  if (oid == oids::kAccessCaRepository) return "CA 仓库";
  return {};
}

std::string bitNames(const BitStringValue& bits, Bytes /*unused*/, const std::string_view* names, size_t count) {
  std::string out;
  for (size_t n = 0; n < bits.size(); ++n) {
    // The position of a bit is its index in `names`. A set bit past the table is shown by number,
    // so with nine names bit 9 reads "bit 9" instead of vanishing.
    if (!bits.test(n)) continue;
    if (!out.empty()) out += ", ";
    out += n < count ? std::string(names[n]) : "bit " + std::to_string(n);
  }
  return out.empty() ? "(无)" : out;
}

std::string keyUsageNames(const BitStringValue& bits) {
  return bitNames(bits, {}, kKeyUsageNames.data(), kKeyUsageNames.size());
}

std::string reasonNames(const BitStringValue& bits) {
  return bitNames(bits, {}, kReasonFlagNames.data(), kReasonFlagNames.size());
}

void unreadLine(std::string& out, std::string_view indent, const std::vector<uint8_t>& unread, OutputForm form) {
  // Does nothing when all was read, so the printers can call it without a test of their own.
  if (unread.empty()) return;
  line(out, indent, "未能解析的 " + std::to_string(unread.size()) + " 字节", hexOf(unread, form));
}

void generalNames(std::string& out, std::string_view indent, const std::vector<GeneralName>& names,
                  bool constraint = false) {
  for (const auto& n : names) {
    out += indent;
    out += formatGeneralName(n, constraint);
    out += '\n';
  }
}

std::string displayTextOf(const DisplayText& t) { return shown(t.text); }

// ---- one extension ----

void printDetail(std::string& out, const BasicConstraints& b, OutputForm form) {
  std::string v = b.cA ? "CA: 是" : "CA: 否";
  if (b.pathLenConstraint) v += "，路径长度限制: " + std::to_string(*b.pathLenConstraint);
  out += v + "\n";
  unreadLine(out, "    ", b.unread, form);
}

void printDetail(std::string& out, const KeyUsage& k, OutputForm) { out += keyUsageNames(k.bits) + "\n"; }

void printDetail(std::string& out, const ExtendedKeyUsage& e, OutputForm form) {
  std::string v;
  for (const auto& p : e.purposes) {
    if (!v.empty()) v += ", ";
    v += withOid(nameOf(kExtendedKeyUsageNames, p), p);
  }
  out += (v.empty() ? "(无)" : v) + "\n";
  unreadLine(out, "    ", e.unread, form);
}

void printDetail(std::string& out, const SubjectKeyIdentifier& k, OutputForm form) {
  out += hexOf(k.keyIdentifier, form) + "\n";
}

void printDetail(std::string& out, const AuthorityKeyIdentifier& a, OutputForm form) {
  // Starting with a line feed leaves the extension's name alone on its line. printExtension looks
  // for exactly this first character, so a printer that writes several lines must begin with it.
  out += '\n';
  if (a.keyIdentifier) line(out, "    ", "密钥标识符", hexOf(*a.keyIdentifier, form));
  if (a.authorityCertIssuer) {
    out += "    颁发者名称:\n";
    generalNames(out, "      ", *a.authorityCertIssuer);
  }
  if (a.authorityCertSerialNumber) line(out, "    ", "颁发者证书序列号 (十六进制)", hexOf(*a.authorityCertSerialNumber, form));
  unreadLine(out, "    ", a.unread, form);
}

void printDetail(std::string& out, const AlternativeNames& a, OutputForm) {
  out += '\n';
  generalNames(out, "    ", a.names);
}

void printDetail(std::string& out, const CrlDistributionPoints& c, OutputForm form) {
  out += '\n';
  size_t number = 0;
  for (const auto& p : c.points) {
    out += "    分发点 " + std::to_string(++number) + ":\n";
    if (p.fullName) generalNames(out, "      ", *p.fullName);
    if (p.nameRelativeToCRLIssuer) line(out, "      ", "相对于 CRL 颁发者的名称", hexOf(*p.nameRelativeToCRLIssuer, form));
    if (p.reasons) line(out, "      ", "原因", reasonNames(*p.reasons));
    if (p.cRLIssuer) {
      out += "      CRL 颁发者:\n";
      generalNames(out, "        ", *p.cRLIssuer);
    }
    unreadLine(out, "      ", p.unread, form);
  }
}

void printDetail(std::string& out, const InformationAccess& a, OutputForm form) {
  out += '\n';
  for (const auto& d : a.descriptions) {
    std::string label = withOid(accessMethodWords(d.accessMethod), d.accessMethod);
    // Without an OID withOid has nothing to show, so the label is replaced before it is used.
    if (d.accessMethod.empty()) label = "(无法解析的访问方法)";
    line(out, "    ", label, d.accessLocation ? formatGeneralName(*d.accessLocation) : "(无位置)");
    unreadLine(out, "      ", d.unread, form);
  }
}

void printDetail(std::string& out, const CertificatePolicies& c, OutputForm form) {
  out += '\n';
  for (const auto& p : c.policies) {
    const std::string id = p.policyIdentifier.empty() ? "(无法解析的策略)" : p.policyIdentifier;
    line(out, "    ", "策略", p.policyIdentifier == oids::kAnyPolicy ? id + " (anyPolicy)" : id);
    for (const auto& q : p.qualifiers) {
      // A CPS address takes precedence over a notice; a qualifier decoded as neither is shown by
      // its identifier and raw bytes.
      if (q.cpsUri) {
        line(out, "      ", "CPS", shown(*q.cpsUri));
      } else if (q.userNotice) {
        std::string notice;
        if (q.userNotice->noticeRef) {
          notice += "机构 " + displayTextOf(q.userNotice->noticeRef->organization) + "，编号";
          for (const auto& n : q.userNotice->noticeRef->noticeNumbers) notice += " " + BigInt::fromSigned(n).toDecimal();
        }
        if (q.userNotice->explicitText) {
          // Both parts of a notice are optional, so the separator is written only when a reference
          // stands before the text.
          if (!notice.empty()) notice += "；";
          notice += displayTextOf(*q.userNotice->explicitText);
        }
        line(out, "      ", "用户通知", notice);
      } else {
        line(out, "      ", "限定符 " + (q.id.empty() ? std::string("(无法解析)") : q.id), hexOf(q.qualifier, form));
      }
      unreadLine(out, "        ", q.unread, form);
    }
    unreadLine(out, "      ", p.unread, form);
  }
}

void printSubtrees(std::string& out, std::string_view label, const std::vector<GeneralSubtree>& subtrees,
                   OutputForm form) {
  if (subtrees.empty()) return;
  out += "    " + std::string(label) + ":\n";
  for (const auto& t : subtrees) {
    // `true` asks for the constraint form, in which an IP address is followed by its mask.
    std::string v = formatGeneralName(t.base, true);
    if (t.minimum || t.maximum) {
      // Either bound brings out the parentheses, and a missing minimum counts as 0: a maximum of 3
      // alone reads "(最小 0，最大 3)".
      v += " (最小 " + std::to_string(t.minimum.value_or(0));
      if (t.maximum) v += "，最大 " + std::to_string(*t.maximum);
      v += ")";
    }
    out += "      " + v + "\n";
    unreadLine(out, "        ", t.unread, form);
  }
}

void printDetail(std::string& out, const NameConstraints& n, OutputForm form) {
  out += '\n';
  printSubtrees(out, "允许", n.permittedSubtrees, form);
  printSubtrees(out, "排除", n.excludedSubtrees, form);
  unreadLine(out, "    ", n.unread, form);
}

void printExtension(std::string& out, const CertificateExtension& e, OutputForm form) {
  out += "  ";
  const std::string_view words = extensionWords(e.id);
  out += words.empty() ? e.id : std::string(words) + " (" + e.id + ")";
  if (e.critical) out += " [关键]";
  out += ": ";
  // An extension that holds no decoded detail is shown by the size of its value only.
  if (std::holds_alternative<std::monostate>(e.detail)) {
    out += std::to_string(e.value.size()) + " 字节\n";
    return;
  }
  // Marks where the detail begins, to tell afterwards whether its printer continued this line or
  // began a new one.
  const size_t start = out.size();
  // The lambda is compiled for every alternative of the variant. The `if constexpr` drops the call
  // for monostate, which has no printDetail overload; a new detail type needs one.
  std::visit(
      [&](const auto& detail) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(detail)>, std::monostate>) printDetail(out, detail, form);
      },
      e.detail);
  // The character before `start` is the blank of the ": " written above, so start - 1 can't fall
  // below the string's beginning.
  if (out.size() > start && out[start] == '\n') out.erase(start - 1, 1);  // details on lines of their own: no blank after the colon
}

// ---- the key ----

void printPublicKey(std::string& out, const CertificateFacts& facts, OutputForm form) {
  const ParsedCertificate& c = facts.certificate;
  line(out, "", "公钥算法", withOid(publicKeyAlgorithmName(c).value_or(""), c.publicKeyAlgorithmOid));
  // A visitor with one overload for each kind of key. It holds references to the arguments of this
  // function and is used only within it. A new key type in the variant needs an overload here, or
  // std::visit does not compile.
  struct Key {
    std::string& out;
    const CertificateFacts& facts;
    OutputForm form;
    void operator()(const std::monostate&) const { out += "公钥: (算法未知，未解析)\n"; }
    void operator()(const ECPublicKey& k) const {
      line(out, "", "公钥曲线", std::string(curveName(k.curve)) + " (" + std::string(curveOid(k.curve)) + ")");
      formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(k, fieldWidth(k.curve)), form);
      // The ID in the label is fixed text, so it is true only as long as facts.za is computed with
      // that ID.
      if (facts.za) formatOutput(out, "Z值(ZA, ID=1234567812345678)", *facts.za, form);
      // The PEM block comes in addition to the lines above, and only when the recognised key
      // carries its encoded SubjectPublicKeyInfo.
      if (form == OutputForm::pem && facts.publicKey && facts.publicKey->subjectPublicKeyInfo) {
        out += "PEM:\n" + pemEncode("PUBLIC KEY", *facts.publicKey->subjectPublicKeyInfo);
      }
    }
    void operator()(const RSAPublicKey& k) const {
      line(out, "", "公钥长度", std::to_string(k.n.bitLength()) + " 位");
      line(out, "", "公钥指数", k.e.toDecimal());
      line(out, "", "公钥模数 (十六进制)", hexOf(k.n.toPadded(0), form));
    }
    void operator()(const DSAPublicKey& k) const {
      line(out, "", "公钥长度", std::to_string(k.p.bitLength()) + " 位");
      line(out, "", "公钥 Y (十六进制)", hexOf(k.y.toPadded(0), form));
    }
    void operator()(const Ed25519PublicKey& k) const { line(out, "", "公钥 (十六进制)", hexOf(k.key, form)); }
  };
  std::visit(Key{out, facts, form}, c.publicKey);
}

}  // namespace

std::string formatGeneralName(const GeneralName& n, bool constraint) {
  using Kind = GeneralName::Kind;
  switch (n.kind) {
    case Kind::otherName:
      // The decoded text is preferred; without it the value's bytes are shown in hexadecimal, as
      // for a directory name that was not decoded.
      return "其他名称 (" + n.text + "): " + (n.valueText ? shown(*n.valueText) : hexEncode(n.bytes, true));
    case Kind::rfc822Name: return "邮件: " + shown(n.text);
    case Kind::dNSName: return "DNS: " + shown(n.text);
    case Kind::x400Address: return "X.400 地址: " + hexEncode(n.bytes, true);
    case Kind::directoryName:
      return "目录名: " + (n.directoryName ? shown(displayString(*n.directoryName)) : hexEncode(n.bytes, true));
    case Kind::ediPartyName: return "EDI 方名称: " + hexEncode(n.bytes, true);
    case Kind::uniformResourceIdentifier: return "URI: " + shown(n.text);
    case Kind::iPAddress: {
      const size_t size = n.bytes.size();
      if (constraint && (size == 8 || size == 32)) {
        const Bytes all(n.bytes);
        return "IP: " + formatIPAddress(all.first(size / 2)) + "/" + formatIPAddress(all.subspan(size / 2));
      }
      if (size == 4 || size == 16) return "IP: " + formatIPAddress(n.bytes);
      return "IP: (长度 " + std::to_string(size) + ") " + hexEncode(n.bytes, true);
    }
    case Kind::registeredID: return "注册 ID: " + n.text;
    // Leaves the switch for the last line, which shows the raw bytes.
    case Kind::unreadable: break;
  }
  return "无法解析的名称: " + hexEncode(n.bytes, true);
}

std::string_view roleName(CertificateRole role) {
  switch (role) {
    case CertificateRole::signing: return "签名证书";
    case CertificateRole::encryption: return "加密证书";
    // No role gives an empty view; printCertificateDetails tests for it first and leaves the line
    // out.
    case CertificateRole::none: break;
  }
  return {};
}

std::string formatInstant(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  // Copies the first part out of buf, which is then used again for the offset.
  std::string out = buf;
  if (t.offsetMinutes == 0) return out + " UTC";
  // The sign is written apart from the digits, because dividing -330 directly would give -5 and
  // -30. This way it reads "-05:30".
  const int m = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
  std::snprintf(buf, sizeof buf, " %c%02d:%02d", t.offsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
  return out + buf;
}

std::string formatValidityState(const CertificateFacts& f) {
  // The order matters: a certificate that is not yet valid would otherwise be reported by the days
  // left until its end.
  if (f.notYetValid) return "尚未生效";
  // secondsLeft is negated to count the time since the end. Both divisions drop the part of a day,
  // so 90000 seconds are 1 day, and anything under 86400 reads as 0 days.
  if (f.expired) return "已过期 " + std::to_string((-f.secondsLeft) / kSecondsPerDay) + " 天";
  return "有效，还剩 " + std::to_string(f.secondsLeft / kSecondsPerDay) + " 天";
}

void printCertificateDetails(std::string& out, const CertificateFacts& facts, OutputForm form) {
  const ParsedCertificate& c = facts.certificate;
  // The encoded version counts from zero: 2 is shown as "v3".
  line(out, "", "版本", "v" + std::to_string(c.version + 1));
  line(out, "", "序列号", c.serialNumber.toDecimal());
  // Taken from the serial number's bytes and not from the number above, so the two lines are
  // independent views of the field.
  line(out, "", "序列号 (十六进制)", hexOf(c.serialNumberBytes, form));
  line(out, "", "签名算法", withOid(signatureAlgorithmName(c).value_or(""), c.signatureAlgorithmOid));
  line(out, "", "颁发者", shown(displayString(c.issuer)));
  line(out, "", "主题", shown(displayString(c.subject)));
  line(out, "", "有效期开始", formatInstant(c.notBefore));
  line(out, "", "有效期结束", formatInstant(c.notAfter));
  line(out, "", "有效期状态", formatValidityState(facts));
  printPublicKey(out, facts, form);
  line(out, "", "指纹 (SM3)", hexOf(facts.fingerprints.sm3, form));
  line(out, "", "指纹 (SHA-256)", hexOf(facts.fingerprints.sha256, form));
  line(out, "", "指纹 (SHA-1)", hexOf(facts.fingerprints.sha1, form));
  if (facts.role != CertificateRole::none) line(out, "", "证书角色", roleName(facts.role));
  // An empty list returns here, so the heading with the count is never written for zero
  // extensions.
  if (c.extensions.empty()) {
    out += "扩展: (无)\n";
    return;
  }
  out += "扩展 (" + std::to_string(c.extensions.size()) + " 项):\n";
  for (const auto& e : c.extensions) printExtension(out, e, form);
}

void cutLongLines(std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool hasEnd = end != std::string::npos;
    if (!hasEnd) end = text.size();
    const size_t length = end - start;
    if (length <= kMaxLineBytes) {
      // The extra byte is the line feed. A last line without one is copied without one.
      out.append(text, start, length + (hasEnd ? 1 : 0));
    } else {
      // text[cut] is the first byte left out, and it exists because the line is longer than the
      // limit. While it is a UTF-8 continuation byte the cut moves back, so a three-byte character
      // that begins one byte before the limit is dropped whole.
      size_t cut = start + kMaxLineBytes;
      while (cut > start && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;  // a character boundary
      out.append(text, start, cut - start);
      // The notice comes on top of the bytes kept, so a cut line can be longer than kMaxLineBytes.
      // A second pass over the same text could therefore cut it again and lose the true length. It
      // also ends in a line feed even if the original line had none.
      out += " …(此行共 " + std::to_string(length) + " 字节，超过 " + std::to_string(kMaxLineBytes) + " 字节的部分未显示)\n";
    }
    // After a last line without a line feed this is one past the size, which ends the loop.
    start = end + 1;
  }
  text = std::move(out);
}
