// sm2-pubkey and sm2-privkey: the keys of a .sm2 container.
#include "commands/commands.h"
#include "commands/open_container.h"
#include "display/keys.h"
#include "display/names.h"

namespace {

// The two lines before the key: the file and the certificate's subject.
void printHeader(std::string& out, const Options& options, const SM2Container& container) {
  printFileLine(out, options.filePath);
  out += "证书主题: " + displayString(container.certificate.subject) + "\n";
}

}  // namespace

int cmdSM2PubKey(const Options& options, std::string& out) {
  auto container = openContainer(options, out);
  if (!container) return 1;
  printHeader(out, options, *container);
  printSM2PublicKey(out, "SM2公钥(从.sm2文件导出)", container->key.publicKey, outputFormOf(options.outputFormat));
  return 0;
}

int cmdSM2PrivKey(const Options& options, std::string& out) {
  auto container = openContainer(options, out);
  if (!container) return 1;
  printHeader(out, options, *container);
  printSM2PrivateKey(out, "SM2私钥(从.sm2文件导出)", container->key, outputFormOf(options.outputFormat));
  return 0;
}
