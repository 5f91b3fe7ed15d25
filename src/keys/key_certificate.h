// Whether a private key is the key of a certificate: its public key, computed
// from the private key (never read from the key file), against the
// certificate's subject public key. The one rule every reader and command
// that ties keys to certificates takes.
#pragma once

#include "crypto/curves.h"
#include "keys/key_file.h"
#include "x509/certificate.h"
#include "x509/public_key.h"

enum class KeyCertificateMatch {
  matches,     // the certificate's public key is the key's
  differs,     // it is another key, or a key of another kind
  cannotTell,  // the key's public key is not known (SM9), or the certificate's is of a kind not decoded
};

// The key's public key: an elliptic-curve key's D·G (its curve included),
// RSA's modulus and public exponent from its PKCS#1 fields, Ed25519's and
// X25519's derived from the private key; against `publicKey`, the decoded
// subject public key (std::monostate, a kind the decoder does not know, is
// cannotTell: an X25519 certificate's key among them).
KeyCertificateMatch matchPublicKey(const PrivateKey& key, const CertificatePublicKey& publicKey);

// The same against a certificate, whose X25519 key (not decoded) is taken
// from its subjectPublicKey bits: 32 bytes, or it differs from every key.
KeyCertificateMatch matchKeyCertificate(const PrivateKey& key, const ParsedCertificate& certificate);
KeyCertificateMatch matchKeyCertificate(const ECPrivateKey& key, const ParsedCertificate& certificate);

// An elliptic-curve public point against a certificate: the rule above for
// the point of a scalar that is not a key yet (a container's, as its reports
// show it).
KeyCertificateMatch matchPoint(const ECPublicKey& point, const ParsedCertificate& certificate);
