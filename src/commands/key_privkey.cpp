// key-privkey: the SM2 private key of a PKCS#8 key file.
#include "commands/commands.h"
#include "display/keys.h"
#include "display/names.h"
#include "keys/key_file.h"

int cmdKeyPrivKey(const Options& options, std::string& out) {
  if (options.filePath.empty()) {
    out += "错误: 请指定 .key 文件路径 (-f)\n";
    return 1;
  }
  auto key = parseKeyFile(options.filePath, options.password);
  if (!key) {
    out += "错误: " + key.error().message + "\n";
    return 1;
  }
  printFileLine(out, options.filePath);
  printSM2PrivateKey(out, "SM2私钥(从.key文件导出)", *key, outputFormOf(options.outputFormat));
  return 0;
}
