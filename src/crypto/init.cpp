#include "crypto/init.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

void initCrypto() {
  static const bool done = [] {
    // No configuration file, no error strings (the program words its own
    // messages), and no legacy name tables: a run is one short process, and
    // setting those up was most of a run's start-up cost.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS |
                            OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                        nullptr);
    // The random generator (used to blind scalar multiplications) is the
    // SP 800-90A Hash_DRBG over SHA-256 rather than the default CTR_DRBG:
    // equally sound, and it needs only the digests set up, not every cipher.
    RAND_set_DRBG_type(nullptr, "HASH-DRBG", nullptr, nullptr, "SHA256");
    return true;
  }();
  (void)done;
}
