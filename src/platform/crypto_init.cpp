/*
 * Initialises OpenSSL on the first call only, even when threads race.
 */
#include "platform/crypto_init.h"

#include <openssl/crypto.h>

void initCrypto() {
  static const bool done = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
    return true;
  }();
  (void)done;
}
