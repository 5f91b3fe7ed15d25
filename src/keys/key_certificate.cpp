/*
 * Compares the public key held with a private key to a certificate's and answers in three ways, so
 * that an unknown key is never reported as a mismatch. X25519 certificates are diverted first,
 * because their key exists only as raw subjectPublicKey bits; all others are compared as decoded
 * keys, and only within one kind.
 */
#include "keys/key_certificate.h"

#include <algorithm>
#include <variant>

#include "der/oids.h"

namespace {

using Match = KeyCertificateMatch;

Match equal(bool same) { return same ? Match::matches : Match::differs; }

// Against a decoded key: a key of `Kind` is compared, any other decoded kind
// differs, an undecoded one cannot be told.
template <class Kind, class Compare>
Match against(const CertificatePublicKey& publicKey, Compare compare) {
  // Must come before get_if, which gives null for monostate too and would turn an undecoded key
  // into differs.
  if (std::holds_alternative<std::monostate>(publicKey)) return Match::cannotTell;
  const auto* same = std::get_if<Kind>(&publicKey);
  return same == nullptr ? Match::differs : equal(compare(*same));
}

Match ecMatch(const ECPublicKey& point, const CertificatePublicKey& publicKey) {
  return against<ECPublicKey>(publicKey, [&](const ECPublicKey& k) { return k == point; });
}

bool isX25519(const ParsedCertificate& c) {
  return std::holds_alternative<std::monostate>(c.publicKey) && c.publicKeyAlgorithmOid == oids::kX25519;
}

}  // namespace

KeyCertificateMatch matchPublicKey(const PrivateKey& key, const CertificatePublicKey& publicKey) {
  // Chosen by the field, not the kind, so SM2 and EC share this path; either kind with ec unset
  // ends in default as cannotTell.
  if (key.ec) return ecMatch(key.ec->publicKey(), publicKey);
  switch (key.kind) {
    case PrivateKeyKind::RSA:
      if (!key.rsa) return Match::cannotTell;
      return against<RSAPublicKey>(publicKey, [&](const RSAPublicKey& k) { return k == *key.rsa; });
    case PrivateKeyKind::Ed25519:
      if (!key.curve25519) return Match::cannotTell;
      return against<Ed25519PublicKey>(publicKey, [&](const Ed25519PublicKey& k) { return k.key == *key.curve25519; });
    case PrivateKeyKind::X25519:
      // No decoded kind holds an X25519 key.
      return std::holds_alternative<std::monostate>(publicKey) ? Match::cannotTell : Match::differs;
    default: return Match::cannotTell;  // SM9: no public key is derived
  }
}

KeyCertificateMatch matchKeyCertificate(const PrivateKey& key, const ParsedCertificate& certificate) {
  if (!isX25519(certificate)) return matchPublicKey(key, certificate.publicKey);
  // Tested before the kind comparison below, which would report these keys as differs.
  if (key.kind == PrivateKeyKind::SM9SignMaster || key.kind == PrivateKeyKind::SM9EncryptMaster ||
      key.kind == PrivateKeyKind::SM9SignUser || key.kind == PrivateKeyKind::SM9EncryptUser) {
    return Match::cannotTell;
  }
  if (key.kind != PrivateKeyKind::X25519) return Match::differs;
  if (!key.curve25519) return Match::cannotTell;
  const BitStringValue& bits = certificate.subjectPublicKey;
  // The lengths are compared too: 31 bytes that begin the key still differ.
  return equal(bits.unusedBits == 0 && std::ranges::equal(bits.bytes, *key.curve25519));
}

KeyCertificateMatch matchKeyCertificate(const ECPrivateKey& key, const ParsedCertificate& certificate) {
  return matchPoint(key.publicKey(), certificate);
}

KeyCertificateMatch matchPoint(const ECPublicKey& point, const ParsedCertificate& certificate) {
  // Without this, ecMatch would see monostate and answer cannotTell, though no X25519 key is an
  // elliptic-curve point.
  if (isX25519(certificate)) return Match::differs;
  return ecMatch(point, certificate.publicKey);
}
