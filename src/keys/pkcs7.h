// Certificate bundles in PKCS#7 (RFC 2315, the .p7b a CA returns a chain
// in) and in GM/T 0010, which uses the same structures under the SM content
// types: ContentInfo { signedData, SignedData { version, digestAlgorithms,
// contentInfo, certificates [0], crls [1], signerInfos } }.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "x509/certificate.h"

struct CertificateBundle {
  bool gmt0010 = false;  // its content type is GM/T 0010's signedData (1.2.156.10197.6.1.4.2.2)
  // The certificates' DER, in bundle order: the first kMaxBundleItems
  // (keys/recognise.h) of them.
  std::vector<std::vector<uint8_t>> certificates;
  bool moreCertificates = false;  // the bundle held more, framed but not kept
  size_t crls = 0;                // the revocation lists it carries, not read
  size_t signers = 0;             // its SignerInfos, not read: a bundle has none
};

// Whether the bytes begin as a bundle does: SEQUENCE { OBJECT IDENTIFIER
// signedData (RFC 2315's or GM/T 0010's), [0] ... }, in DER or BER (as
// Windows and Java write them); only those first fields are looked at.
bool hasBundleShape(Bytes input);

// The bundle read whole (BER made DER first, bounded as der::berToDer is):
// the certificates as their DER elements (each a SEQUENCE: other choices of
// the certificates field are refused), the others counted. The content of
// the inner contentInfo, the CRLs and the SignerInfos are framed, not read.
// Faults, kind malformedBundle: "pkcs7: <asn1 message>" for BER that does not
// convert, "pkcs7: malformed content info", "pkcs7: unsupported content type
// <oid>", "pkcs7: malformed signed data", "pkcs7: malformed certificates",
// "pkcs7: unsupported certificate choice [n]", "pkcs7: trailing data".
Result<CertificateBundle> readCertificateBundle(Bytes input);

// The bundle's certificates decoded as the newer commands read a
// certificate (names leniently), in order; the first that does not decode
// gives "解析证书失败: 证书包中第 N 张: <its words>".
Result<std::vector<ParsedCertificate>> decodeBundleCertificates(const CertificateBundle& bundle);
