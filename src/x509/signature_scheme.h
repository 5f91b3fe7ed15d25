// The signature scheme a certificate's signature AlgorithmIdentifier names,
// with everything a verifier needs to run it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "crypto/digests.h"

enum class SignatureKind : uint8_t {
  unknown,
  sm2WithSm3,   // SM2 signature over the SM3 hash (with the signer's Z value)
  ecdsa,
  rsaPkcs1v15,  // RSASSA-PKCS1-v1_5
  rsaPss,       // RSASSA-PSS
  ed25519,      // pure Ed25519: no separate hash
  dsa,
};

// RSASSA-PSS-params (RFC 4055, RFC 8017 A.2.3).
struct PssParameters {
  HashAlgorithm hash = HashAlgorithm::sha1;
  HashAlgorithm mgf1Hash = HashAlgorithm::sha1;
  int64_t saltLength = 20;
  int64_t trailerField = 1;
};

struct SignatureScheme {
  SignatureKind kind = SignatureKind::unknown;
  std::optional<HashAlgorithm> hash;  // absent for unknown and Ed25519
  std::optional<PssParameters> pss;   // rsaPss only; hash is pss->hash
};

// The largest PSS salt length taken: a verifier hands it on as an int.
inline constexpr int64_t kMaxPssSaltLength = 0x7fffffff;

// The scheme of an AlgorithmIdentifier: its OID and its parameters element
// (identifier and length included; nullopt when absent). Never fails;
// anything it cannot name fully is unknown:
// - SM2 with SM3 (1.2.156.10197.1.501); ECDSA with SHA-1, SHA-224, SHA-256,
//   SHA-384, SHA-512; RSA PKCS#1 v1.5 with MD2, MD5, SHA-1 (also the OIW
//   OID), SHA-224, SHA-256, SHA-384, SHA-512; DSA with SHA-1, SHA-224,
//   SHA-256: the parameters are not examined (they carry nothing the
//   signature depends on);
// - Ed25519 (1.3.101.112): only without parameters (RFC 8410);
// - RSASSA-PSS (1.2.840.113549.1.1.10): the parameters must be a SEQUENCE
//   of RSASSA-PSS-params, nothing after its last field. An absent field takes
//   its default (SHA-1, MGF1 with SHA-1, salt 20, trailer 1); the hashes are
//   SHA-1, SHA-224, SHA-256, SHA-384, SHA-512, SHA-512/224 or SHA-512/256,
//   their parameters absent or NULL; the mask is MGF1; the salt length is 0
//   to kMaxPssSaltLength; the trailer field is 1. Parameters that are absent
//   altogether or NULL are unknown (RFC 4055 requires them with a signature).
SignatureScheme identifySignatureScheme(std::string_view oid, std::optional<Bytes> parameters);

// RSASSA-PSS-params read whole from their encoding, as identifySignatureScheme
// takes them; nullopt for anything else.
std::optional<PssParameters> readPssParameters(Bytes encoding);
