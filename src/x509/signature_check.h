// Checking a certificate's signature with a key: the scheme its signature
// AlgorithmIdentifier names, over the exact TBSCertificate bytes of the file
// (never a re-encoding).
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "x509/certificate.h"

enum class SignatureCheck : uint8_t {
  valid,
  invalid,      // the signature does not verify with the key (or the key is of another kind)
  unsupported,  // a scheme the program does not verify (DSA, Ed25519, MD2, unknown ones)
};

// Whether `key` made `certificate`'s signature. `sm2Id` is the distinguishing
// identifier of an SM2 signature (GB/T 32918.2's ID_A); other schemes ignore
// it.
SignatureCheck checkCertificateSignature(const ParsedCertificate& certificate, const CertificatePublicKey& key,
                                         Bytes sm2Id);

// Whether `key` made `signature` (a BIT STRING's value) over `message` with
// `scheme`: the check of a certificate's signature for any signed structure
// (a certification request's too).
SignatureCheck checkSignature(const SignatureScheme& scheme, Bytes message, const BitStringValue& signature,
                              const CertificatePublicKey& key, Bytes sm2Id);
