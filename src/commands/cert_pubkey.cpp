// cert-pubkey: the public key and facts of a certificate file.
#include "commands/commands.h"

int cmdCertPubKey(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定证书文件路径 (-f)\n";
    return 1;
  }
  out += "错误: 暂不支持读取证书文件\n";
  return 1;
}
