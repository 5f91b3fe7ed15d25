// X.509 certificates: decoding DER into the facts the commands print.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/bigint.h"
#include "text/datetime.h"
#include "x509/algorithms.h"
#include "x509/extension_details.h"
#include "x509/extensions.h"
#include "x509/name.h"
#include "x509/public_key.h"
#include "x509/signature_scheme.h"

// Every fact of a certificate, its bytes owned. Encodings are copied as the
// input has them, never written anew.
struct ParsedCertificate {
  DistinguishedName subject;
  DistinguishedName issuer;
  BigInt serialNumber;
  SignatureAlgorithmId signatureAlgorithm = SignatureAlgorithmId::Unknown;
  std::string signatureAlgorithmOid;  // dotted, as the certificate names it
  PublicKeyAlgorithmId publicKeyAlgorithm = PublicKeyAlgorithmId::Unknown;
  CertificatePublicKey publicKey;
  DateTime notBefore;
  DateTime notAfter;
  bool isCA = false;
  std::vector<std::string> dnsNames;  // ExtensionFacts::dnsNames
  std::vector<std::vector<uint8_t>> ipAddresses;

  int version = 0;                         // as stored: 0, 1 or 2 (v1, v2, v3)
  std::vector<uint8_t> serialNumberBytes;  // the INTEGER's contents octets
  std::vector<uint8_t> der;                // the whole Certificate
  std::vector<uint8_t> tbsCertificate;     // the TBSCertificate element, identifier included
  BitStringValue signatureValue;
  // The parameters element of the signature AlgorithmIdentifier (identifier
  // and length included), absent when it has none.
  std::optional<std::vector<uint8_t>> signatureParameters;
  std::vector<uint8_t> subjectPublicKeyInfo;  // the element, identifier included
  std::string publicKeyAlgorithmOid;          // dotted
  std::optional<std::vector<uint8_t>> publicKeyParameters;  // as signatureParameters
  BitStringValue subjectPublicKey;
  std::vector<uint8_t> issuerDer;   // the issuer Name element, identifier included
  std::vector<uint8_t> subjectDer;  // the subject Name element, identifier included
  // Version 3: every extension in certificate order (empty for v1 and v2,
  // whose extensions, if any, are not read).
  std::vector<CertificateExtension> extensions;
};

// Exactly one DER certificate, nothing after it. Each field is read in the
// order of the structure; the first fault ends the decoding with the message
// of the field it was reading ("x509: malformed serial number"). The
// extensions' details are read after their judging and never refuse a
// certificate (x509/extension_details.h). `reading` judges the subject
// alternative name's names (NameReading, x509/extensions.h): strict for the
// six 1.0 commands, lenient for the reports of the newer ones.
Result<ParsedCertificate> decodeCertificate(Bytes der, NameReading reading = NameReading::strict);

// The signature scheme of the certificate's signature AlgorithmIdentifier
// (identifySignatureScheme).
SignatureScheme signatureSchemeOf(const ParsedCertificate& certificate);

// Reads the file; decodes the first well-formed PEM block, else the whole
// file. Read errors carry "读取文件失败: " in front.
Result<ParsedCertificate> parseCertificate(const std::string& filePath, NameReading reading = NameReading::strict);
