// Shared by the fuzz targets whose readers give private keys: a key read
// exports to every form it can have, and each form reads back, through the
// program's own readers, to the same key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crypto/curves.h"
#include "fuzz_check.h"
#include "keys/key_encoding.h"
#include "keys/key_file.h"
#include "keys/pkcs12.h"
#include "keys/pkcs12_write.h"
#include "keys/pkcs8_decrypt.h"
#include "keys/pkcs8_encrypt.h"
#include "keys/public_key_input.h"
#include "keys/sec1_file.h"
#include "x509/public_key.h"

// What every key a reader gives must be: D in [1, n-1], and its point D·G.
inline void checkKey(const ECPrivateKey& key) {
  FUZZ_CHECK(isPrivateScalar(key.curve(), key.d()));
  FUZZ_CHECK(multiplyBase(key.curve(), key.d()) == key.publicKey());
}

inline void checkExportsRoundTrip(const ECPrivateKey& key) {
  checkKey(key);
  const SecureBytes info = encodePrivateKeyInfo(key);
  auto plain = readPrivateKeyInfo(info);
  FUZZ_CHECK(plain.has_value() && plain->ec.has_value());
  FUZZ_CHECK(plain->ec->d() == key.d() && plain->ec->publicKey() == key.publicKey());

  auto sec1 = readSec1Key(encodeECPrivateKey(key));
  FUZZ_CHECK(sec1.has_value());
  FUZZ_CHECK(sec1->key.d() == key.d() && sec1->key.publicKey() == key.publicKey());

  auto spki = encodeSubjectPublicKeyInfo(key.publicKey());
  FUZZ_CHECK(spki.has_value());
  auto publicKey = readSubjectPublicKeyInfo(*spki);
  FUZZ_CHECK(publicKey.has_value() && publicKey->key == key.publicKey());

  // The sealed forms with one iteration, so that each input stays fast.
  const std::string password = "fuzz-out";
  for (SealScheme scheme : {SealScheme::aes, SealScheme::sm4}) {
    const SealOptions seal{scheme, 1};
    const std::vector<uint8_t> sealed = encryptPrivateKeyInfo(info, asBytes(password), seal);
    auto opened = decryptPrivateKeyInfo(sealed, asBytes(password));
    FUZZ_CHECK(opened.has_value());
    FUZZ_CHECK(std::vector<uint8_t>(opened->begin(), opened->end()) == std::vector<uint8_t>(info.begin(), info.end()));
    auto pfx = readPkcs12(encodePkcs12(key, {}, password, seal), password);
    FUZZ_CHECK(pfx.has_value() && pfx->keys.size() == 1 && pfx->keys[0].key.ec.has_value());
    FUZZ_CHECK(pfx->keys[0].key.ec->d() == key.d() && pfx->keys[0].key.ec->publicKey() == key.publicKey());
  }
}
