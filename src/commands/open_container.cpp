#include "commands/open_container.h"

std::optional<SM2Container> openContainer(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .sm2 文件路径 (-f)\n";
    return std::nullopt;
  }
  auto container = parseSM2File(options.filePath, options.password);
  if (!container) {
    out += "错误: " + container.error().message + "\n";
    return std::nullopt;
  }
  return std::move(*container);
}
