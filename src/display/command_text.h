// The text each command prints from its findings. Every function writes the
// lines of the facts found, in the command's layout, and then the error line
// "错误: <message>" when the command failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/keys.h"
#include "facts/findings.h"

// sm2-info: the full report of a container.
void printSM2InfoText(std::string& out, const Findings& findings, OutputForm form);
// sm2-pubkey and sm2-privkey: the file, the certificate's subject and the key.
void printSM2PubKeyText(std::string& out, const Findings& findings, OutputForm form);
void printSM2PrivKeyText(std::string& out, const Findings& findings, OutputForm form);
// cert-pubkey: the file, subject, issuer and validity dates, then the key.
void printCertPubKeyText(std::string& out, const Findings& findings, OutputForm form);
// key-privkey: the file and the private key.
void printKeyPrivKeyText(std::string& out, const Findings& findings, OutputForm form);
// derive-pubkey: the public key of the scalar.
void printDerivePubKeyText(std::string& out, const Findings& findings, OutputForm form);

// cert-info: every fact of each certificate of the file, numbered when there
// are several; lines longer than 64 KiB cut with a note.
void printCertInfoText(std::string& out, const Findings& findings, OutputForm form);

// cert-verify: each link of the path, its signature and the checks beside it,
// then the verdict.
void printCertVerifyText(std::string& out, const Findings& findings, OutputForm form);

// pfx-info: the MAC and schemes of a PKCS#12 file, each certificate as
// cert-info shows it with its friendly name and local key id, then each key
// (elliptic-curve keys with their scalar, others named with their size) and
// the certificate it belongs to.
void printPfxInfoText(std::string& out, const Findings& findings, OutputForm form);

// show: what the input is, then the report of the command for that kind.
void printShowText(std::string& out, const Findings& findings, OutputForm form);

// export: the bytes of the form asked for, as they are (PEM text or DER), or
// the error line.
void printExportText(std::string& out, const Findings& findings, OutputForm form);

// key-match: the key's and the certificate's public points and the verdict.
void printKeyMatchText(std::string& out, const Findings& findings, OutputForm form);

// ---- keygen, csr; requests and bundles ----

// keygen: the key's bytes in the form asked for, as export writes them.
void printKeygenText(std::string& out, const Findings& findings, OutputForm form);
// csr: the request, PEM ("CERTIFICATE REQUEST") or DER with --der.
void printCsrText(std::string& out, const Findings& findings, OutputForm form);
// The note that goes to standard error under a data command's output, when
// there is one: export --to sm2's on the container's weak protection.
void printDataNote(std::string& out, const Findings& findings);
// show: a certification request, its subject, key, requested extensions
// and the check of its signature.
void printRequestText(std::string& out, const Findings& findings, OutputForm form);
// The lines of a PKCS#7 bundle above its certificates (show, cert-info).
void printBundleLines(std::string& out, const BundleFacts& bundle);
// scan: one table of every entry (each certificate and key a row, with what
// it relates to), display widths counted for Chinese, expiring and expired
// certificates marked; then the summary line.
void printScanText(std::string& out, const Findings& findings, OutputForm form);
// scan's progress line on a console: files read of files found, files per second.
std::string scanProgressLine(size_t done, size_t found, uint64_t perSecond);
// Key-derivation work (units of about a nanosecond of one core) as the time
// it takes: "0.6 毫秒", "12.0 秒".
std::string derivationTimeText(uint64_t work);

// "错误: <message>\n" when the findings end in an error; "错误: <summary>
// [<message>]\n" when a newer command explained it (commands/error_texts.h).
void printErrorLine(std::string& out, const Findings& findings);

// The SM2 commands: the report of what was done (key, identifier, data,
// layout or form, the result as hex and base64), or with --raw only the
// result's bytes. sm2-verify ends in its verdict, and when the reading asked
// for fails, the other reading that verifies; sm2-decrypt lists the layouts
// it tried when none opened.
void printSm2SignText(std::string& out, const Findings& findings, OutputForm form);
void printSm2VerifyText(std::string& out, const Findings& findings, OutputForm form);
void printSm2EncryptText(std::string& out, const Findings& findings, OutputForm form);
void printSm2DecryptText(std::string& out, const Findings& findings, OutputForm form);
void printSm2ConvertText(std::string& out, const Findings& findings, OutputForm form);
void printSm2DigestText(std::string& out, const Findings& findings, OutputForm form);
