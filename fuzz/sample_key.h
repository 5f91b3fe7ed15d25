// The sample container's key (cert/890000001.sm2), made through the key
// pipeline: the fuzz targets' seeds are signed and encrypted with it.
#pragma once

#include "crypto/curves.h"
#include "text/hex.h"

inline const ECPrivateKey& sampleKey() {
  static const ECPrivateKey key =
      privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*hexDecode("ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9")))
          .value();
  return key;
}
