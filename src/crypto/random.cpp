#include "crypto/random.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "crypto/init.h"
#include "crypto/ossl.h"

std::vector<uint8_t> randomBytes(size_t n) {
  initCrypto();
  std::vector<uint8_t> out(n);
  // RAND_bytes takes an int count: larger requests go in pieces.
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min<size_t>(n - done, INT_MAX);
    ossl::require(RAND_bytes(out.data() + done, static_cast<int>(piece)), "RAND_bytes");
    done += piece;
  }
  return out;
}
