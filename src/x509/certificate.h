// X.509 certificates: decoding DER into the facts the commands print.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "display/names.h"
#include "crypto/bigint.h"
#include "crypto/curves.h"
#include "text/datetime.h"
#include "base/error.h"

enum class SignatureAlgorithmId : int {
  Unknown = 0,
  MD2WithRSA = 1,
  MD5WithRSA = 2,
  SHA1WithRSA = 3,
  SHA256WithRSA = 4,
  SHA384WithRSA = 5,
  SHA512WithRSA = 6,
  DSAWithSHA1 = 7,
  DSAWithSHA256 = 8,
  ECDSAWithSHA1 = 9,
  ECDSAWithSHA256 = 10,
  ECDSAWithSHA384 = 11,
  ECDSAWithSHA512 = 12,
  SHA256WithRSAPSS = 13,
  SHA384WithRSAPSS = 14,
  SHA512WithRSAPSS = 15,
  PureEd25519 = 16,
  SM2WithSM3 = 99,
};

enum class PublicKeyAlgorithmId : int {
  Unknown = 0,
  RSA = 1,
  DSA = 2,
  ECDSA = 3,
  Ed25519 = 4,
};

// The table name, or the id in decimal when it has none ("0", "1", "99").
std::string algorithmName(SignatureAlgorithmId id);
std::string algorithmName(PublicKeyAlgorithmId id);

struct RSAPublicKey {
  BigInt n;
  BigInt e;
  friend bool operator==(const RSAPublicKey&, const RSAPublicKey&) = default;
};

struct DSAPublicKey {
  BigInt y;
  BigInt p;
  BigInt q;
  BigInt g;
  friend bool operator==(const DSAPublicKey&, const DSAPublicKey&) = default;
};

struct Ed25519PublicKey {
  std::array<uint8_t, 32> key{};
  friend bool operator==(const Ed25519PublicKey&, const Ed25519PublicKey&) = default;
};

// std::monostate: no key (an algorithm the decoder does not know).
using CertificatePublicKey = std::variant<std::monostate, ECPublicKey, RSAPublicKey, DSAPublicKey, Ed25519PublicKey>;

// The name of the key's type as messages show it; "<nil>" when there is none.
std::string_view publicKeyTypeName(const CertificatePublicKey& key);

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
  std::vector<std::string> dnsNames;
  std::vector<std::vector<uint8_t>> ipAddresses;
};

// Exactly one DER certificate, nothing after it.
Result<ParsedCertificate> decodeCertificate(std::span<const uint8_t> der);

// Reads the file; decodes the first well-formed PEM block, else the whole file.
Result<ParsedCertificate> parseCertificate(const std::string& filePath);
