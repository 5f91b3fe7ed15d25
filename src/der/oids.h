// Every object identifier the program knows, in dotted decimal, by subject.
#pragma once

#include <string_view>

namespace oids {

using Oid = std::string_view;

// ---- public-key algorithms and named curves ----
inline constexpr Oid kRsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr Oid kDsa = "1.2.840.10040.4.1";
inline constexpr Oid kEcPublicKey = "1.2.840.10045.2.1";
// SM2: the key algorithm of GB/T 32918 and the name of its curve.
inline constexpr Oid kSm2 = "1.2.156.10197.1.301";
// The SM2 signature scheme (sm2-1); some writers label SM2 keys with it.
inline constexpr Oid kSm2Sign = "1.2.156.10197.1.301.1";
inline constexpr Oid kSm9 = "1.2.156.10197.1.302";
inline constexpr Oid kSm9Sign = "1.2.156.10197.1.302.1";
inline constexpr Oid kSm9Encrypt = "1.2.156.10197.1.302.3";
// Names algorithm and curve together, so unlike kEcPublicKey it comes without parameters (RFC
// 8410). The same holds for kX25519, kEd448 and kX448.
inline constexpr Oid kEd25519 = "1.3.101.112";
inline constexpr Oid kX25519 = "1.3.101.110";
inline constexpr Oid kP224 = "1.3.132.0.33";
inline constexpr Oid kP256 = "1.2.840.10045.3.1.7";
inline constexpr Oid kP384 = "1.3.132.0.34";
inline constexpr Oid kP521 = "1.3.132.0.35";

// ---- key forms: other key algorithms a public key file may name ----
inline constexpr Oid kEd448 = "1.3.101.113";
inline constexpr Oid kX448 = "1.3.101.111";

// ---- signature algorithms ----
inline constexpr Oid kMd2WithRsa = "1.2.840.113549.1.1.2";
inline constexpr Oid kMd5WithRsa = "1.2.840.113549.1.1.4";
inline constexpr Oid kSha1WithRsa = "1.2.840.113549.1.1.5";
// A second identifier for the same algorithm as kSha1WithRsa. Code that compares signature
// algorithms has to treat the two as equal.
inline constexpr Oid kSha1WithRsaOiw = "1.3.14.3.2.29";
inline constexpr Oid kSha256WithRsa = "1.2.840.113549.1.1.11";
inline constexpr Oid kSha384WithRsa = "1.2.840.113549.1.1.12";
inline constexpr Oid kSha512WithRsa = "1.2.840.113549.1.1.13";
// Does not fix the hash: the hash, mask generation function and salt length are in the parameters,
// and an omitted hash field means SHA-1.
inline constexpr Oid kRsaPss = "1.2.840.113549.1.1.10";
// Not a signature algorithm by itself. It appears inside the kRsaPss parameters, and its own
// parameters name the hash it runs on.
inline constexpr Oid kMgf1 = "1.2.840.113549.1.1.8";
inline constexpr Oid kDsaWithSha1 = "1.2.840.10040.4.3";
inline constexpr Oid kDsaWithSha256 = "2.16.840.1.101.3.4.3.2";
inline constexpr Oid kEcdsaWithSha1 = "1.2.840.10045.4.1";
// The last number counts from SHA-224 (kEcdsaWithSha224 ends in 1), so SHA-256 is 2. The curve is
// not implied; it comes from the key.
inline constexpr Oid kEcdsaWithSha256 = "1.2.840.10045.4.3.2";
inline constexpr Oid kEcdsaWithSha384 = "1.2.840.10045.4.3.3";
inline constexpr Oid kEcdsaWithSha512 = "1.2.840.10045.4.3.4";
inline constexpr Oid kSm2WithSm3 = "1.2.156.10197.1.501";

// ---- hashes and HMACs ----
inline constexpr Oid kSha1 = "1.3.14.3.2.26";
// The last number does not follow digest size: SHA-256, SHA-384 and SHA-512 are 1 to 3, and
// SHA-224 is 4.
inline constexpr Oid kSha224 = "2.16.840.1.101.3.4.2.4";
inline constexpr Oid kSha256 = "2.16.840.1.101.3.4.2.1";
inline constexpr Oid kSha384 = "2.16.840.1.101.3.4.2.2";
inline constexpr Oid kSha512 = "2.16.840.1.101.3.4.2.3";
// SHA-512/224 and SHA-512/256 start from initial values of their own, so their digests are not
// shortened kSha512 digests.
inline constexpr Oid kSha512_224 = "2.16.840.1.101.3.4.2.5";
inline constexpr Oid kSha512_256 = "2.16.840.1.101.3.4.2.6";
inline constexpr Oid kSm3 = "1.2.156.10197.1.401";
// The default PRF of PBKDF2: parameters that leave the PRF out mean this one.
inline constexpr Oid kHmacSha1 = "1.2.840.113549.2.7";
inline constexpr Oid kHmacSha224 = "1.2.840.113549.2.8";
inline constexpr Oid kHmacSha256 = "1.2.840.113549.2.9";
inline constexpr Oid kHmacSha384 = "1.2.840.113549.2.10";
inline constexpr Oid kHmacSha512 = "1.2.840.113549.2.11";
inline constexpr Oid kHmacSha512_224 = "1.2.840.113549.2.12";
inline constexpr Oid kHmacSha512_256 = "1.2.840.113549.2.13";
// Extends kSm3 by one number, so identifiers must be compared whole; a prefix test for the hash
// would match its HMAC too.
inline constexpr Oid kHmacSm3 = "1.2.156.10197.1.401.2";

// ---- password-based encryption (RFC 8018 and the SM identifiers) ----
inline constexpr Oid kPbes2 = "1.2.840.113549.1.5.13";
inline constexpr Oid kPbes2Sm = "1.2.156.10197.6.4.1.5.2";
inline constexpr Oid kPbkdf2 = "1.2.840.113549.1.5.12";
inline constexpr Oid kPbkdf2Sm = "1.2.156.10197.6.4.1.5.1";
// A key derivation function that stands inside PBES2 parameters where kPbkdf2 would, not an
// encryption scheme of its own.
inline constexpr Oid kScrypt = "1.3.6.1.4.1.11591.4.11";
// From here to kPbeSha1Rc2 are the older PBES1 schemes: one identifier fixes both hash and cipher,
// and the parameters hold just a salt and an iteration count.
inline constexpr Oid kPbeMd2Des = "1.2.840.113549.1.5.1";
inline constexpr Oid kPbeMd2Rc2 = "1.2.840.113549.1.5.4";
inline constexpr Oid kPbeMd5Des = "1.2.840.113549.1.5.3";
inline constexpr Oid kPbeMd5Rc2 = "1.2.840.113549.1.5.6";
inline constexpr Oid kPbeSha1Des = "1.2.840.113549.1.5.10";
inline constexpr Oid kPbeSha1Rc2 = "1.2.840.113549.1.5.11";

// ---- block ciphers ----
inline constexpr Oid kAes128Cbc = "2.16.840.1.101.3.4.1.2";
// The last number is a key-size base plus a mode: bases 0, 20 and 40 for 128, 192 and 256 bits,
// with 2 for CBC and 6 for GCM. So 22 is 20 + 2, and kAes256Gcm is 40 + 6 = 46.
inline constexpr Oid kAes192Cbc = "2.16.840.1.101.3.4.1.22";
inline constexpr Oid kAes256Cbc = "2.16.840.1.101.3.4.1.42";
// GCM parameters are a SEQUENCE of nonce and optional tag length, whereas CBC parameters are a
// bare OCTET STRING holding the IV.
inline constexpr Oid kAes128Gcm = "2.16.840.1.101.3.4.1.6";
inline constexpr Oid kAes192Gcm = "2.16.840.1.101.3.4.1.26";
inline constexpr Oid kAes256Gcm = "2.16.840.1.101.3.4.1.46";
inline constexpr Oid kDesCbc = "1.3.14.3.2.7";
inline constexpr Oid kDesEde3Cbc = "1.2.840.113549.3.7";
// SM4 without a mode: CBC in a container; in PBES2, by its parameters.
inline constexpr Oid kSm4 = "1.2.156.10197.1.104";
inline constexpr Oid kSm4Ecb = "1.2.156.10197.1.104.1";
inline constexpr Oid kSm4Cbc = "1.2.156.10197.1.104.2";
inline constexpr Oid kSm4Gcm = "1.2.156.10197.1.104.8";

// ---- the CFCA container ----
inline constexpr Oid kSm2Data = "1.2.156.10197.6.1.4.2.1";

// ---- PKCS#12 files (RFC 7292; PBMAC1 from RFC 9579): keys/pkcs12 reads them, keys/pkcs12_write writes them ----
// Content types of the authenticated safe (PKCS #7).
inline constexpr Oid kPkcs7Data = "1.2.840.113549.1.7.1";
inline constexpr Oid kPkcs7SignedData = "1.2.840.113549.1.7.2";
inline constexpr Oid kPkcs7EnvelopedData = "1.2.840.113549.1.7.3";
inline constexpr Oid kPkcs7EncryptedData = "1.2.840.113549.1.7.6";
// Belongs to the PKCS #5 arc. It stands where a MAC's digest algorithm would, with the key
// derivation and the HMAC named in its parameters.
inline constexpr Oid kPbmac1 = "1.2.840.113549.1.5.14";
// PKCS#12's own password-based encryption: SHA-1 with each cipher.
inline constexpr Oid kPbeSha1Rc4_128 = "1.2.840.113549.1.12.1.1";
inline constexpr Oid kPbeSha1Rc4_40 = "1.2.840.113549.1.12.1.2";
inline constexpr Oid kPbeSha1DesEde3 = "1.2.840.113549.1.12.1.3";
// Two-key triple DES; kPbeSha1DesEde3 is the three-key form.
inline constexpr Oid kPbeSha1DesEde = "1.2.840.113549.1.12.1.4";
inline constexpr Oid kPbeSha1Rc2_128 = "1.2.840.113549.1.12.1.5";
inline constexpr Oid kPbeSha1Rc2_40 = "1.2.840.113549.1.12.1.6";
// Bag types.
inline constexpr Oid kKeyBag = "1.2.840.113549.1.12.10.1.1";
// Holds an encrypted PKCS#8 key, while a kKeyBag holds the key in the clear.
inline constexpr Oid kPkcs8ShroudedKeyBag = "1.2.840.113549.1.12.10.1.2";
inline constexpr Oid kCertBag = "1.2.840.113549.1.12.10.1.3";
inline constexpr Oid kCrlBag = "1.2.840.113549.1.12.10.1.4";
inline constexpr Oid kSecretBag = "1.2.840.113549.1.12.10.1.5";
// Holds a further list of bags, so bags can nest.
inline constexpr Oid kSafeContentsBag = "1.2.840.113549.1.12.10.1.6";
// A certBag's certificate type, and the bag attributes read.
inline constexpr Oid kX509CertificateType = "1.2.840.113549.1.9.22.1";
inline constexpr Oid kFriendlyName = "1.2.840.113549.1.9.20";
// An OCTET STRING that pairs a key with its certificate: both bags carry the same value.
inline constexpr Oid kLocalKeyId = "1.2.840.113549.1.9.21";

// ---- certificate extensions ----
inline constexpr Oid kBasicConstraints = "2.5.29.19";
inline constexpr Oid kSubjectAltName = "2.5.29.17";
inline constexpr Oid kSubjectKeyId = "2.5.29.14";
inline constexpr Oid kKeyUsage = "2.5.29.15";
inline constexpr Oid kExtKeyUsage = "2.5.29.37";
inline constexpr Oid kCertificatePolicies = "2.5.29.32";
inline constexpr Oid kCrlDistributionPoints = "2.5.29.31";
inline constexpr Oid kAuthorityKeyId = "2.5.29.35";
// Under the PKIX arc rather than 2.5.29, as is kSubjectInfoAccess.
inline constexpr Oid kAuthorityInfoAccess = "1.3.6.1.5.5.7.1.1";
inline constexpr Oid kNameConstraints = "2.5.29.30";

// ---- certificate details: cert-info and cert-verify (x509/extension_details,
// x509/signature_scheme, x509/extension_names) ----
inline constexpr Oid kIssuerAltName = "2.5.29.18";
inline constexpr Oid kSubjectInfoAccess = "1.3.6.1.5.5.7.1.11";
// A value found inside kCertificatePolicies, whose identifier it extends by .0;
// kAnyExtendedKeyUsage relates to kExtKeyUsage in the same way.
inline constexpr Oid kAnyPolicy = "2.5.29.32.0";
inline constexpr Oid kCpsQualifier = "1.3.6.1.5.5.7.2.1";
inline constexpr Oid kUserNoticeQualifier = "1.3.6.1.5.5.7.2.2";
inline constexpr Oid kAccessOcsp = "1.3.6.1.5.5.7.48.1";
inline constexpr Oid kAccessCaIssuers = "1.3.6.1.5.5.7.48.2";
inline constexpr Oid kAccessTimeStamping = "1.3.6.1.5.5.7.48.3";
inline constexpr Oid kAccessCaRepository = "1.3.6.1.5.5.7.48.5";
inline constexpr Oid kAnyExtendedKeyUsage = "2.5.29.37.0";
inline constexpr Oid kServerAuth = "1.3.6.1.5.5.7.3.1";
inline constexpr Oid kClientAuth = "1.3.6.1.5.5.7.3.2";
inline constexpr Oid kCodeSigning = "1.3.6.1.5.5.7.3.3";
inline constexpr Oid kEmailProtection = "1.3.6.1.5.5.7.3.4";
inline constexpr Oid kTimeStamping = "1.3.6.1.5.5.7.3.8";
inline constexpr Oid kOcspSigning = "1.3.6.1.5.5.7.3.9";
inline constexpr Oid kSha224WithRsa = "1.2.840.113549.1.1.14";
inline constexpr Oid kEcdsaWithSha224 = "1.2.840.10045.4.3.1";
inline constexpr Oid kDsaWithSha224 = "2.16.840.1.101.3.4.3.1";

// ---- name attributes ----
inline constexpr Oid kCommonName = "2.5.4.3";
// An attribute of a name, unrelated to the serial number field of a certificate.
inline constexpr Oid kSerialNumber = "2.5.4.5";
inline constexpr Oid kCountry = "2.5.4.6";
inline constexpr Oid kLocality = "2.5.4.7";
inline constexpr Oid kProvince = "2.5.4.8";
inline constexpr Oid kStreetAddress = "2.5.4.9";
inline constexpr Oid kOrganization = "2.5.4.10";
inline constexpr Oid kOrganizationalUnit = "2.5.4.11";
inline constexpr Oid kPostalCode = "2.5.4.17";

// ---- certification requests and certificate bundles (keys/pkcs10, keys/pkcs7) ----
// PKCS#9 attributes of a request (RFC 2985).
inline constexpr Oid kExtensionRequest = "1.2.840.113549.1.9.14";
inline constexpr Oid kChallengePassword = "1.2.840.113549.1.9.7";
// GM/T 0010: the PKCS#7 content types under the SM identifiers (data is
// kSm2Data, the container's content type).
inline constexpr Oid kGmSignedData = "1.2.156.10197.6.1.4.2.2";

}  // namespace oids
