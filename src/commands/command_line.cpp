// tavrik's command line: usage text, option parsing and command dispatch.
#include "commands/command_line.h"

#include <new>
#include <string_view>

#include "base/secure_bytes.h"
#include "display/command_text.h"
#include "commands/error_texts.h"
#include "display/json_report.h"
#include "os/terminal.h"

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

// ---- options ----

// A value option: the flag, and where its value goes. It takes the next
// argument whatever that is; given twice, the last one counts (scan's -p
// alone keeps every value: its setter adds each to a list). A switch
// (takesValue false) takes no argument and is set with an empty value.
struct ValueOption {
  std::string_view flag;
  void (*set)(Options&, const std::string&);
  bool takesValue = true;
};

void setFile(Options& o, const std::string& v) { o.filePath = v; }
void setPassword(Options& o, const std::string& v) {
  o.password = v;
  o.passwordGiven = true;
}
void setKeyHex(Options& o, const std::string& v) { o.keyHex = v; }
void setOutput(Options& o, const std::string& v) { o.outputFormat = v; }
void setCert(Options& o, const std::string& v) { o.certPath = v; }
void setIssuer(Options& o, const std::string& v) { o.issuerPath = v; }
void setSm2Id(Options& o, const std::string& v) { o.sm2Id = v; }
void setKeyPath(Options& o, const std::string& v) { o.keyPath = v; }
void setTo(Options& o, const std::string& v) { o.to = v; }
void setOutPass(Options& o, const std::string& v) { o.outPass = v; }
void setScheme(Options& o, const std::string& v) { o.scheme = v; }
void setIter(Options& o, const std::string& v) { o.iter = v; }
void setIndex(Options& o, const std::string& v) { o.index = v; }
void setName(Options& o, const std::string& v) { o.name = v; }
void setAt(Options& o, const std::string& v) { o.at = v; }
void setCertPass(Options& o, const std::string& v) { o.certPass = v; }
void setIssuerPass(Options& o, const std::string& v) { o.issuerPass = v; }
void setSignaturesOnly(Options& o, const std::string&) { o.signaturesOnly = true; }

// scan's: -p kept every time it is given (each is tried), and its PATHs.
void addScanPassword(Options& o, const std::string& v) { o.passwords.push_back(v); }
void setRecursive(Options& o, const std::string&) { o.recursive = true; }
void setAll(Options& o, const std::string&) { o.all = true; }
void setExpiring(Options& o, const std::string& v) { o.expiring = v; }
void setKdfBudget(Options& o, const std::string& v) { o.kdfBudget = v; }
void addScanPath(Options& o, const std::string& v) { o.paths.push_back(v); }

// The four options every 1.0 command reads.
constexpr ValueOption kBasicOptions[] = {
    {"-f", setFile},     {"--file", setFile},   {"-p", setPassword}, {"--pass", setPassword},
    {"-k", setKeyHex},   {"--key", setKeyHex},  {"-o", setOutput},   {"--output", setOutput},
};

constexpr ValueOption kKeyMatchOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--cert", setCert}, {"--index", setIndex},
    {"-p", setPassword}, {"--pass", setPassword}, {"--cert-pass", setCertPass}, {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kCertInfoOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kCertVerifyOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"--issuer", setIssuer}, {"--sm2-id", setSm2Id},
    {"--at", setAt}, {"--signatures-only", setSignaturesOnly, false},
    {"-p", setPassword}, {"--pass", setPassword}, {"--issuer-pass", setIssuerPass},
    {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kPfxInfoOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-p", setPassword}, {"--pass", setPassword},
    {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kShowOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--key", setKeyPath},
    {"-p", setPassword}, {"--pass", setPassword}, {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kExportOptions[] = {
    {"-f", setFile},        {"--file", setFile},       {"-k", setKeyHex},     {"--key", setKeyPath},
    {"-p", setPassword},    {"--pass", setPassword},   {"--to", setTo},       {"--out-pass", setOutPass},
    {"--scheme", setScheme}, {"--iter", setIter},      {"--index", setIndex}, {"--name", setName},
    {"-o", setOutput},       {"--output", setOutput},
};

constexpr ValueOption kScanOptions[] = {
    {"-p", addScanPassword},        {"--pass", addScanPassword}, {"--recursive", setRecursive, false},
    {"--all", setAll, false},       {"--expiring", setExpiring}, {"--at", setAt},
    {"--kdf-budget", setKdfBudget}, {"-o", setOutput},           {"--output", setOutput},
};

// ---- the newer commands' help, and what each cannot run without ----

constexpr std::string_view kPfxInfoHelp =
    "用法: tavrik pfx-info -f PFX文件 [-p 密码] [-o 格式]\n"
    "\n"
    "显示 PKCS#12 (PFX/.p12) 文件的内容：完整性校验 (MAC)、加密方案、每张证书（同 cert-info，另有友好名称\n"
    "和本地密钥标识），以及每个私钥及其公钥和所属证书。先验证 MAC：密码错误时直接报告。\n"
    "不给 -p 时先试无密码，再试空密码；都不对而标准输入是终端时会询问（不回显）。\n"
    "\n"
    "参数:\n"
    "  -f, --file    PKCS#12 文件（DER 或 BER）\n"
    "  -p, --pass    密码（\"\" 为空密码，与不给 -p 不同）\n"
    "  -o, --output  输出格式: hex/raw/pem/json (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik pfx-info -f cert/890000001.p12 -p " TAVRIK_DEFAULT_PASSWORD "\n";

bool pfxInfoHasInput(const Options& o) { return !o.filePath.empty(); }

constexpr std::string_view kShowHelp =
    "用法: tavrik show -f 文件 [-p 密码] [--key 签名私钥文件] [-o 格式]\n"
    "      tavrik show -k 十六进制\n"
    "\n"
    "按内容（不按文件名）识别文件并显示其内容：.sm2 容器、PKCS#8 私钥（加密或未加密）、SEC 1 私钥、\n"
    "PKCS#12 文件、证书或证书包、公钥、GM/T 0009 SM2 数字信封。先说明识别结果，再给出相应命令的报告。\n"
    "-k 可给出十六进制的私钥标量，或公钥（压缩 02/03、未压缩 04 或 64 字节的 X||Y）；\n"
    "允许 0x 前缀、空格、冒号和换行。\n"
    "不给 -p 时，容器和密钥文件先试默认密码，PKCS#12 先试无密码和空密码；打不开而标准输入是终端时会询问密码（不回显）。\n"
    "\n"
    "参数:\n"
    "  -f, --file    要识别的文件\n"
    "  -k            十六进制的私钥标量或公钥（代替 -f）\n"
    "  --key         签名私钥文件：用来解开数字信封（任何 tavrik 能读的私钥形式）\n"
    "  -p, --pass    文件的密码（也用于 --key 的签名私钥文件）\n"
    "                不给时: .sm2 容器和加密的私钥文件先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 先试无密码和空密码；\n"
    "                不对而标准输入是终端时询问一次（不回显）\n"
    "  -o, --output  输出格式: hex/raw/pem/json (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik show -f cert/890000001.sm2\n"
    "  tavrik show -f cert/890000002.key\n"
    "  tavrik show -k 02E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07\n";

bool showHasInput(const Options& o) { return !o.filePath.empty() || !o.keyHex.empty(); }

constexpr std::string_view kExportHelp =
    "用法: tavrik export (-f 文件 [-p 密码] [--index N] | -k 十六进制) --to 格式 [--out-pass 密码] [--scheme aes|sm4] [--iter 次数]\n"
    "\n"
    "把 tavrik 能读的密钥或证书（.sm2 容器、PKCS#8、SEC 1、PKCS#12、证书、证书包、公钥、十六进制标量，\n"
    "用 --key 解开的数字信封）按其他软件能读的格式写到标准输出；tavrik 不写文件，请重定向。\n"
    "\n"
    "格式 (--to):\n"
    "  pkcs8            PKCS#8 私钥，PEM (PRIVATE KEY)\n"
    "  pkcs8-der        同上，DER\n"
    "  pkcs8-encrypted  加密的 PKCS#8 私钥，PEM (ENCRYPTED PRIVATE KEY)，用 --out-pass 保护\n"
    "  sec1             SEC 1 EC 私钥（含曲线和公钥），PEM (EC PRIVATE KEY)\n"
    "  pfx              PKCS#12：私钥、它的证书和输入中的其他证书，DER，用 --out-pass 保护\n"
    "  pubkey           公钥，PEM (PUBLIC KEY)\n"
    "  pubkey-der       同上，DER\n"
    "  cert             输入中的证书，PEM\n"
    "  cert-der         输入中的一张证书，DER\n"
    "DER 和 PFX 不写到终端，请重定向到文件。\n"
    "\n"
    "参数:\n"
    "  -f, --file    输入文件（按内容识别）\n"
    "  -k            十六进制的私钥标量或公钥（代替 -f）\n"
    "  --key         签名私钥文件：用来解开数字信封\n"
    "  -p, --pass    输入文件的密码（也用于 --key 的签名私钥文件）\n"
    "                不给时: .sm2 容器和加密的私钥文件先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 先试无密码和空密码；\n"
    "                不对而标准输入是终端时询问一次（不回显）\n"
    "  --index       文件中有多个私钥时（如双证书的 PFX）用第 N 个，从 1 数起\n"
    "  --to          输出格式，见上\n"
    "  --out-pass    输出文件的密码（pkcs8-encrypted 和 pfx 必须给出，不能为空）\n"
    "  --scheme      aes (默认): PBKDF2-HMAC-SHA256 + AES-256-CBC，PFX 用 SHA-256 MAC\n"
    "                sm4: PBKDF2-HMAC-SM3 + SM4-CBC；PFX 用 SM4-CBC + SM3 MAC\n"
    "  --iter        PBKDF2 和 PFX MAC 的迭代次数 (默认: 600000，1 到 10000000)\n"
    "  --name        pfx: 私钥和它的证书的友好名称 (默认: 输入 PFX 中该私钥的名称，没有则不写)\n"
    "  -o, --output  json: 不输出数据，只给出将写出的内容的说明\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik export -f cert/890000001.sm2 --to pkcs8\n"
    "  tavrik export -f cert/890000001.sm2 --to pfx --out-pass 新密码 > 890000001.p12\n"
    "  tavrik export -k ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9 --to sec1\n";

bool exportHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.to; }

constexpr std::string_view kCertInfoHelp =
    "用法: tavrik cert-info -f 证书文件 [-o 格式]\n"
    "\n"
    "显示证书的全部内容：版本、序列号、签名算法、颁发者、主题、有效期（剩余天数）、\n"
    "公钥（SM2 公钥另给出默认标识的 Z 值）、SM3/SHA-256/SHA-1 指纹，以及每个扩展及其关键标志。\n"
    "文件中有多张 PEM 证书（证书链或证书包）时，逐张编号显示。\n"
    "\n"
    "参数:\n"
    "  -f, --file    证书文件（DER 或 PEM，可含多张证书）\n"
    "  -o, --output  输出格式: hex/raw/pem/json (默认: hex；pem 另给出公钥 PEM)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik cert-info -f cert/890000001.cer\n"
    "  tavrik cert-info -f cert/890000001.cer -o json\n";

bool certInfoHasInput(const Options& o) { return !o.filePath.empty(); }

constexpr std::string_view kCertVerifyHelp =
    "用法: tavrik cert-verify -f 证书文件 --issuer 颁发者文件 [--sm2-id 标识] [--at 时间] [--signatures-only]\n"
    "                         [-p 密码] [--issuer-pass 密码] [-o 格式]\n"
    "\n"
    "按 RFC 5280 第 6 节验证证书路径：从证书出发，在颁发者文件中逐级找到颁发者，直到自签名证书，\n"
    "或直到颁发者文件中没有其颁发者的证书（部分路径）。\n"
    "逐个报告每个环节，并检查：每个签名有效；每张证书在检查时间处于有效期内；每个颁发者的\n"
    "基本约束 cA 为真，有密钥用法扩展时含 keyCertSign；每个 CA 的路径长度约束 (pathLenConstraint)\n"
    "不小于其下非自颁发的中间证书数。全部通过时退出状态为 0，否则为 1，结论列出每项未通过的检查\n"
    "及其所在环节。tavrik 没有信任库，只报告路径止于哪张证书，不判断它是否可信。\n"
    "\n"
    "参数:\n"
    "  -f, --file    要验证的证书文件（DER 或 PEM；也可以是 PFX 或 .sm2 容器，验证其中私钥的证书）\n"
    "  --issuer      颁发者证书文件（一张证书、证书包，或含证书链的 PFX）\n"
    "  -p, --pass    PFX 或容器的密码（--issuer 的文件也用它，除非给了 --issuer-pass）；\n"
    "                不给时: 容器先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 先试无密码和空密码；\n"
    "                不对而标准输入是终端时询问一次（不回显）\n"
    "  --issuer-pass --issuer 文件的密码\n"
    "  --sm2-id      该证书的 SM2 签名所用的标识 ID（默认: 1234567812345678；\"\" 为空标识；\n"
    "                路径上其上的 CA 证书按默认标识验证）\n"
    "  --at          检查有效期所用的时间（默认: 当前时间），写法为以下之一:\n"
    "                  YYYY-MM-DD                 该日 00:00:00 UTC\n"
    "                  YYYY-MM-DDThh:mm:ssZ       UTC 时间\n"
    "                  YYYY-MM-DDThh:mm:ss+hh:mm  带时区偏移（或 -hh:mm）\n"
    "                T 可写作空格（此时整个值需加引号），t、z 可小写；不接受小数秒，也不接受不带时区的时刻\n"
    "  --signatures-only\n"
    "                只检查签名（不检查有效期、CA 约束和路径长度），结论中注明\n"
    "  -o, --output  输出格式: hex/json (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik cert-verify -f cert/890000001.cer --issuer cert/890000001.cer\n"
    "  tavrik cert-verify -f leaf.pem --issuer chain.pem --at 2030-01-01\n"
    "  tavrik cert-verify -f leaf.pem --issuer chain.pem --at \"2030-01-01 08:00:00+08:00\"\n";

bool certVerifyHasInput(const Options& o) { return !o.filePath.empty() && o.issuerPath; }

constexpr std::string_view kKeyMatchHelp =
    "用法: tavrik key-match (-f 私钥文件 | -k 私钥十六进制) --cert 证书文件 [-p 密码] [--cert-pass 密码] [--index N]\n"
    "                       [-o 格式]\n"
    "\n"
    "检查私钥是否属于证书：打印私钥对应的公钥、证书中的公钥和结论。\n"
    "匹配时退出状态为 0，不匹配为 1。可用于分辨双证书体系中的签名密钥和加密密钥。\n"
    "文件中有多个私钥时（如双证书的 PFX），比较的是属于该证书的那个；--index 指定其中一个。\n"
    "\n"
    "参数:\n"
    "  -f, --file    私钥文件：.sm2 容器、PKCS#8 私钥（加密或未加密）等，按内容识别\n"
    "  -k            私钥十六进制字符串（SM2 曲线，代替 -f；允许 0x 前缀、空格和冒号）\n"
    "  --cert        证书文件（DER 或 PEM，或证书包、PFX：比较其中属于该私钥的证书）\n"
    "  --index       比较文件中的第 N 个私钥，从 1 数起\n"
    "  -p, --pass    私钥文件的密码（--cert 的文件也用它，除非给了 --cert-pass）\n"
    "                不给时: .sm2 容器和加密的私钥文件先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 先试无密码和空密码；\n"
    "                不对而标准输入是终端时询问一次（不回显）\n"
    "  --cert-pass   --cert 文件的密码（证书在 PFX 中时）\n"
    "  -o, --output  输出格式: hex/raw/json (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik key-match -f cert/890000001.sm2 --cert cert/890000001.cer\n"
    "  tavrik key-match -k ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9 --cert cert/890000001.cer\n";

bool keyMatchHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.certPath; }

constexpr std::string_view kScanHelp =
    "用法: tavrik scan 路径... [--recursive] [-p 密码]... [--expiring 天数] [--all] [--at 时间] [--kdf-budget 秒数]\n"
    "                  [-o json]\n"
    "\n"
    "扫描给出的文件和文件夹中的每个文件，按内容（不按文件名）识别其中的密钥和证书，与 show 相同：.sm2 容器、\n"
    "PKCS#8 私钥（加密或未加密）、SEC 1 私钥、PKCS#12 文件、证书或证书包、公钥、GM/T 0009 SM2 数字信封。\n"
    "一张表列出每张证书的主题、到期日和剩余天数（标出已过期和即将到期的），每个私钥的曲线和公钥的 SM3 指纹，\n"
    "以及文件之间的关系：哪个私钥属于哪张证书（按公钥，跨文件），哪张证书的颁发者在扫描的文件中、签名是否有效，\n"
    "没有证书的私钥，没有私钥的证书；最后一行是汇总。\n"
    "文件在每个处理器核心上并行读取，结果按路径顺序输出，每次运行相同。不跟随符号链接；设备文件、FIFO、\n"
    "套接字和超过 64 MiB 的文件跳过并说明原因；读不了或打不开的文件列出其错误，扫描继续。\n"
    "\n"
    "参数:\n"
    "  路径          要扫描的文件或文件夹，可给多个（以 - 开头的路径写在 -- 之后）\n"
    "  --recursive   也扫描各级子文件夹\n"
    "  -p, --pass    加密文件的密码；可多次给出，逐个尝试\n"
    "                不给时: .sm2 容器和加密的私钥文件只试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 只试无密码和空密码；\n"
    "                从不询问密码\n"
    "  --expiring    天数: 有证书在这些天内到期（或已过期）时退出状态为 1，否则为 0，供 cron 或监控调用；\n"
    "                也是标为\"即将到期\"的天数（默认: 30）\n"
    "  --all         也列出无法识别的文件（默认只计数）\n"
    "  --at          判断到期所用的时间（默认: 当前时间），写法同 cert-verify --at\n"
    "  --kdf-budget  全部文件的密钥派生工作量上限，以单核秒数估算（默认: 600）；预算不够的加密文件不打开，\n"
    "                逐个说明；每个文件另有自己的上限\n"
    "  -o, --output  json: 每个文件一行 JSON (JSON Lines)，最后一行是汇总\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "在终端上运行超过一秒时，标准错误上显示进度（已读和已找到的文件数、每秒文件数），结束时清除。\n"
    "\n"
    "示例:\n"
    "  tavrik scan /etc/keys --recursive\n"
    "  tavrik scan /etc/keys --recursive --expiring 30 -p 密码1 -p 密码2\n"
    "  tavrik scan cert -o json\n";

bool scanHasInput(const Options& o) { return !o.paths.empty(); }

bool isHelpOption(std::string_view a) { return a == "-h" || a == "--help"; }

constexpr std::string_view kCommandsWord = "commands";
bool isHelpWord(std::string_view word) { return word == "help" || isHelpOption(word); }

// ---- the command table ----

using Handler = Findings (*)(const Options&);
using TextRenderer = void (*)(std::string&, const Findings&, OutputForm);

struct Command {
  std::string_view word;
  std::string_view summary;  // its line in `tavrik commands`
  Handler handler;
  TextRenderer text;
  std::span<const ValueOption> options;  // the value options it reads
  // Its own help (-h, and a run without its required input); empty for the
  // 1.0 commands, whose help is the usage text and which pass over unknown
  // arguments instead of refusing them (they check their input themselves).
  std::string_view help;
  bool (*hasInput)(const Options&) = nullptr;  // the newer commands' required input
  // When its text would be binary bytes, the refusal to write them to a
  // terminal (asked before the handler runs, so no work is done for it).
  std::optional<Error> (*binaryOutput)(const Options&) = nullptr;
  // Its text is data for a file or a pipe: a failure writes nothing to
  // standard output and its error line to standard error.
  bool dataOutput = false;
  // Where each argument that is no option goes (scan's PATHs); nullptr for a
  // command that takes none. After "--" every argument is one.
  void (*operand)(Options&, const std::string&) = nullptr;
};

constexpr Command kCommands[] = {
    {"sm2-info", "解析 .sm2 文件，显示证书/公钥/私钥详细信息", cmdSM2Info, printSM2InfoText, kBasicOptions, {}},
    {"sm2-pubkey", "从 .sm2 文件导出公钥", cmdSM2PubKey, printSM2PubKeyText, kBasicOptions, {}},
    {"sm2-privkey", "从 .sm2 文件导出私钥", cmdSM2PrivKey, printSM2PrivKeyText, kBasicOptions, {}},
    {"cert-pubkey", "从 .cer/.crt/.der 证书文件导出公钥", cmdCertPubKey, printCertPubKeyText, kBasicOptions, {}},
    {"key-privkey", "从 .key 文件导出私钥", cmdKeyPrivKey, printKeyPrivKeyText, kBasicOptions, {}},
    {"derive-pubkey", "从私钥推导出公钥", cmdDerivePubKey, printDerivePubKeyText, kBasicOptions, {}},
    {"cert-info", "显示证书的全部内容：名称、有效期、公钥、指纹和每个扩展", cmdCertInfo, printCertInfoText, kCertInfoOptions, kCertInfoHelp, certInfoHasInput},
    {"cert-verify", "沿证书路径验证证书的签名（SM2 可指定标识）", cmdCertVerify, printCertVerifyText, kCertVerifyOptions, kCertVerifyHelp, certVerifyHasInput},
    {"key-match", "检查私钥是否属于证书", cmdKeyMatch, printKeyMatchText, kKeyMatchOptions, kKeyMatchHelp, keyMatchHasInput},
    {"pfx-info", "显示 PKCS#12 (PFX/.p12) 文件中的证书和私钥", cmdPfxInfo, printPfxInfoText, kPfxInfoOptions, kPfxInfoHelp, pfxInfoHasInput},
    {"show", "按内容识别任何密钥或证书文件（或十六进制）并显示其内容", cmdShow, printShowText, kShowOptions, kShowHelp, showHasInput},
    {"export", "把密钥或证书转换为 PKCS#8、SEC 1、PKCS#12、公钥或证书格式", cmdExport, printExportText, kExportOptions, kExportHelp, exportHasInput, exportBinaryOutput, true},
    {"scan", "扫描文件夹中的全部密钥和证书：配对私钥和证书、找出颁发者、报告到期", cmdScan, printScanText, kScanOptions, kScanHelp, scanHasInput, nullptr, false, addScanPath},
};

// `tavrik commands`: every command with its line, and where to read more.
// (`help` prints the usage text of the first release, which lists only the
// six commands it had.)
std::string commandList() {
  std::string out = "tavrik 的全部命令 (tavrik <命令> -h 显示一个命令的用法；详见 man tavrik 或 README):\n\n";
  const auto entry = [&](std::string_view word, std::string_view summary) {
    out += "  " + std::string(word);
    out += std::string(word.size() < 14 ? 14 - word.size() : 1, ' ');
    out += std::string(summary) + "\n";
  };
  for (const auto& c : kCommands) entry(c.word, c.summary);
  entry("commands", "列出全部命令 (本列表)");
  entry("help", "显示帮助信息 (只列出最初的六个命令)");
  return out;
}

const Command* commandNamed(std::string_view word) {
  for (const auto& c : kCommands) {
    if (c.word == word) return &c;
  }
  return nullptr;
}

// The outcome of reading a command's arguments.
struct Parsed {
  Options options;
  bool help = false;                   // a help option was met
  std::optional<std::string> unknown;  // an argument the command does not take (newer commands)
};

Parsed parseOptions(std::span<const std::string> args, const Command& command) {
  Parsed p;
  p.options.password = std::string(kDefaultPassword);
  const bool strict = !command.help.empty();
  bool operandsOnly = false;  // a command's operands after "--"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (operandsOnly) {
      command.operand(p.options, a);
      continue;
    }
    if (command.operand && a == "--") {
      operandsOnly = true;
      continue;
    }
    if (isHelpOption(a)) {
      p.help = true;
      return p;
    }
    const ValueOption* option = nullptr;
    for (const auto& o : command.options) {
      if (o.flag == a) option = &o;
    }
    if (option == nullptr) {
      if (command.operand && (!a.starts_with('-') || a == "-")) {
        command.operand(p.options, a);
        continue;
      }
      if (strict && !p.unknown) p.unknown = a;  // the 1.0 commands pass it over
      continue;
    }
    if (!option->takesValue) {
      option->set(p.options, {});
      continue;
    }
    if (i + 1 >= args.size()) break;  // a value option at the end keeps its value
    option->set(p.options, args[++i]);
  }
  return p;
}

// The secrets among the option values, wiped when the run is over.
struct WipedOnExit {
  Options& options;
  ~WipedOnExit() {
    wipeString(options.password);
    wipeString(options.keyHex);
    if (options.outPass) wipeString(*options.outPass);
    if (options.certPass) wipeString(*options.certPass);
    if (options.issuerPass) wipeString(*options.issuerPass);
    for (std::string& password : options.passwords) wipeString(password);
  }
};

// The handler's findings; a failure of the machine (memory, libcrypto) as
// findings that end in its error.
Findings findingsOf(const Command& command, const Options& options) {
  try {
    return command.handler(options);
  } catch (const std::bad_alloc&) {
    // Only a machine out of memory gets here: inputs are bounded before use.
    return failed(Findings{}, Error{"内存不足", ErrorKind::outOfMemory});
  } catch (const InternalFailure& failure) {
    return failed(Findings{}, Error{"密码库调用失败: " + failure.call, ErrorKind::internal});
  }
}

// Findings that end before the handler runs: a newer command's argument it
// does not take, or its missing input. The text form shows the command's
// help after the line.
Findings refusedArguments(const Parsed& parsed) {
  if (parsed.unknown) return failed(Findings{}, Error{"未知参数: " + *parsed.unknown, ErrorKind::invalidArgument});
  return failed(Findings{}, missingOption("缺少必需的参数"));
}

void render(const Command& command, const Findings& findings, const Options& options, RunOutput& output) {
  const OutputForm form = outputFormOf(options.outputFormat);
  if (form == OutputForm::json) {
    output.out += renderJson(findings);
  } else if (command.dataOutput && findings.error) {
    printErrorLine(output.err, findings);
  } else {
    command.text(output.out, findings, form);
  }
}

int runCommand(const Command& command, const Parsed& parsed, RunOutput& output) {
  if (parsed.unknown || (command.hasInput && !command.hasInput(parsed.options))) {
    Findings findings = refusedArguments(parsed);
    findings.command = std::string(command.word);
    if (outputFormOf(parsed.options.outputFormat) == OutputForm::json) {
      output.out += renderJson(findings);
    } else {
      // The help of a command whose output is data goes where its errors go.
      std::string& text = command.dataOutput ? output.err : output.out;
      if (parsed.unknown) text += "未知参数: " + *parsed.unknown + "\n\n";
      text += command.help;
    }
    return 1;
  }
  const bool json = outputFormOf(parsed.options.outputFormat) == OutputForm::json;
  std::optional<Error> refusal;
  if (command.binaryOutput && !json && stdoutIsTerminal()) refusal = command.binaryOutput(parsed.options);
  Findings findings = refusal ? failed(findingsOfFile(parsed.options), std::move(*refusal)) : findingsOf(command, parsed.options);
  findings.command = std::string(command.word);
  // The newer commands say first what happened and what to do.
  if (findings.error && !command.help.empty()) findings.error = explained(std::move(*findings.error));
  render(command, findings, parsed.options, output);
  return findings.error || findings.negative ? 1 : 0;
}

}  // namespace

bool isCommandWord(std::string_view word) {
  return isHelpWord(word) || word == kCommandsWord || commandNamed(word) != nullptr;
}

std::optional<Options> parseArgs(std::span<const std::string> args) {
  Parsed p = parseOptions(args, kCommands[0]);
  if (p.help) return std::nullopt;
  return std::move(p.options);
}

int run(const std::vector<std::string>& args, RunOutput& output) {
  std::string& out = output.out;
  if (args.size() < 2) {
    out += kUsageText;
    return 1;
  }
  const std::string& word = args[1];
  const Command* command = commandNamed(word);
  // The 1.0 commands and unknown words read the arguments alike: a help
  // option anywhere asks for the usage text.
  Parsed parsed = parseOptions(std::span(args).subspan(2), command ? *command : kCommands[0]);
  const WipedOnExit wiped{parsed.options};
  // Whatever follows the word: the list is its own help.
  if (word == kCommandsWord) {
    out += commandList();
    return 0;
  }
  if (parsed.help && (command == nullptr || command->help.empty())) {
    out += kUsageText;
    return 0;
  }
  if (isHelpWord(word)) {
    out += kUsageText;
    return 0;
  }
  if (command == nullptr) {
    out += "未知命令: " + word + "\n\n";
    out += kUsageText;
    return 1;
  }
  if (parsed.help) {
    out += command->help;
    return 0;
  }
  return runCommand(*command, parsed, output);
}
