/*
 * Renders a parsed certificate, or a bare list of extensions, as labelled Chinese text lines
 * appended to the caller's string. printCertificateDetails writes the fixed fields, then the
 * public key through a visitor over the key variant, then fingerprints, role and extensions. One
 * ExtensionText object prints the extensions of one report and carries the ShownBudget they share,
 * so entries spent on an early extension are missing for a later one. General names go through
 * formatGeneralName, which labels and escapes the plain value from generalNameValue. cutLongLines
 * is a separate pass over finished text.
 */
#include "display/certificate_text.h"

#include <cstdio>
#include <span>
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
std::string shown(std::string_view text) { return escapeControlsAndBidi(text); }

// Raw output gets lower-case digits and the other forms upper-case, since the second argument of
// hexEncode selects upper case.
std::string hexOf(Bytes bytes, OutputForm form) { return hexEncode(bytes, form != OutputForm::raw); }

// Appends the value as it stands, so a caller passes certificate text through shown first; a
// newline inside the value would otherwise start what looks like a line of its own.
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

// Supplies headings and nothing else: an extension whose OID is not listed still prints, under the
// bare OID (see print).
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

// The names of the bits set, at most as many as the budget takes, then the
// note of those left out.
std::string bitNames(const BitStringValue& bits, std::span<const std::string_view> names, ShownBudget& budget) {
  std::string out;
  // nextSet jumps from one set bit to the next, and the loop ends once it returns size() or more,
  // so clear bits take nothing from the budget.
  for (size_t n = bits.nextSet(0); n < bits.size(); n = bits.nextSet(n + 1)) {
    if (!out.empty()) out += ", ";
    // The separator is already in place when the budget refuses, so the note reads as one more
    // list item. Bit n itself was not printed, hence countSet(n) and not n + 1: with one entry
    // left and bits 0, 5 and 6 set, the name of bit 0 is followed by a note for 2.
    if (!budget.take()) {
      out += omittedNote(bits.countSet(n));
      break;
    }
    // A bit past the end of the name table is shown by its number, as in "bit 12" for a table of
    // nine names.
    out += n < names.size() ? std::string(names[n]) : "bit " + std::to_string(n);
  }
  return out.empty() ? "(无)" : out;
}

void unreadLine(std::string& out, std::string_view indent, const std::vector<uint8_t>& unread, OutputForm form) {
  if (unread.empty()) return;
  line(out, indent, "未能解析的 " + std::to_string(unread.size()) + " 字节", hexOf(unread, form));
}

void omittedLine(std::string& out, std::string_view indent, size_t count) {
  out += indent;
  out += omittedNote(count);
  out += '\n';
}

std::string displayTextOf(const DisplayText& t) { return shown(t.text); }

// The extensions of one certificate, their entries spent from one budget.
class ExtensionText {
 public:
  // Keeps a reference to the output, which has to outlive the object. The budget starts full with
  // each object, so the extensions of one certificate must be printed by the same one; an object
  // per extension would allow 1000 entries for each.
  ExtensionText(std::string& out, OutputForm form) : out_(out), form_(form) {}

  void print(const CertificateExtension& e);

 private:
  // Each entry of `items` printed by `show` while the budget lasts, then one
  // line for the rest.
  template <class Item, class Show>
  void eachShown(const std::vector<Item>& items, std::string_view indent, Show show) {
    // show may spend from the same budget for nested entries, so how many items fit depends on
    // what the earlier ones contain. With 3 entries left and 5 flat items, items 0 to 2 are
    // printed and the note, which ends the loop, counts 2.
    for (size_t i = 0; i < items.size(); ++i) {
      if (!budget_.take()) return omittedLine(out_, indent, entriesFrom(items, i));
      show(items[i]);
    }
  }

  void generalNames(std::string_view indent, const std::vector<GeneralName>& names, bool constraint = false) {
    for (size_t i = 0; i < names.size(); ++i) {
      // The last name can stand for several that its reader kept together, and entriesFrom adds
      // those in: with 3 names, i = 2 and entries = 5 on the last one, the note says 3 - 2 + 5 - 1
      // = 5.
      if (!budget_.take()) return omittedLine(out_, indent, entriesFrom(names, i));
      out_ += indent;
      out_ += formatGeneralName(names[i], constraint);
      out_ += '\n';
    }
  }

  // print picks one of these overloads through std::visit, so a new alternative of the detail
  // variant needs an overload here. An overload starts right after "name: " on the heading line:
  // it either finishes that line, or begins with a newline and puts its parts on indented lines
  // below, and it ends with a newline in both cases.
  void detail(const BasicConstraints& b);
  void detail(const KeyUsage& k);
  void detail(const ExtendedKeyUsage& e);
  void detail(const SubjectKeyIdentifier& k);
  void detail(const AuthorityKeyIdentifier& a);
  void detail(const AlternativeNames& a);
  void detail(const CrlDistributionPoints& c);
  void detail(const InformationAccess& a);
  void detail(const CertificatePolicies& c);
  void detail(const NameConstraints& n);
  void policy(const PolicyInformation& p);
  void subtrees(std::string_view label, const std::vector<GeneralSubtree>& subtrees);

  std::string& out_;
  OutputForm form_;
  ShownBudget budget_;
};

void ExtensionText::detail(const BasicConstraints& b) {
  std::string v = b.cA ? "CA: 是" : "CA: 否";
  if (b.pathLenConstraint) v += "，路径长度限制: " + std::to_string(*b.pathLenConstraint);
  out_ += v + "\n";
  unreadLine(out_, "    ", b.unread, form_);
}

void ExtensionText::detail(const KeyUsage& k) { out_ += bitNames(k.bits, kKeyUsageNames, budget_) + "\n"; }

void ExtensionText::detail(const ExtendedKeyUsage& e) {
  std::string v;
  for (size_t i = 0; i < e.purposes.size(); ++i) {
    if (!v.empty()) v += ", ";
    if (!budget_.take()) {
      v += omittedNote(e.purposes.size() - i);
      break;
    }
    v += withOid(nameOf(kExtendedKeyUsageNames, e.purposes[i]), e.purposes[i]);
  }
  out_ += (v.empty() ? "(无)" : v) + "\n";
  unreadLine(out_, "    ", e.unread, form_);
}

void ExtensionText::detail(const SubjectKeyIdentifier& k) { out_ += hexOf(k.keyIdentifier, form_) + "\n"; }

void ExtensionText::detail(const AuthorityKeyIdentifier& a) {
  out_ += '\n';
  if (a.keyIdentifier) line(out_, "    ", "密钥标识符", hexOf(*a.keyIdentifier, form_));
  if (a.authorityCertIssuer) {
    out_ += "    颁发者名称:\n";
    generalNames("      ", *a.authorityCertIssuer);
  }
  if (a.authorityCertSerialNumber) line(out_, "    ", "颁发者证书序列号 (十六进制)", hexOf(*a.authorityCertSerialNumber, form_));
  unreadLine(out_, "    ", a.unread, form_);
}

void ExtensionText::detail(const AlternativeNames& a) {
  out_ += '\n';
  generalNames("    ", a.names);
}

void ExtensionText::detail(const CrlDistributionPoints& c) {
  out_ += '\n';
  size_t number = 0;
  // The number is raised inside the callback, which runs only for points the budget admits, so the
  // shown points run 1, 2, 3 without gaps. A point takes one entry, and its names and reason bits
  // take more from the same budget before the next point is tried.
  eachShown(c.points, "    ", [&](const DistributionPoint& p) {
    out_ += "    分发点 " + std::to_string(++number) + ":\n";
    if (p.fullName) generalNames("      ", *p.fullName);
    if (p.nameRelativeToCRLIssuer) line(out_, "      ", "相对于 CRL 颁发者的名称", hexOf(*p.nameRelativeToCRLIssuer, form_));
    if (p.reasons) line(out_, "      ", "原因", bitNames(*p.reasons, kReasonFlagNames, budget_));
    if (p.cRLIssuer) {
      out_ += "      CRL 颁发者:\n";
      generalNames("        ", *p.cRLIssuer);
    }
    unreadLine(out_, "      ", p.unread, form_);
  });
}

void ExtensionText::detail(const InformationAccess& a) {
  out_ += '\n';
  eachShown(a.descriptions, "    ", [&](const AccessDescription& d) {
    std::string label = withOid(accessMethodWords(d.accessMethod), d.accessMethod);
    if (d.accessMethod.empty()) label = "(无法解析的访问方法)";
    line(out_, "    ", label, d.accessLocation ? formatGeneralName(*d.accessLocation) : "(无位置)");
    unreadLine(out_, "      ", d.unread, form_);
  });
}

void ExtensionText::policy(const PolicyInformation& p) {
  const std::string id = p.policyIdentifier.empty() ? "(无法解析的策略)" : p.policyIdentifier;
  line(out_, "    ", "策略", p.policyIdentifier == oids::kAnyPolicy ? id + " (anyPolicy)" : id);
  eachShown(p.qualifiers, "      ", [&](const PolicyQualifier& q) {
    if (q.cpsUri) {
      line(out_, "      ", "CPS", shown(*q.cpsUri));
    } else if (q.userNotice) {
      std::string notice;
      if (q.userNotice->noticeRef) {
        const auto& numbers = q.userNotice->noticeRef->noticeNumbers;
        notice += "机构 " + displayTextOf(q.userNotice->noticeRef->organization) + "，编号";
        for (size_t i = 0; i < numbers.size(); ++i) {
          // A notice number costs one entry on top of the one its qualifier took. When none is
          // left the note goes into the notice text itself, and the explicit text below is still
          // printed.
          if (!budget_.take()) {
            notice += " " + omittedNote(numbers.size() - i);
            break;
          }
          notice += " " + BigInt::fromSigned(numbers[i]).toDecimal();
        }
      }
      if (q.userNotice->explicitText) {
        if (!notice.empty()) notice += "；";
        notice += displayTextOf(*q.userNotice->explicitText);
      }
      line(out_, "      ", "用户通知", notice);
    } else {
      line(out_, "      ", "限定符 " + (q.id.empty() ? std::string("(无法解析)") : q.id), hexOf(q.qualifier, form_));
    }
    unreadLine(out_, "        ", q.unread, form_);
  });
  unreadLine(out_, "      ", p.unread, form_);
}

void ExtensionText::detail(const CertificatePolicies& c) {
  out_ += '\n';
  eachShown(c.policies, "    ", [&](const PolicyInformation& p) { policy(p); });
}

void ExtensionText::subtrees(std::string_view label, const std::vector<GeneralSubtree>& subtrees) {
  if (subtrees.empty()) return;
  out_ += "    " + std::string(label) + ":\n";
  eachShown(subtrees, "      ", [&](const GeneralSubtree& t) {
    std::string v = formatGeneralName(t.base, true);
    if (t.minimum || t.maximum) {
      // A minimum that is absent beside a given maximum is written as 0, so a maximum of 2 alone
      // gives "(最小 0，最大 2)".
      v += " (最小 " + std::to_string(t.minimum.value_or(0));
      if (t.maximum) v += "，最大 " + std::to_string(*t.maximum);
      v += ")";
    }
    out_ += "      " + v + "\n";
    unreadLine(out_, "        ", t.unread, form_);
  });
}

void ExtensionText::detail(const NameConstraints& n) {
  out_ += '\n';
  subtrees("允许", n.permittedSubtrees);
  subtrees("排除", n.excludedSubtrees);
  unreadLine(out_, "    ", n.unread, form_);
}

void ExtensionText::print(const CertificateExtension& e) {
  out_ += "  ";
  const std::string_view words = extensionWords(e.id);
  out_ += words.empty() ? e.id : std::string(words) + " (" + e.id + ")";
  if (e.critical) out_ += " [关键]";
  out_ += ": ";
  // monostate means the extension has no parsed detail; only the size of its value is given and
  // the budget is untouched.
  if (std::holds_alternative<std::monostate>(e.detail)) {
    out_ += std::to_string(e.value.size()) + " 字节\n";
    return;
  }
  // start is where the detail text begins, just after ": ", so start - 1 is the blank that is
  // removed when the detail opens with a newline: "X: " followed by a newline becomes "X:"
  // followed by that newline.
  const size_t start = out_.size();
  std::visit(
      [&](const auto& d) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(d)>, std::monostate>) detail(d);
      },
      e.detail);
  if (out_.size() > start && out_[start] == '\n') out_.erase(start - 1, 1);  // details on lines of their own: no blank after the colon
}

// ---- the key ----

void printPublicKey(std::string& out, const CertificateFacts& facts, OutputForm form) {
  const ParsedCertificate& c = facts.certificate;
  line(out, "", "公钥算法", withOid(publicKeyAlgorithmName(c).value_or(""), c.publicKeyAlgorithmOid));
  struct Key {
    std::string& out;
    const CertificateFacts& facts;
    OutputForm form;
    void operator()(const std::monostate&) const { out += "公钥: (算法未知，未解析)\n"; }
    void operator()(const ECPublicKey& k) const {
      line(out, "", "公钥曲线", std::string(curveName(k.curve)) + " (" + std::string(curveOid(k.curve)) + ")");
      formatOutput(out, "公钥(04||X||Y)", uncompressedPoint(k, fieldWidth(k.curve)), form);
      if (auto za = defaultZaOf(facts.certificate)) formatOutput(out, "Z值(ZA, ID=1234567812345678)", *za, form);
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

// Looks at the octet count alone and not at the kind, so the callers in this file check for
// iPAddress first.
bool holdsAddress(const GeneralName& n, bool constraint) {
  const size_t size = n.bytes.size();
  return size == 4 || size == 16 || (constraint && (size == 8 || size == 32));
}

// Returns the text unescaped, so a renderer must escape it for its own output: formatGeneralName
// uses shown, and the JSON writer does its own. A case that leaves the switch by break ends in the
// hex at the bottom.
std::string generalNameValue(const GeneralName& n, bool constraint) {
  using Kind = GeneralName::Kind;
  switch (n.kind) {
    case Kind::otherName: return n.valueText ? *n.valueText : hexEncode(n.bytes, true);
    case Kind::rfc822Name:
    case Kind::dNSName:
    case Kind::uniformResourceIdentifier:
    case Kind::registeredID: return n.text;
    case Kind::directoryName: return n.directoryName ? displayString(*n.directoryName) : hexEncode(n.bytes, true);
    case Kind::iPAddress: {
      const size_t size = n.bytes.size();
      if (!holdsAddress(n, constraint)) break;
      if (size == 8 || size == 32) {
        const Bytes all(n.bytes);
        return formatIPAddress(all.first(size / 2)) + "/" + formatIPAddress(all.subspan(size / 2));
      }
      return formatIPAddress(n.bytes);
    }
    case Kind::x400Address:
    case Kind::ediPartyName:
    case Kind::unreadable: break;
  }
  return hexEncode(n.bytes, true);
}

namespace {

std::string_view generalNameLabel(GeneralName::Kind kind) {
  using Kind = GeneralName::Kind;
  switch (kind) {
    case Kind::otherName: return "其他名称";
    case Kind::rfc822Name: return "邮件";
    case Kind::dNSName: return "DNS";
    case Kind::x400Address: return "X.400 地址";
    case Kind::directoryName: return "目录名";
    case Kind::ediPartyName: return "EDI 方名称";
    case Kind::uniformResourceIdentifier: return "URI";
    case Kind::iPAddress: return "IP";
    case Kind::registeredID: return "注册 ID";
    case Kind::unreadable: break;
  }
  return "无法解析的名称";
}

// The words after a name whose octets break its IA5String.
std::string_view notValidWords(GeneralName::Kind kind) {
  using Kind = GeneralName::Kind;
  if (kind == Kind::dNSName) return " (不是有效的 DNS 名称: 含非 ASCII 字符，RFC 5280 要求 A-label (xn--) 形式)";
  if (kind == Kind::rfc822Name) return " (不是有效的邮件地址: 含非 ASCII 字符，RFC 5280 要求 IA5String)";
  return " (不是有效的 URI: 含非 ASCII 字符，RFC 5280 要求 IA5String)";
}

}  // namespace

std::string formatGeneralName(const GeneralName& n, bool constraint) {
  std::string out(generalNameLabel(n.kind));
  if (n.kind == GeneralName::Kind::otherName) out += " (" + n.text + ")";
  out += ": ";
  if (breaksIA5(n)) {
    out += quote(n.text);
    out += notValidWords(n.kind);
    return out;
  }
  // Five octets, or eight outside a constraint, are no address: the length is put before the hex
  // that generalNameValue falls back to.
  if (n.kind == GeneralName::Kind::iPAddress && !holdsAddress(n, constraint)) {
    out += "(长度 " + std::to_string(n.bytes.size()) + ") ";
  }
  out += shown(generalNameValue(n, constraint));
  return out;
}

std::string omittedNote(size_t count) {
  return "…(另有 " + std::to_string(count) + " 项未显示，每张证书的扩展最多显示 " + std::to_string(kMaxShownEntries) + " 项)";
}

std::string_view roleName(CertificateRole role) {
  switch (role) {
    case CertificateRole::signing: return "签名证书";
    case CertificateRole::encryption: return "加密证书";
    case CertificateRole::none: break;
  }
  return {};
}

std::string formatInstant(const DateTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  std::string out = buf;
  if (t.offsetMinutes == 0) return out + " UTC";
  // The sign is split off because / and % keep it: for -330 minutes, m is 330 and gives "-05:30",
  // while -330 % 60 would be -30.
  const int m = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
  std::snprintf(buf, sizeof buf, " %c%02d:%02d", t.offsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
  return out + buf;
}

std::string formatValidityState(const CertificateFacts& f) {
  if (f.notYetValid) return "尚未生效";
  // secondsLeft is negative here, so it is negated before the division: -90000 gives 1 day, and an
  // expiry less than a day ago gives 0.
  if (f.expired) return "已过期 " + std::to_string((-f.secondsLeft) / kSecondsPerDay) + " 天";
  return "有效，还剩 " + std::to_string(f.secondsLeft / kSecondsPerDay) + " 天";
}

void printCertificateDetails(std::string& out, const CertificateFacts& facts, OutputForm form) {
  const ParsedCertificate& c = facts.certificate;
  // The field counts from 0, so a stored 2 prints as v3.
  line(out, "", "版本", "v" + std::to_string(c.version + 1));
  line(out, "", "序列号", c.serialNumber.toDecimal());
  line(out, "", "序列号 (十六进制)", hexOf(c.serialNumberBytes, form));
  line(out, "", "签名算法", withOid(signatureAlgorithmName(c).value_or(""), c.signatureAlgorithmOid));
  line(out, "", "颁发者", shown(displayString(c.issuer)));
  line(out, "", "主题", shown(displayString(c.subject)));
  line(out, "", "有效期开始", formatInstant(c.notBefore));
  line(out, "", "有效期结束", formatInstant(c.notAfter));
  line(out, "", "有效期状态", formatValidityState(facts));
  printPublicKey(out, facts, form);
  const Fingerprints fingerprints = fingerprintsOf(facts.certificate);
  line(out, "", "指纹 (SM3)", hexOf(fingerprints.sm3, form));
  line(out, "", "指纹 (SHA-256)", hexOf(fingerprints.sha256, form));
  line(out, "", "指纹 (SHA-1)", hexOf(fingerprints.sha1, form));
  if (facts.role != CertificateRole::none) line(out, "", "证书角色", roleName(facts.role));
  if (c.extensions.empty()) {
    out += "扩展: (无)\n";
    return;
  }
  out += "扩展 (" + std::to_string(c.extensions.size()) + " 项):\n";
  ExtensionText extensions(out, form);
  for (const auto& e : c.extensions) extensions.print(e);
}

void printExtensionList(std::string& out, std::string_view heading, const std::vector<CertificateExtension>& extensions,
                        OutputForm form) {
  // An empty list still gets its heading, with a count of 0, where printCertificateDetails writes
  // words for none. The object below brings its own budget, separate from that of a certificate
  // printed alongside.
  out += std::string(heading) + " (" + std::to_string(extensions.size()) + " 项):\n";
  ExtensionText text(out, form);
  for (const auto& e : extensions) text.print(e);
}

void cutLongLines(std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool hasEnd = end != std::string::npos;
    if (!hasEnd) end = text.size();
    const size_t length = end - start;
    // length leaves out the newline, so a line of exactly kMaxLineBytes is kept whole. A last line
    // without a newline gets none added, but a cut line ends in one in either case.
    if (length <= kMaxLineBytes) {
      out.append(text, start, length + (hasEnd ? 1 : 0));
    } else {
      // The line is longer than the limit, so text[cut] lies inside it. Stepping back over
      // continuation octets (10xxxxxx) keeps characters whole: if a three-octet character starts
      // one octet before the limit, cut moves back by one and that character is dropped entirely.
      size_t cut = start + kMaxLineBytes;
      while (cut > start && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;  // a character boundary
      out.append(text, start, cut - start);
      out += " …(此行共 " + std::to_string(length) + " 字节，超过 " + std::to_string(kMaxLineBytes) + " 字节的部分未显示)\n";
    }
    start = end + 1;
  }
  text = std::move(out);
}
