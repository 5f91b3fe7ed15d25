/*
 * Decides whether a signature verifies, given a scheme, the signed bytes and a key. The
 * certificate form only takes these out of the parsed certificate and passes them to
 * checkSignature, which first settles the bit count and then chooses the verifier by scheme kind.
 * A key of the wrong kind makes the answer invalid, while a scheme with no verifier here gives
 * unsupported whatever the key.
 */
#include "x509/signature_check.h"

#include <limits>
#include <variant>

#include "crypto/signatures.h"
#include "crypto/sm2.h"

namespace {

SignatureCheck verdict(bool valid) { return valid ? SignatureCheck::valid : SignatureCheck::invalid; }

}  // namespace

SignatureCheck checkCertificateSignature(const ParsedCertificate& certificate, const CertificatePublicKey& key,
                                         Bytes sm2Id) {
  return checkSignature(signatureSchemeOf(certificate), certificate.tbsCertificate, certificate.signatureValue, key,
                        sm2Id);
}

SignatureCheck checkSignature(const SignatureScheme& scheme, Bytes message, const BitStringValue& signatureValue,
                              const CertificatePublicKey& key, Bytes sm2Id) {
  // Every scheme here signs whole octets.
  if (signatureValue.unusedBits != 0) {
    // An unknown scheme stays unsupported even with stray bits.
    return scheme.kind == SignatureKind::unknown ? SignatureCheck::unsupported : SignatureCheck::invalid;
  }
  const Bytes signature = signatureValue.bytes;
  // Null when the key is of another kind; the && chains below test for that before dereferencing.
  const auto* ec = std::get_if<ECPublicKey>(&key);
  const auto* rsa = std::get_if<RSAPublicKey>(&key);
  switch (scheme.kind) {
    case SignatureKind::sm2WithSm3:
      // SM2 and ECDSA keys share one type, so the curve has to separate them.
      return verdict(ec != nullptr && ec->curve == Curve::SM2 && sm2Verify(*ec, sm2Id, message, signature));
    case SignatureKind::ecdsa:
      return verdict(ec != nullptr && ec->curve != Curve::SM2 && verifyEcdsa(*ec, *scheme.hash, message, signature));
    case SignatureKind::rsaPkcs1v15:
      // Answered before the key is looked at, so MD2 is unsupported even with a key that is not
      // RSA.
      if (scheme.hash == HashAlgorithm::md2) return SignatureCheck::unsupported;
      return verdict(rsa != nullptr && verifyRsaPkcs1(rsa->n, rsa->e, *scheme.hash, message, signature));
    case SignatureKind::rsaPss: {
      const PssParameters& p = *scheme.pss;
      // The length must be compared before the cast, which would otherwise change a value too
      // large for int.
      if (p.saltLength > std::numeric_limits<int>::max()) return SignatureCheck::invalid;
      return verdict(rsa != nullptr && verifyRsaPss(rsa->n, rsa->e, p.hash, p.mgf1Hash, static_cast<int>(p.saltLength),
                                                    message, signature));
    }
    case SignatureKind::ed25519:
    case SignatureKind::dsa:
    case SignatureKind::unknown: break;
  }
  return SignatureCheck::unsupported;
}
