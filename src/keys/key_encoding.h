// The plain DER forms an elliptic-curve private key is written in: PKCS#8
// PrivateKeyInfo and SEC 1 ECPrivateKey, byte for byte as OpenSSL 3 writes
// them.
#pragma once

#include "crypto/curves.h"
#include "base/secure_bytes.h"

// Both writers take a key whose D lies in [1, n-1] and whose public point is
// D·G, as every key from tavrik's readers and privateKeyFromScalar is. D is
// written as an OCTET STRING of the curve's coordinate size (32, 48 or 66
// bytes; 28 for P-224), leading zero bytes kept, and the public point
// uncompressed in [1]. Nothing can fail: the bytes are wiped when freed.

// PKCS#8 PrivateKeyInfo (RFC 5208): version 0, AlgorithmIdentifier
// id-ecPublicKey with the named curve as its parameters (an SM2 key: the SM2
// curve's OID 1.2.156.10197.1.301), and the ECPrivateKey without [0], as
// i2d_PKCS8PrivateKey_bio and `openssl pkcs8 -topk8 -nocrypt` write it.
SecureBytes encodePrivateKeyInfo(const ECPrivateKey& key);

// SEC 1 ECPrivateKey (RFC 5915): version 1, D, [0] the named curve, [1] the
// public point, as i2d_ECPrivateKey and `openssl ec -outform DER` write it.
SecureBytes encodeECPrivateKey(const ECPrivateKey& key);

// D as an OCTET STRING's contents: the curve's coordinate size, leading zero
// bytes kept (32 bytes for SM2, as a container seals it).
SecureBytes privateScalarOctets(const ECPrivateKey& key);
