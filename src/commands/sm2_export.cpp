// sm2-pubkey and sm2-privkey: the keys of a .sm2 container.
#include "commands/commands.h"
#include "text/quote.h"
#include "display/keys.h"
#include "display/names.h"
#include "keys/sm2_container.h"

namespace {

// Opens the container and writes the two header lines; nullopt (with the
// error line written) on failure.
std::optional<SM2Container> openWithHeader(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .sm2 文件路径 (-f)\n";
    return std::nullopt;
  }
  auto container = parseSM2File(options.filePath, options.password);
  if (!container) {
    out += "错误: " + container.error().message + "\n";
    return std::nullopt;
  }
  out += "文件: " + escapeControls(options.filePath) + "\n";
  out += "证书主题: " + displayString(container->certificate.subject) + "\n";
  return std::move(*container);
}

}  // namespace

int cmdSM2PubKey(const Options& options, std::string& out) {
  auto container = openWithHeader(options, out);
  if (!container) return 1;
  printSM2PublicKey(out, "SM2公钥(从.sm2文件导出)", container->key.publicKey, options.outputFormat);
  return 0;
}

int cmdSM2PrivKey(const Options& options, std::string& out) {
  auto container = openWithHeader(options, out);
  if (!container) return 1;
  printSM2PrivateKey(out, "SM2私钥(从.sm2文件导出)", container->key, options.outputFormat);
  return 0;
}
