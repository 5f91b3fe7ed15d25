/*
 * Builds the DER of a password-sealed SM2 container from a key and its certificate. It shares
 * containerCipherKey with the reader, so both sides derive the same key and IV.
 */
#include "keys/sm2_container_write.h"

#include "base/secure_bytes.h"
#include "crypto/ciphers.h"
#include "crypto/sm2.h"
#include "der/oids.h"
#include "der/writer.h"
#include "keys/key_encoding.h"
#include "keys/sm2_container.h"

std::vector<uint8_t> sealSM2Container(const ECPrivateKey& key, Bytes certificate, Bytes password) {
  const SecureBytes k = containerCipherKey(password);
  const Bytes iv(k.data(), 16), sm4Key(k.data() + 16, 16);
  // The scalar has a fixed width of 32 bytes, already two whole blocks, so PKCS#7 adds a full
  // block of padding and the ciphertext is 48 bytes.
  const SecureBytes plain = privateScalarOctets(key);
  auto ciphertext = cbcEncryptPadded(BlockCipher::sm4, sm4Key, iv, plain);
  if (!ciphertext) throw InternalFailure{"cbcEncryptPadded"};
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& container) {
    container.add(der::kInteger, std::vector<uint8_t>{1});
    container.addConstructed(der::kSequence, [&](der::Writer& sealed) {
      sealed.addOid(oids::kSm2Data);
      sealed.addOid(oids::kSm4Cbc);
      sealed.add(der::kOctetString, *ciphertext);
    });
    container.addConstructed(der::kSequence, [&](der::Writer& cert) {
      cert.addOid(oids::kSm2Data);
      cert.add(der::kOctetString, certificate);
    });
  });
  return w.take();
}
