// The whole of a certificate as cert-info prints it: every field and every
// extension, names as their one-line text, and what cannot be read in detail
// as hex. Texts from the certificate have their control characters escaped,
// so that every fact stays on its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/keys.h"
#include "facts/findings.h"
#include "x509/general_name.h"

// The lines of one certificate, from its version to its last extension.
void printCertificateDetails(std::string& out, const CertificateFacts& certificate, OutputForm form);

// "DNS: example.com", "IP: 192.0.2.1", "目录名: CN=...", ...
std::string formatGeneralName(const GeneralName& name, bool constraint = false);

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
