/*
 * Builds both forms around one ECPrivateKey body: SEC 1 is that body with the curve inside it,
 * while PKCS#8 names the curve in its AlgorithmIdentifier and wraps the body, without the curve,
 * in an OCTET STRING. The scalar enters both through privateScalarOctets, so its width is the same
 * in each.
 */
#include "keys/key_encoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "der/oids.h"
#include "der/writer.h"

namespace {

// ECPrivateKey { version 1, privateKey, [0] curve (when `withCurve`), [1] point }.
SecureBytes ecPrivateKey(const ECPrivateKey& key, bool withCurve) {
  const Curve curve = key.curve();
  der::SecretWriter w;
  w.addConstructed(der::kSequence, [&](der::SecretWriter& seq) {
    seq.add(der::kInteger, std::vector<uint8_t>{1});
    seq.add(der::kOctetString, privateScalarOctets(key));
    if (withCurve) seq.addConstructed(der::contextConstructed(0), [&](der::SecretWriter& c) { c.addOid(curveOid(curve)); });
    seq.addConstructed(der::contextConstructed(1), [&](der::SecretWriter& p) {
      p.addBitString(uncompressedPoint(key.publicKey(), coordinateBytes(curve)));
    });
  });
  return w.take();
}

}  // namespace

SecureBytes encodePrivateKeyInfo(const ECPrivateKey& key) {
  der::SecretWriter w;
  w.addConstructed(der::kSequence, [&](der::SecretWriter& info) {
    info.add(der::kInteger, std::vector<uint8_t>{0});
    info.addConstructed(der::kSequence, [&](der::SecretWriter& algorithm) {
      algorithm.addOid(oids::kEcPublicKey);
      algorithm.addOid(curveOid(key.curve()));
    });
    info.add(der::kOctetString, ecPrivateKey(key, false));
  });
  return w.take();
}

SecureBytes encodeECPrivateKey(const ECPrivateKey& key) { return ecPrivateKey(key, true); }

// The plain copy BigInt gives is wiped.
SecureBytes privateScalarOctets(const ECPrivateKey& key) {
  std::vector<uint8_t> plain = key.d().toPadded(coordinateBytes(key.curve()));
  // The destructor runs after the returned copy is built, and also if building it throws, so the
  // plain bytes are wiped on either path before the vector frees them.
  struct Wipe {
    std::vector<uint8_t>& bytes;
    ~Wipe() { secureWipe(bytes.data(), bytes.size()); }
  } wipe{plain};
  return SecureBytes(plain.begin(), plain.end());
}
