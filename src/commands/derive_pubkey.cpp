// derive-pubkey: the SM2 public key of a private scalar typed in hex.
#include "commands/commands.h"
#include "crypto/secure_bytes.h"
#include "text/hex.h"

Findings cmdDerivePubKey(const Options& options) {
  Findings f;
  if (options.keyHex.empty()) return failed(std::move(f), missingOption("请指定私钥十六进制字符串 (-k)"));
  auto bytes = hexDecode<SecureBytes>(options.keyHex);
  if (!bytes) return failed(std::move(f), wrap("无效的十六进制私钥", bytes.error()));
  const ECPrivateKey key = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*bytes));
  f.publicKey = publicKeyFacts(key.publicKey);
  return f;
}
