// derive-pubkey: the SM2 public key of a private scalar typed in hex.
#include "commands/commands.h"
#include "display/keys.h"
#include "der/encoding.h"

int cmdDerivePubKey(const Options& options, std::string& out) {
  if (options.keyHex.empty()) {
    out += "错误: 请指定私钥十六进制字符串 (-k)\n";
    return 1;
  }
  auto bytes = hexDecode(options.keyHex);
  if (!bytes) {
    out += "错误: 无效的十六进制私钥: " + bytes.error().message + "\n";
    return 1;
  }
  BigInt d = BigInt::fromUnsigned(*bytes);
  d.markSecret();
  ECPublicKey key = multiplyBase(Curve::SM2, d);
  printSM2PublicKey(out, "从私钥推导的公钥", key, options.outputFormat);
  return 0;
}
