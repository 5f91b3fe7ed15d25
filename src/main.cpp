// tavrik: entry point, usage text, option parsing and command dispatch.
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "platform/console.h"
#include "platform/console_owner.h"

#ifndef TAVRIK_DEFAULT_PASSWORD
#error "TAVRIK_DEFAULT_PASSWORD must be set by the build"
#endif

namespace {

constexpr std::string_view kDefaultPassword = TAVRIK_DEFAULT_PASSWORD;

constexpr std::string_view kUsageText =
    "国密工具 tavrik - SM2密钥和证书管理工具\n"
    "\n"
    "用法:\n"
    "  tavrik <命令> [参数]\n"
    "\n"
    "命令:\n"
    "  sm2-info      解析 .sm2 文件，显示证书/公钥/私钥详细信息\n"
    "  sm2-pubkey    从 .sm2 文件导出公钥\n"
    "  sm2-privkey   从 .sm2 文件导出私钥\n"
    "  cert-pubkey   从 .cer/.crt/.der 证书文件导出公钥\n"
    "  key-privkey   从 .key 文件导出私钥\n"
    "  derive-pubkey 从私钥推导出公钥\n"
    "  help          显示帮助信息\n"
    "\n"
    "参数:\n"
    "  -f, --file    指定输入文件路径\n"
    "  -p, --pass    指定密码（默认: " TAVRIK_DEFAULT_PASSWORD "）\n"
    "  -k, --key     指定私钥十六进制字符串（derive-pubkey命令用）\n"
    "  -o, --output  输出格式: hex/pem/all (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-info -f cert/890000001.sm2 -p " TAVRIK_DEFAULT_PASSWORD "\n"
    "  tavrik sm2-pubkey -f cert/890000001.sm2 -p " TAVRIK_DEFAULT_PASSWORD "\n"
    "  tavrik sm2-privkey -f cert/890000001.sm2 -p " TAVRIK_DEFAULT_PASSWORD "\n"
    "  tavrik cert-pubkey -f cert/890000001.cer\n"
    "  tavrik cert-pubkey -f cert/890000001.der\n"
    "  tavrik key-privkey -f cert/890000002.key -p " TAVRIK_DEFAULT_PASSWORD "\n"
    "  tavrik derive-pubkey -k 3B9D27A46E0C85F1D3A6B92C047E5DF18A2C6...\n";

using Handler = int (*)(const Options&, std::string&);

struct Command {
  std::string_view word;
  Handler handler;
};

constexpr Command kCommands[] = {
    {"sm2-info", cmdSM2Info},       {"sm2-pubkey", cmdSM2PubKey},   {"sm2-privkey", cmdSM2PrivKey},
    {"cert-pubkey", cmdCertPubKey}, {"key-privkey", cmdKeyPrivKey}, {"derive-pubkey", cmdDerivePubKey},
};

bool isHelpWord(std::string_view word) { return word == "help" || word == "-h" || word == "--help"; }

// The option values from the arguments after the command word; nullopt when
// a help option was met (the caller prints the usage text, status 0).
std::optional<Options> parseArgs(std::span<const std::string> args) {
  Options o{"", std::string(kDefaultPassword), "", "hex"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") return std::nullopt;
    std::string* target = nullptr;
    if (a == "-f" || a == "--file") target = &o.filePath;
    else if (a == "-p" || a == "--pass") target = &o.password;
    else if (a == "-k" || a == "--key") target = &o.keyHex;
    else if (a == "-o" || a == "--output") target = &o.outputFormat;
    if (target == nullptr) continue;  // anything else is passed over
    if (i + 1 >= args.size()) break;
    *target = args[++i];
  }
  return o;
}

int run(const std::vector<std::string>& args, std::string& out) {
  if (args.size() < 2) {
    out += kUsageText;
    return 1;
  }
  auto options = parseArgs(std::span(args).subspan(2));
  if (!options) {
    out += kUsageText;
    return 0;
  }
  const std::string& word = args[1];
  if (isHelpWord(word)) {
    out += kUsageText;
    return 0;
  }
  for (const auto& c : kCommands) {
    if (word == c.word) return c.handler(*options, out);
  }
  out += "未知命令: " + word + "\n\n";
  out += kUsageText;
  return 1;
}

}  // namespace

#ifndef TAVRIK_NO_MAIN
int main(int argc, char** argv) {
  std::string out;
  int status = 1;
  try {
    status = run(utf8Arguments(argc, argv), out);
  } catch (const std::bad_alloc&) {
    // Only a machine out of memory gets here: inputs are bounded before use.
    out += "错误: 内存不足\n";
    status = 1;
  }
  writeStdout(out);
  holdOwnConsole();  // a window of its own (double-clicked) stays open until a key is pressed
  return status;
}
#endif
