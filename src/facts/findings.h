// What a command found, as plain data. A command builds its findings once;
// the renderers of display/ turn them into the text of the command or into
// JSON. Nothing here is formatted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/secure_bytes.h"
#include "crypto/curves.h"
#include "facts/sm2_facts.h"
#include "facts/scan_facts.h"
#include "keys/key_file.h"
#include "keys/pkcs10.h"
#include "keys/pkcs7.h"
#include "keys/pkcs12.h"
#include "keys/recognise.h"
#include "x509/certificate.h"

// Digests of a certificate's DER.
struct Fingerprints {
  std::vector<uint8_t> sha256;
  std::vector<uint8_t> sm3;
  std::vector<uint8_t> sha1;
};

// A public key as the commands show it: the point, and its
// SubjectPublicKeyInfo when the point lies on its curve (never for the point
// at infinity).
struct PublicKeyFacts {
  ECPublicKey key;
  std::optional<std::vector<uint8_t>> subjectPublicKeyInfo;
};

// The role of an SM2 certificate in the dual-certificate system, by its key
// usage: signing (digitalSignature or nonRepudiation, no encipherment or key
// agreement), encryption (keyEncipherment, dataEncipherment or keyAgreement,
// no digitalSignature); none when it has both, neither or no key usage.
enum class CertificateRole { none, signing, encryption };

struct CertificateFacts {
  ParsedCertificate certificate;
  bool expired = false;      // the present instant lies after the end of validity
  bool notYetValid = false;  // ... before its start
  int64_t secondsLeft = 0;   // until the end of validity; negative once it has passed
  std::optional<PublicKeyFacts> publicKey;  // an elliptic-curve key
  CertificateRole role = CertificateRole::none;  // SM2 keys only
};

// A private scalar and the facts of its public key (a key's, or a scalar
// of 1.0's reports, which may be zero with the point at infinity).
struct PrivateKeyFacts {
  BigInt d;  // secret
  PublicKeyFacts publicKey;
};

// Whether a private key belongs to a certificate (key-match).
struct KeyMatchFacts {
  std::string certificateFile;                     // the --cert path as given
  std::optional<PublicKeyFacts> certificateKey;    // the certificate's key, when it is an elliptic-curve key
  bool matches = false;
  size_t keys = 1;         // the private keys the input holds
  size_t keyIndex = 0;     // ... the one compared (from 0): --index's, else the one that matches, else the first
  bool indexGiven = false;  // --index chose it
};

// A check of path validation (RFC 5280 6.1) that a certificate of the path
// did not pass (cert-verify).
enum class PathCheck {
  signature,       // its issuer's key did not make its signature, or the scheme is one the program does not verify
  expired,         // the time of the check lies after its validity
  notYetValid,     // ... before it
  issuerNotCA,     // its issuer's basic constraints do not say cA, or it has none
  issuerKeyUsage,  // its issuer has a key usage without keyCertSign
  pathLength,      // more intermediates below its issuer than the issuer's pathLenConstraint allows
};

// One link of a certification path: a certificate and the certificate whose
// key signed it (cert-verify).
struct PathLink {
  size_t subject = 0;  // index into VerificationFacts::path
  size_t issuer = 0;   // ... the same index for a self-signed certificate
  bool signatureValid = false;
  bool signatureSupported = true;  // false: a scheme the program does not verify
  // An SM2 signature that fails with the identifier given, checked again with
  // the default and the empty identifier; absent when not checked again.
  std::optional<bool> validWithDefaultId;
  std::optional<bool> validWithEmptyId;
  bool issuerNameMatches = false;                // the issuer's subject equals the certificate's issuer field
  bool issuerIsCA = false;                       // basic constraints cA
  bool issuerHasBasicConstraints = false;        // ... the extension is there at all
  std::optional<bool> issuerMaySignCertificates;  // keyCertSign; absent when the issuer has no key usage
  std::optional<int64_t> issuerPathLength;        // the pathLenConstraint of an issuer that is a CA
  // The intermediate certificates between the issuer and the certificate of
  // -f that are not self-issued: what the issuer's pathLenConstraint bounds.
  size_t intermediatesBelow = 0;
  // The checks the link did not pass, in the order of PathCheck: its
  // subject's signature and validity; the issuer's CA checks (not for a
  // self-signed certificate, which issues nothing else on the path). With
  // --signatures-only, only the signature is checked.
  std::vector<PathCheck> failed;
};

// A check that failed on the path: on a link, or on the certificate that
// ends the path without a link of its own (the top of a partial path, or
// the certificate whose issuer is not in the file).
struct PathFailure {
  PathCheck check = PathCheck::signature;
  size_t certificate = 0;        // index into VerificationFacts::path
  std::optional<size_t> link;    // index into VerificationFacts::links; absent for that last certificate
};

// How a certification path ends.
enum class PathEnd {
  selfSigned,        // at a self-signed certificate of the issuer file
  issuerNotFound,    // the certificate's issuer is not in the issuer file
  partial,           // at a certificate of the file whose own issuer the file does not hold
  failedSignature,   // at the first link whose signature does not verify
  loop,              // the path came back to a certificate already on it
  tooLong,           // more than kMaxPathLength links
};

inline constexpr size_t kMaxPathLength = 32;

struct VerificationFacts {
  std::string certificateFile;  // -f, as given
  std::string issuerFile;       // --issuer, as given
  size_t issuerFileCertificates = 0;
  std::string sm2Id;            // the identifier of the certificate's own SM2 signature (the CAs above it: the default)
  bool defaultSm2Id = true;     // ... it is the default one (--sm2-id not given)
  DateTime checkedAt;           // the time of the check: --at's, as given, else the present instant in UTC
  bool checkedAtGiven = false;  // ... given with --at
  bool signaturesOnly = false;  // --signatures-only: the verdict is that of the signatures alone
  std::vector<CertificateFacts> path;  // the certificate, then each issuer in turn; validity at checkedAt
  std::vector<PathLink> links;
  PathEnd end = PathEnd::issuerNotFound;
  bool issuerFileCut = false;  // the issuer file held more certificates than kMaxBundleItems
  std::vector<PathFailure> failures;  // every check that failed, link by link, then the last certificate's
  // Every signature on the path verifies, and it ends at a self-signed
  // certificate or partially.
  bool signaturesVerified = false;
  // The verdict: signaturesVerified and no failures (with --signatures-only,
  // signaturesVerified alone).
  bool verified = false;
};

// A PKCS#12 file (pfx-info).
struct Pkcs12CertificateFacts {
  CertificateFacts facts;
  std::optional<std::string> friendlyName;
  std::optional<std::vector<uint8_t>> localKeyId;
};

struct Pkcs12KeyFacts {
  PrivateKeyKind kind = PrivateKeyKind::EC;
  int modulusBits = 0;                 // RSA
  std::optional<PrivateKeyFacts> ec;   // an elliptic-curve key: shown
  std::optional<std::string> friendlyName;
  std::optional<std::vector<uint8_t>> localKeyId;
  std::optional<PbeScheme> scheme;     // what sealed it; none for a plain key bag in plain data
  // The certificate it belongs to, as the reader found it (keys/pkcs12.h:
  // Pkcs12KeyMatch): never one whose public key differs from the key's.
  std::optional<size_t> certificate;
  bool byKey = false;  // ... the public keys were compared and agree (else only its local key id ties them)
};

struct Pkcs12Facts {
  std::optional<Pkcs12Mac> mac;  // absent: the file has no MAC
  std::vector<PbeScheme> schemes;
  std::vector<Pkcs12CertificateFacts> certificates;
  std::vector<Pkcs12KeyFacts> keys;
  Pkcs12Skipped skipped;
};

// A GM/T 0009 enveloped key (show): its enclosed public key, and once
// opened with the signing key, the enclosed pair.
struct EnvelopeFacts {
  std::string symmetricAlgorithm;  // OID
  PublicKeyFacts publicKey;
  std::optional<PrivateKeyFacts> opened;
  std::optional<std::string> signingKeyFile;  // --key, as given
};

// What export wrote, or would write.
struct ExportFacts {
  std::string form;                     // the --to word
  std::optional<std::string> scheme;    // the sealed forms: "aes" or "sm4"
  std::optional<uint64_t> iterations;   // ... their PBKDF2 (and MAC) iteration count
  bool binary = false;                  // DER or PKCS#12 bytes, not PEM text
  std::optional<PublicKeyFacts> publicKey;  // of the key or certificate exported
  size_t certificates = 0;              // certificates in the output
  SecureBytes bytes;                    // the output itself: a key in the clear, for some forms
  // The output's password protection has no salt and no iteration count:
  // the key is SM3(password) (--to sm2, the CFCA container).
  bool weakPasswordProtection = false;
};

// ---- requests and bundles (csr, keygen, show) ----

// A certification request: the one csr made, or one a file holds (show),
// with the check of its signature by its own key.
struct RequestFacts {
  CertificationRequest request;
  std::optional<PublicKeyFacts> publicKey;  // an elliptic-curve key
  std::string sm2Id;                        // the identifier an SM2 signature was made or checked with
  bool defaultSm2Id = true;                 // ... the default one (--sm2-id not given)
  SignatureCheck signature = SignatureCheck::unsupported;
  // An SM2 signature that fails with the identifier given, checked again with
  // the default and the empty identifier; absent when not checked again.
  std::optional<bool> validWithDefaultId;
  std::optional<bool> validWithEmptyId;
  bool derOutput = false;  // csr --der: the request is written as DER, not PEM
};

// A PKCS#7 bundle's facts besides its certificates (show, cert-info).
struct BundleFacts {
  bool gmt0010 = false;
  size_t crls = 0;
  size_t signers = 0;
};

// Everything one run of a command found. A section is present when the
// command found it; `error` when the command failed, after whatever it had
// found by then (cert-pubkey names the certificate before refusing its key).
struct Findings {
  std::string command;              // the command word
  std::optional<std::string> file;  // the -f path as given
  bool keyFromHex = false;          // the key was typed with -k
  std::optional<CertificateFacts> certificate;
  std::vector<CertificateFacts> certificates;  // cert-info: every certificate of the file, in order
  bool moreCertificates = false;               // ... more than kMaxBundleItems were in it
  size_t skippedBlocks = 0;                    // ... PEM blocks that hold no certificate
  std::optional<PublicKeyFacts> publicKey;
  std::optional<PrivateKeyFacts> privateKey;
  std::optional<KeyMatchFacts> keyMatch;
  std::optional<VerificationFacts> verification;
  std::optional<Pkcs12Facts> pkcs12;
  // show: what the input was recognised as (a file's kind, or hex typed with -k).
  std::optional<MaterialKind> material;
  bool sm2SignOid = false;  // ... a key labelled with the SM2 signature scheme's OID
  std::optional<EnvelopeFacts> envelope;
  std::optional<ExportFacts> exported;
  // keygen: the key written, as export describes its output, and its
  // scalar only when the form writes it in the clear.
  std::optional<ExportFacts> generated;
  std::optional<PrivateKeyFacts> generatedKey;
  // csr: the request made; show: the request the file holds.
  std::optional<RequestFacts> request;
  // show, cert-info: the PKCS#7 bundle the certificates came from.
  std::optional<BundleFacts> bundle;
  // The command's check came out negative (a key that does not match, a
  // signature that does not verify): exit status 1, without an error.
  bool negative = false;
  std::optional<Error> error;       // the message is the text after "错误: "
  // The SM2 commands' facts (facts/sm2_facts.h): one of them, for its command.
  std::optional<Sm2SignFacts> sm2Sign;
  std::optional<Sm2VerifyFacts> sm2Verify;
  std::optional<Sm2EncryptFacts> sm2Encrypt;
  std::optional<Sm2DecryptFacts> sm2Decrypt;
  std::optional<Sm2ConvertFacts> sm2Convert;
  std::optional<Sm2DigestFacts> sm2Digest;
  bool sm2Raw = false;  // --raw: the text is the result's bytes alone

  // scan: every entry of the folders walked, with the relations and totals.
  std::optional<ScanFacts> scan;
};

// The facts of a certificate at `now` (seconds since 1970).
CertificateFacts certificateFacts(ParsedCertificate certificate, int64_t now);

// What a certificate's report derives from it where it shows it: they cost a
// digest each (and the first one the digests' set-up in libcrypto), and the
// 1.0 reports show none of them. Its SHA-256, SM3 and SHA-1 fingerprints;
// Z_A of an SM2 key for the default identifier 1234567812345678 (what
// SM3(Z_A || M) signs), nullopt for another key.
Fingerprints fingerprintsOf(const ParsedCertificate& certificate);
std::optional<std::vector<uint8_t>> defaultZaOf(const ParsedCertificate& certificate);

// The dual-certificate role its key usage gives a certificate (SM2 keys).
CertificateRole certificateRole(const ParsedCertificate& certificate);

PublicKeyFacts publicKeyFacts(const ECPublicKey& key);
PrivateKeyFacts privateKeyFacts(const ECPrivateKey& key);
PrivateKeyFacts privateKeyFacts(const SM2PrivateKey& key);

// The facts of a request with its signature checked under `sm2Id` (the
// default one when not given).
RequestFacts requestFacts(CertificationRequest request, const std::optional<std::string>& sm2Id);
// The facts of a request csr signed under `sm2Id` with the key whose public
// key it holds: its signature is valid as made (sm2Sign and ecdsaSign give
// what their verifiers take, which the tests check), so it is not checked
// again (a check costs as much as the signing).
RequestFacts madeRequestFacts(CertificationRequest request, const std::optional<std::string>& sm2Id);

// The facts of a PKCS#7 bundle besides its certificates.
BundleFacts bundleFacts(const CertificateBundle& bundle);

// The facts of a PKCS#12 file at `now`.
Pkcs12Facts pkcs12Facts(Pkcs12File file, int64_t now);
