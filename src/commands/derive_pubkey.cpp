// derive-pubkey: the SM2 public key of a private scalar typed in hex.
#include "commands/commands.h"
#include "crypto/secure_bytes.h"
#include "display/keys.h"
#include "text/hex.h"

int cmdDerivePubKey(const Options& options, std::string& out) {
  if (options.keyHex.empty()) {
    out += "错误: 请指定私钥十六进制字符串 (-k)\n";
    return 1;
  }
  auto bytes = hexDecode<SecureBytes>(options.keyHex);
  if (!bytes) {
    out += "错误: 无效的十六进制私钥: " + bytes.error().message + "\n";
    return 1;
  }
  const SM2PrivateKey key = privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(*bytes));
  printSM2PublicKey(out, "从私钥推导的公钥", key.publicKey, outputFormOf(options.outputFormat));
  return 0;
}
