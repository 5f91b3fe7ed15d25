/*
 * Wipes memory through OPENSSL_cleanse, a clearing call the compiler does not optimise away.
 */
#include "crypto/secure_bytes.h"

#include <openssl/crypto.h>

void secureWipe(void* data, size_t size) {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void wipeString(std::string& s) {
  secureWipe(s.data(), s.capacity());
  s.clear();
}
