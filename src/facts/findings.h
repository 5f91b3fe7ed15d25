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
#include "crypto/curves.h"
#include "x509/certificate.h"

// Digests of a certificate's DER.
struct Fingerprints {
  std::vector<uint8_t> sha256;
  std::vector<uint8_t> sm3;
  std::vector<uint8_t> sha1;
};

struct CertificateFacts {
  ParsedCertificate certificate;
  bool expired = false;  // the present instant lies after the end of validity
  Fingerprints fingerprints;
};

// A public key as the commands show it: the point, and its
// SubjectPublicKeyInfo when the point lies on its curve (never for the point
// at infinity).
struct PublicKeyFacts {
  ECPublicKey key;
  std::optional<std::vector<uint8_t>> subjectPublicKeyInfo;
};

// A private key and the facts of its public key.
struct PrivateKeyFacts {
  ECPrivateKey key;
  PublicKeyFacts publicKey;
};

// Whether a private key belongs to a certificate (key-match).
struct KeyMatchFacts {
  std::string certificateFile;                     // the --cert path as given
  std::optional<PublicKeyFacts> certificateKey;    // the certificate's key, when it is an elliptic-curve key
  bool matches = false;
};

// Everything one run of a command found. A section is present when the
// command found it; `error` when the command failed, after whatever it had
// found by then (cert-pubkey names the certificate before refusing its key).
struct Findings {
  std::string command;              // the command word
  std::optional<std::string> file;  // the -f path as given
  bool keyFromHex = false;          // the key was typed with -k
  std::optional<CertificateFacts> certificate;
  std::optional<PublicKeyFacts> publicKey;
  std::optional<PrivateKeyFacts> privateKey;
  std::optional<KeyMatchFacts> keyMatch;
  // The command's check came out negative (a key that does not match, a
  // signature that does not verify): exit status 1, without an error.
  bool negative = false;
  std::optional<Error> error;       // the message is the text after "错误: "
};

// The facts of a certificate at `now` (seconds since 1970).
CertificateFacts certificateFacts(ParsedCertificate certificate, int64_t now);

PublicKeyFacts publicKeyFacts(const ECPublicKey& key);
PrivateKeyFacts privateKeyFacts(ECPrivateKey key);
