// The whole of a certificate as cert-info prints it: every field and every
// extension, names as their one-line text, and what cannot be read in detail
// as hex. Texts from the certificate have their control characters and
// bidirectional controls escaped (escapeControlsAndBidi), so that every fact
// stays on its line and reads in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/keys.h"
#include "facts/findings.h"
#include "x509/general_name.h"

// The most entries of its extensions (general names, key-usage and reason
// bits, purposes, distribution points, access descriptions, policies, their
// qualifiers and notice numbers, subtrees) that one certificate's report
// shows in all, text or JSON: past them, each list says how many of its
// entries it left out. A report's size and its work stay in proportion to
// what it shows, however many entries a hostile extension packs.
inline constexpr size_t kMaxShownEntries = 1000;

// What is left of kMaxShownEntries while one certificate is rendered.
struct ShownBudget {
  size_t left = kMaxShownEntries;
  // Takes one entry; false when none is left.
  bool take() {
    if (left == 0) return false;
    --left;
    return true;
  }
};

// The lines of one certificate, from its version to its last extension.
void printCertificateDetails(std::string& out, const CertificateFacts& certificate, OutputForm form);

// Extensions as printCertificateDetails prints a certificate's, under the
// line "<heading> (N 项):" (a certification request's requested extensions).
void printExtensionList(std::string& out, std::string_view heading, const std::vector<CertificateExtension>& extensions,
                        OutputForm form);

// The value of a general name as data, the same for every renderer, which
// adds its own label, escapes and marks: the name as the certificate has it
// (dNSName, rfc822Name, URI, an otherName's text), an address as its text
// ("192.0.2.1"; in a constraint "10.0.0.0/255.0.0.0"), a directory name as
// displayString writes it, a registered ID or an otherName's type dotted
// (registeredID only), and otherwise the octets in upper-case hex (an
// iPAddress of another length, x400Address, ediPartyName, an otherName's
// value of another type, an unreadable name).
std::string generalNameValue(const GeneralName& name, bool constraint = false);

// Whether an iPAddress holds an address (4 or 16 octets; in a constraint an
// address and its mask, 8 or 32), so that its value is the address's text.
bool holdsAddress(const GeneralName& name, bool constraint);

// "DNS: example.com", "IP: 192.0.2.1", "目录名: CN=...", ..., with the
// certificate's text escaped for the terminal; a name that breaks its
// IA5String quoted and marked as not valid.
std::string formatGeneralName(const GeneralName& name, bool constraint = false);

// How many entries items[from], items[from + 1], ... stand for: one each, but
// the rest of a list that its reader kept as one entry past kMaxDetailEntries
// as many as the elements it splits into (GeneralName::entries).
template <class Entry>
size_t entriesFrom(const std::vector<Entry>& items, size_t from) {
  if (from >= items.size()) return 0;
  if constexpr (requires { items.back().entries; }) return items.size() - from + items.back().entries - 1;
  return items.size() - from;
}

// "…(另有 N 项未显示，每张证书的扩展最多显示 1000 项)"
std::string omittedNote(size_t count);

// The role's words: "签名证书", "加密证书"; empty for none.
std::string_view roleName(CertificateRole role);

// "2026-12-15 13:01:35 UTC", "2049-12-31 23:59:59 +08:00": the clock time as
// the certificate wrote it.
std::string formatInstant(const DateTime& t);

// Where a validity stands: "有效，还剩 3650 天", "已过期 12 天", "尚未生效".
std::string formatValidityState(const CertificateFacts& certificate);

// Lines longer than kMaxLineBytes are cut at a character boundary and end
// with a note giving their whole length.
inline constexpr size_t kMaxLineBytes = 64 * 1024;
void cutLongLines(std::string& text);
