#include "keys/key_encoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "der/oids.h"
#include "der/writer.h"

namespace {

// der::Writer grows a plain vector, whose old buffers keep their bytes: what
// holds D is written here, into buffers wiped when freed. The public parts
// (OIDs, the point) come from der::Writer.
void append(SecureBytes& out, Bytes bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// An element of `tag`, its length in the shortest form (as der::Writer::add).
SecureBytes element(uint8_t tag, Bytes content) {
  const size_t n = content.size();
  SecureBytes out;
  out.reserve(n + 10);
  out.push_back(tag);
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    int octets = 0;
    for (size_t v = n; v != 0; v >>= 8) ++octets;
    out.push_back(static_cast<uint8_t>(0x80 | octets));
    for (int i = octets - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  append(out, content);
  return out;
}

// D in the curve's coordinate size; the plain copy BigInt gives is wiped.
SecureBytes scalarOctets(const ECPrivateKey& key) {
  std::vector<uint8_t> plain = key.d().toPadded(coordinateBytes(key.curve()));
  struct Wipe {
    std::vector<uint8_t>& bytes;
    ~Wipe() { secureWipe(bytes.data(), bytes.size()); }
  } wipe{plain};
  return SecureBytes(plain.begin(), plain.end());
}

// ECPrivateKey { version 1, privateKey, [0] curve (when `withCurve`), [1] point }.
SecureBytes ecPrivateKey(const ECPrivateKey& key, bool withCurve) {
  const Curve curve = key.curve();
  der::Writer version;
  version.add(der::kInteger, std::vector<uint8_t>{1});
  der::Writer publicParts;
  if (withCurve) {
    publicParts.addConstructed(der::contextConstructed(0), [&](der::Writer& w) { w.addOid(curveOid(curve)); });
  }
  publicParts.addConstructed(der::contextConstructed(1), [&](der::Writer& w) {
    w.addBitString(uncompressedPoint(key.publicKey(), coordinateBytes(curve)));
  });

  SecureBytes body(version.bytes().begin(), version.bytes().end());
  append(body, element(der::kOctetString, scalarOctets(key)));
  append(body, publicParts.bytes());
  return element(der::kSequence, body);
}

}  // namespace

SecureBytes encodePrivateKeyInfo(const ECPrivateKey& key) {
  der::Writer head;
  head.add(der::kInteger, std::vector<uint8_t>{0});
  head.addConstructed(der::kSequence, [&](der::Writer& algorithm) {
    algorithm.addOid(oids::kEcPublicKey);
    algorithm.addOid(curveOid(key.curve()));
  });
  SecureBytes body(head.bytes().begin(), head.bytes().end());
  append(body, element(der::kOctetString, ecPrivateKey(key, false)));
  return element(der::kSequence, body);
}

SecureBytes encodeECPrivateKey(const ECPrivateKey& key) { return ecPrivateKey(key, true); }
