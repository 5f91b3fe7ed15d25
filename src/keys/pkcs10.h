// PKCS#10 certification requests (RFC 2986): read whole, with every part's
// encoding kept, and written from those parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "x509/certificate.h"
#include "x509/signature_check.h"

// An attribute of the request: its type and each of its values' elements.
struct RequestAttribute {
  std::string type;                              // dotted
  std::vector<std::vector<uint8_t>> values;      // each AttributeValue's encoding, in order
};

// The most attributes a request is read with: the ones CAs look at are
// extensionRequest and challengePassword.
inline constexpr size_t kMaxRequestAttributes = 256;

struct CertificationRequest {
  // certificationRequestInfo
  std::vector<uint8_t> subjectDer;  // the subject Name element, identifier included
  DistinguishedName subject;
  std::vector<uint8_t> subjectPublicKeyInfo;  // the element, identifier included
  std::string publicKeyAlgorithmOid;
  PublicKeyAlgorithmId publicKeyAlgorithm = PublicKeyAlgorithmId::Unknown;
  CertificatePublicKey publicKey;
  std::vector<RequestAttribute> attributes;  // in request order
  // The extensions of the extensionRequest attribute (1.2.840.113549.1.9.14),
  // judged as a certificate's are (leniently) and read in detail.
  std::vector<CertificateExtension> requestedExtensions;
  // The signature.
  std::string signatureAlgorithmOid;
  SignatureAlgorithmId signatureAlgorithm = SignatureAlgorithmId::Unknown;
  std::optional<std::vector<uint8_t>> signatureParameters;  // the parameters element, when present
  BitStringValue signature;
  std::vector<uint8_t> info;  // the certificationRequestInfo element: what is signed
  std::vector<uint8_t> der;   // the whole request
};

// Exactly one DER CertificationRequest, nothing after it: version 0, the
// subject (its strings read as a certificate's), the SubjectPublicKeyInfo
// (its key decoded as a certificate's), the attributes, the signature
// algorithm and value. Faults: the reader's words behind "pkcs10: malformed
// ..." ("... certification request", "... request info", "... subject", "...
// subject public key info", "... attributes", "... signature algorithm", "...
// signature"), "pkcs10: unsupported version N", "pkcs10: more than 256
// attributes", "pkcs10: malformed extension request" (an extensionRequest
// attribute without exactly one value that is a SEQUENCE OF Extension, or
// given twice), the extensions' own words ("x509: ..."), and "pkcs10: trailing
// data". Kind malformedRequest.
Result<CertificationRequest> decodeCertificationRequest(Bytes der);

// The certificationRequestInfo element: version 0, the subject Name element,
// the SubjectPublicKeyInfo element, and [0] the attributes, each value's
// element as it is given (a SET OF in the order given).
std::vector<uint8_t> encodeRequestInfo(Bytes subjectName, Bytes subjectPublicKeyInfo,
                                       const std::vector<RequestAttribute>& attributes);

// The CertificationRequest of an encoded info, signed: the signature
// AlgorithmIdentifier (the OID, and the parameters element when given) and
// the signature value as a BIT STRING.
std::vector<uint8_t> encodeCertificationRequest(Bytes info, std::string_view signatureOid,
                                                const std::optional<std::vector<uint8_t>>& signatureParameters,
                                                const BitStringValue& signature);

// The attribute that asks for extensions: one value, the SEQUENCE OF
// Extension { extnID, extnValue } (none critical) of these (OID, extnValue
// contents) pairs.
RequestAttribute extensionRequest(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extensions);

// Whether the request's own public key made its signature (its proof of
// possession); `sm2Id` is the SM2 identifier it was signed with.
SignatureCheck checkRequestSignature(const CertificationRequest& request, Bytes sm2Id);
