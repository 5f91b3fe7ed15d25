// derive-pubkey: the SM2 public key of a private scalar typed in hex.
#include "commands/commands.h"
#include "base/secure_bytes.h"
#include "text/hex.h"

Findings cmdDerivePubKey(const Options& options) {
  Findings f;
  if (options.keyHex.empty()) return failed(std::move(f), missingOption("请指定私钥十六进制字符串 (-k)"));
  auto bytes = hexDecode<SecureBytes>(options.keyHex);
  if (!bytes) return failed(std::move(f), wrap("无效的十六进制私钥", bytes.error()));
  // Any scalar: (D mod n)·G, the point at infinity for a multiple of n.
  f.publicKey = publicKeyFacts(SM2PrivateKey::ofScalar(BigInt::fromUnsigned(*bytes)).publicKey());
  return f;
}
