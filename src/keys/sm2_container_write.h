// CFCA SM2 key containers (.sm2) written: the inverse of openSM2Container,
// in the layout CFCA's tools write.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "crypto/curves.h"

// The container's DER: SEQUENCE { version 1, SEQUENCE { sm2Data
// (1.2.156.10197.6.1.4.2.1), SM4-CBC (1.2.156.10197.1.104.2), OCTET STRING of D as
// 32 bytes (leading zero bytes kept) under SM4-CBC with PKCS#7 padding },
// SEQUENCE { sm2Data, OCTET STRING `certificate` } }. The key and the IV are
// those the reader derives: K = SM3(password || 00000001), IV = K[0..16), SM4
// key = K[16..32) (no salt, no iteration count). `key` is an SM2 key and
// `certificate` the DER of its certificate, which the caller has matched.
std::vector<uint8_t> sealSM2Container(const ECPrivateKey& key, Bytes certificate, Bytes password);
