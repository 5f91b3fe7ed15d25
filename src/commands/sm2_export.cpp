// sm2-pubkey and sm2-privkey: the keys of a .sm2 container.
#include "commands/commands.h"

namespace {
int notYet(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .sm2 文件路径 (-f)\n";
    return 1;
  }
  out += "错误: 暂不支持读取 .sm2 文件\n";
  return 1;
}
}  // namespace

int cmdSM2PubKey(const Options& options, std::string& out) { return notYet(options, out); }
int cmdSM2PrivKey(const Options& options, std::string& out) { return notYet(options, out); }
