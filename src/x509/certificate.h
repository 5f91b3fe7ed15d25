// X.509 certificates: decoding DER into the facts the commands print.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "crypto/bigint.h"
#include "text/datetime.h"
#include "x509/algorithms.h"
#include "x509/name.h"
#include "x509/public_key.h"

struct ParsedCertificate {
  std::vector<uint8_t> der;  // the whole certificate, as read
  DistinguishedName subject;
  DistinguishedName issuer;
  BigInt serialNumber;
  std::vector<uint8_t> serialNumberOctets;  // the INTEGER's content octets
  SignatureAlgorithmId signatureAlgorithm = SignatureAlgorithmId::Unknown;
  std::string signatureAlgorithmOid;  // dotted, as the certificate names it
  PublicKeyAlgorithmId publicKeyAlgorithm = PublicKeyAlgorithmId::Unknown;
  std::string publicKeyAlgorithmOid;  // dotted, as the subjectPublicKeyInfo names it
  CertificatePublicKey publicKey;
  DateTime notBefore;
  DateTime notAfter;
  bool isCA = false;
  std::vector<std::string> dnsNames;
  std::vector<std::vector<uint8_t>> ipAddresses;
};

// Exactly one DER certificate, nothing after it. Each field is read in the
// order of the structure; the first fault ends the decoding with the message
// of the field it was reading ("x509: malformed serial number").
Result<ParsedCertificate> decodeCertificate(Bytes der);

// Reads the file; decodes the first well-formed PEM block, else the whole
// file. Read errors carry "读取文件失败: " in front.
Result<ParsedCertificate> parseCertificate(const std::string& filePath);
