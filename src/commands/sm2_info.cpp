// sm2-info: the full report of a .sm2 container.
#include "commands/commands.h"

int cmdSM2Info(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .sm2 文件路径 (-f)\n";
    return 1;
  }
  out += "错误: 暂不支持读取 .sm2 文件\n";
  return 1;
}
