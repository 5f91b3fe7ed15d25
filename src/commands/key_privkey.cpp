// key-privkey: the SM2 private key of a PKCS#8 key file.
#include "commands/commands.h"

int cmdKeyPrivKey(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .key 文件路径 (-f)\n";
    return 1;
  }
  out += "错误: 暂不支持读取 .key 文件\n";
  return 1;
}
