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

// Turns tavrik's argument list into one command's run: run finds the command's row in kCommands,
// parseOptions fills an Options through that row's table of flags and setters, and runCommand
// checks the input, calls the handler and renders its Findings as text or JSON. Text goes into the
// two strings of RunOutput, and the int returned is the exit status. Rows without their own help
// text are the 1.0 commands, which skip arguments they don't know; rows with one refuse them. run
// wipes the secret option values when it returns, so nothing may keep a reference to them after
// that.
constexpr std::string_view kDefaultPassword = TAVRIK_DEFAULT_PASSWORD;

// The pieces are joined by the compiler, so TAVRIK_DEFAULT_PASSWORD has to be a string literal; a
// variable or a number in its place would not compile. run prints this text for a missing or
// unknown word, for a help word, and for a help option after a 1.0 command.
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
  // Compared with the whole argument, so "-f x" works, while "-fx" and "--file=x" match no flag. A
  // long and a short spelling are two rows with the same setter.
  std::string_view flag;
  // A plain function pointer keeps the tables constexpr; the setter's job is to know which member
  // of Options the flag fills.
  void (*set)(Options&, const std::string&);
  // The default lets a value option be written as flag and setter alone. A switch has to spell out
  // false, or it would swallow the argument after it.
  bool takesValue = true;
};

// The setters store the text exactly as typed and reject nothing. Numbers, dates and format words
// are still plain strings when the handler gets them, so a bad value has to be reported from
// there.
void setFile(Options& o, const std::string& v) { o.filePath = v; }
void setPassword(Options& o, const std::string& v) {
  o.password = v;
  // Tells a password typed by the user from the default that parseOptions puts in beforehand.
  // Without it, -p with the default's own text, or -p "" for an empty password, could not be told
  // from no -p at all.
  o.passwordGiven = true;
}
void setKeyHex(Options& o, const std::string& v) { o.keyHex = v; }
void setOutput(Options& o, const std::string& v) { o.outputFormat = v; }
void setCert(Options& o, const std::string& v) { o.certPath = v; }
void setIssuer(Options& o, const std::string& v) { o.issuerPath = v; }
void setSm2Id(Options& o, const std::string& v) { o.sm2Id = v; }
// Holds the path of a key file, unlike setKeyHex, which holds key digits. The flag "--key" leads
// here for show and export but to setKeyHex for the 1.0 commands, so the table in use decides what
// the flag means.
void setKeyPath(Options& o, const std::string& v) { o.keyPath = v; }
// Shared by export, keygen and sm2-convert, whose format words differ: "pkcs8" for the first two,
// "der" or "c1c3c2" for the last. A check of the word placed here would have to know the command.
void setTo(Options& o, const std::string& v) { o.to = v; }
void setOutPass(Options& o, const std::string& v) { o.outPass = v; }
void setScheme(Options& o, const std::string& v) { o.scheme = v; }
// Kept as text, like the index below, so that "abc" or a number out of range reaches the handler
// as typed.
void setIter(Options& o, const std::string& v) { o.iter = v; }
void setIndex(Options& o, const std::string& v) { o.index = v; }
void setName(Options& o, const std::string& v) { o.name = v; }
void setAt(Options& o, const std::string& v) { o.at = v; }
void setCertPass(Options& o, const std::string& v) { o.certPass = v; }
void setIssuerPass(Options& o, const std::string& v) { o.issuerPass = v; }
// The value is unnamed because a switch is set with an empty string; being called at all is the
// information.
void setSignaturesOnly(Options& o, const std::string&) { o.signaturesOnly = true; }
void setCurve(Options& o, const std::string& v) { o.curve = v; }
void setSubject(Options& o, const std::string& v) { o.subject = v; }
void setSan(Options& o, const std::string& v) { o.san = v; }
void setDer(Options& o, const std::string&) { o.der = true; }
// The SM2 commands' options.
void setPub(Options& o, const std::string& v) { o.pubPath = v; }
// The file of data, separate from filePath, so one run can name both: "sm2-sign -f key.pem --in
// contract.pdf" reads the key from the first and the message from the second.
void setIn(Options& o, const std::string& v) { o.inPath = v; }
void setData(Options& o, const std::string& v) { o.dataText = v; }
void setDataHex(Options& o, const std::string& v) { o.dataHex = v; }
void setDigest(Options& o, const std::string& v) { o.digestHex = v; }
void setSig(Options& o, const std::string& v) { o.sigValue = v; }
void setCipher(Options& o, const std::string& v) { o.cipherValue = v; }
void setSigForm(Options& o, const std::string& v) { o.sigForm = v; }
void setLayout(Options& o, const std::string& v) { o.layout = v; }
void setFrom(Options& o, const std::string& v) { o.from = v; }
void setNoPrefix(Options& o, const std::string&) { o.noPrefix = true; }
void setRaw(Options& o, const std::string&) { o.raw = true; }

// scan's: -p kept every time it is given (each is tried), and its PATHs.
void addScanPassword(Options& o, const std::string& v) { o.passwords.push_back(v); }
// Like the other switches, this can only turn the setting on. Giving it twice changes nothing, and
// no argument turns it off again.
void setRecursive(Options& o, const std::string&) { o.recursive = true; }
void setAll(Options& o, const std::string&) { o.all = true; }
void setExpiring(Options& o, const std::string& v) { o.expiring = v; }
void setKdfBudget(Options& o, const std::string& v) { o.kdfBudget = v; }
// Reached through the operand pointer of scan's row, not through an option table. Paths are kept
// in the order given, repeats included.
void addScanPath(Options& o, const std::string& v) { o.paths.push_back(v); }

// The four options every 1.0 command reads.
constexpr ValueOption kBasicOptions[] = {
    {"-f", setFile},     {"--file", setFile},   {"-p", setPassword}, {"--pass", setPassword},
    {"-k", setKeyHex},   {"--key", setKeyHex},  {"-o", setOutput},   {"--output", setOutput},
};

// Here -k has no long form: "--key" is absent, so key-match reports it as an unknown argument,
// where the 1.0 commands take it as hex digits.
constexpr ValueOption kKeyMatchOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--cert", setCert}, {"--index", setIndex},
    {"-p", setPassword}, {"--pass", setPassword}, {"--cert-pass", setCertPass}, {"-o", setOutput}, {"--output", setOutput},
};

// There is no -p row, so "cert-info -f a.cer -p x" is refused with "-p" as the unknown argument.
constexpr ValueOption kCertInfoOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-o", setOutput}, {"--output", setOutput},
};

// The false on --signatures-only matters: in "--signatures-only -f leaf.pem" the -f must still be
// read as an option and not be taken as the switch's value.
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
    {"--sm2-id", setSm2Id},
};

// --cert adds certificates to those of the input and has its own password option, so the two files
// can be protected differently. --key, as in show, is a file path.
constexpr ValueOption kExportOptions[] = {
    {"-f", setFile},        {"--file", setFile},       {"-k", setKeyHex},     {"--key", setKeyPath},
    {"-p", setPassword},    {"--pass", setPassword},   {"--to", setTo},       {"--out-pass", setOutPass},
    {"--scheme", setScheme}, {"--iter", setIter},      {"--index", setIndex}, {"--name", setName},
    {"-o", setOutput},       {"--output", setOutput},
    {"--cert", setCert},     {"--cert-pass", setCertPass},
};

// keygen makes its key, so no option names an input. "keygen -f x --to pkcs8" is refused because
// of the -f.
constexpr ValueOption kKeygenOptions[] = {
    {"--curve", setCurve}, {"--to", setTo}, {"--out-pass", setOutPass}, {"--scheme", setScheme},
    {"--iter", setIter},   {"--name", setName}, {"-o", setOutput},     {"--output", setOutput},
};

// --der is a switch, while -o still takes a value. Both may be given, and -o json then decides the
// form, since render tests for JSON first.
constexpr ValueOption kCsrOptions[] = {
    {"-f", setFile},         {"--file", setFile},     {"-k", setKeyHex},      {"-p", setPassword},
    {"--pass", setPassword}, {"--index", setIndex},   {"--subject", setSubject}, {"--san", setSan},
    {"--sm2-id", setSm2Id},  {"--der", setDer, false}, {"-o", setOutput},     {"--output", setOutput},
};

// The SM2 commands: the private key (-f, -k) or the public side (also
// --cert, --pub), the data, the values.
constexpr ValueOption kSm2SignOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"-p", setPassword}, {"--pass", setPassword},
    {"--index", setIndex}, {"--sm2-id", setSm2Id}, {"--data", setData}, {"--data-hex", setDataHex}, {"--in", setIn},
    {"--digest", setDigest}, {"--sig-form", setSigForm}, {"--raw", setRaw, false}, {"-o", setOutput}, {"--output", setOutput},
};

// The key can come from four places (-f, -k, --cert, --pub), and --cert-pass goes with --cert.
// This set must agree with the one tested in sm2VerifyHasInput, or a listed option would still be
// answered with "missing input".
constexpr ValueOption kSm2VerifyOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--cert", setCert}, {"--pub", setPub},
    {"-p", setPassword}, {"--pass", setPassword}, {"--cert-pass", setCertPass}, {"--index", setIndex},
    {"--sm2-id", setSm2Id}, {"--data", setData}, {"--data-hex", setDataHex}, {"--in", setIn}, {"--digest", setDigest},
    {"--sig", setSig}, {"-o", setOutput}, {"--output", setOutput},
};

// --sm2-id and --digest are left out on purpose of the signing tables' pattern: as strict commands
// refuse unknown flags, giving either one here ends the run before anything is encrypted.
constexpr ValueOption kSm2EncryptOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--cert", setCert}, {"--pub", setPub},
    {"-p", setPassword}, {"--pass", setPassword}, {"--cert-pass", setCertPass}, {"--index", setIndex},
    {"--data", setData}, {"--data-hex", setDataHex}, {"--in", setIn}, {"--layout", setLayout},
    {"--no-prefix", setNoPrefix, false}, {"--raw", setRaw, false}, {"-o", setOutput}, {"--output", setOutput},
};

// Decryption needs the private key, so --cert and --pub are not accepted; a run that gives them is
// told so instead of having them silently ignored.
constexpr ValueOption kSm2DecryptOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"-p", setPassword}, {"--pass", setPassword},
    {"--index", setIndex}, {"--cipher", setCipher}, {"--layout", setLayout}, {"--raw", setRaw, false},
    {"-o", setOutput}, {"--output", setOutput},
};

// No row names a key or a password, as the conversion works on the encoding alone. Here --to and
// --from carry signature forms or ciphertext layouts, depending on which of --sig and --cipher was
// given.
constexpr ValueOption kSm2ConvertOptions[] = {
    {"--sig", setSig}, {"--cipher", setCipher}, {"--from", setFrom}, {"--to", setTo},
    {"--no-prefix", setNoPrefix, false}, {"--raw", setRaw, false}, {"-o", setOutput}, {"--output", setOutput},
};

constexpr ValueOption kSm2DigestOptions[] = {
    {"-f", setFile}, {"--file", setFile}, {"-k", setKeyHex}, {"--cert", setCert}, {"--pub", setPub},
    {"-p", setPassword}, {"--pass", setPassword}, {"--cert-pass", setCertPass}, {"--index", setIndex},
    {"--sm2-id", setSm2Id}, {"--data", setData}, {"--data-hex", setDataHex}, {"--in", setIn},
    {"--raw", setRaw, false}, {"-o", setOutput}, {"--output", setOutput},
};

// Files come as operands, so there is no -f. As -p goes to addScanPassword, the single password
// and passwordGiven keep their initial state in a scan, and an empty passwords list is what shows
// that no -p was given.
constexpr ValueOption kScanOptions[] = {
    {"-p", addScanPassword},        {"--pass", addScanPassword}, {"--recursive", setRecursive, false},
    {"--all", setAll, false},       {"--expiring", setExpiring}, {"--at", setAt},
    {"--kdf-budget", setKdfBudget}, {"--sm2-id", setSm2Id},      {"-o", setOutput},
    {"--output", setOutput},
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

// filePath has no separate "not given" state, so -f "" counts as a missing file and brings up the
// help.
bool pfxInfoHasInput(const Options& o) { return !o.filePath.empty(); }

// Having a help text is also what makes a command strict in parseOptions, so emptying one of these
// strings would change how the command treats unknown arguments, not just what -h prints.
constexpr std::string_view kShowHelp =
    "用法: tavrik show -f 文件 [-p 密码] [--key 签名私钥文件] [-o 格式]\n"
    "      tavrik show -k 十六进制\n"
    "\n"
    "按内容（不按文件名）识别文件并显示其内容：.sm2 容器、PKCS#8 私钥（加密或未加密）、SEC 1 私钥、\n"
    "PKCS#12 文件、证书或证书包（PEM，或 PKCS#7 / GM/T 0010 的 .p7b）、公钥、GM/T 0009 SM2 数字信封、\n"
    "PKCS#10 证书请求（CSR：主题、公钥、请求的扩展，以及签名能否用其中的公钥验证）。\n"
    "先说明识别结果，再给出相应命令的报告。\n"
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
    "  --sm2-id      验证 SM2 证书请求的签名所用的标识 ID（默认: 1234567812345678；\"\" 为空标识）\n"
    "  -o, --output  输出格式: hex/raw/pem/json (默认: hex)\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik show -f cert/890000001.sm2\n"
    "  tavrik show -f cert/890000002.key\n"
    "  tavrik show -k 02E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07\n";

// Either source is enough. Giving both passes this test too; which of them counts is left to the
// handler.
bool showHasInput(const Options& o) { return !o.filePath.empty() || !o.keyHex.empty(); }

// The limits and defaults named in the help, such as the 600000 iterations, are plain characters
// in a literal. Nothing ties them to the values the handlers use, so a change there has to be
// repeated here and in keygen's help.
constexpr std::string_view kExportHelp =
    "用法: tavrik export (-f 文件 [-p 密码] [--key 签名私钥文件] [--index N] | -k 十六进制) [--cert 证书文件] --to 格式\n"
    "                    [--out-pass 密码] [--scheme aes|sm4] [--iter 次数] [--name 名称]\n"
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
    "  sm2              CFCA SM2 容器 (.sm2)：SM2 私钥和它的证书，base64 文本，用 --out-pass 保护\n"
    "                   (容器的密码保护没有盐和迭代次数，远弱于 pkcs8-encrypted 和 pfx)\n"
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
    "  --cert        证书文件（一张证书、证书链、.p7b 证书包或 PFX）：其中的证书加在输入的证书之后，\n"
    "                私钥的证书不在输入中时从这里找（pfx 和 sm2 用）\n"
    "  --cert-pass   --cert 文件的密码（证书在 PFX 中时）\n"
    "  --to          输出格式，见上\n"
    "  --out-pass    输出文件的密码（pkcs8-encrypted、pfx 和 sm2 必须给出，不能为空）\n"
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
    "  tavrik export -f sm2.key -p 密码 --cert 证书.p7b --to sm2 --out-pass 新密码 > 证书.sm2\n"
    "  tavrik export -k ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9 --to sec1\n";

// The last test asks whether --to was given, not what it says: --to "" or --to xyz passes and is
// left to the handler.
bool exportHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.to; }

constexpr std::string_view kCertInfoHelp =
    "用法: tavrik cert-info -f 证书文件 [-o 格式]\n"
    "\n"
    "显示证书的全部内容：版本、序列号、签名算法、颁发者、主题、有效期（剩余天数）、\n"
    "公钥（SM2 公钥另给出默认标识的 Z 值）、SM3/SHA-256/SHA-1 指纹，以及每个扩展及其关键标志。\n"
    "文件中有多张证书（PEM 证书链，或 PKCS#7 / GM/T 0010 的 .p7b 证书包）时，逐张编号显示。\n"
    "\n"
    "参数:\n"
    "  -f, --file    证书文件（DER 或 PEM，可含多张证书；或 .p7b 证书包，DER 或 PEM）\n"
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
    "  --issuer      颁发者证书文件（一张证书、证书包 (PEM 或 .p7b)，或含证书链的 PFX）\n"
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

// Both sides of the path are needed, so "cert-verify -f leaf.pem" alone stops here with the help
// and status 1.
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

// Needs one key source and the certificate: "-k ... --cert a.cer" passes, "-f key.pem" alone does
// not.
bool keyMatchHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.certPath; }

constexpr std::string_view kKeygenHelp =
    "用法: tavrik keygen [--curve sm2|p256|p384] --to 格式 [--out-pass 密码] [--scheme aes|sm4] [--iter 次数] [--name 名称]\n"
    "\n"
    "用系统的随机数发生器生成新的私钥，按 export 的格式写到标准输出；tavrik 不写文件，请重定向。\n"
    "\n"
    "格式 (--to):\n"
    "  pkcs8            PKCS#8 私钥，PEM (PRIVATE KEY)\n"
    "  pkcs8-der        同上，DER\n"
    "  pkcs8-encrypted  加密的 PKCS#8 私钥，PEM (ENCRYPTED PRIVATE KEY)，用 --out-pass 保护\n"
    "  sec1             SEC 1 EC 私钥（含曲线和公钥），PEM (EC PRIVATE KEY)\n"
    "  pfx              PKCS#12（只含私钥），DER，用 --out-pass 保护\n"
    "DER 和 PFX 不写到终端，请重定向到文件。.sm2 容器要放证书：拿到证书后用 export --to sm2 打包。\n"
    "\n"
    "参数:\n"
    "  --curve       曲线: sm2 (默认)、p256 (NIST P-256)、p384 (NIST P-384)\n"
    "  --to          输出格式，见上\n"
    "  --out-pass    输出文件的密码（pkcs8-encrypted 和 pfx 必须给出，不能为空）\n"
    "  --scheme      aes (默认): PBKDF2-HMAC-SHA256 + AES-256-CBC，PFX 用 SHA-256 MAC\n"
    "                sm4: PBKDF2-HMAC-SM3 + SM4-CBC；PFX 用 SM4-CBC + SM3 MAC\n"
    "  --iter        PBKDF2 和 PFX MAC 的迭代次数 (默认: 600000，1 到 10000000)\n"
    "  --name        pfx: 私钥的友好名称 (默认: 不写)\n"
    "  -o, --output  json: 给出公钥和写出的数据 (data，DER 和 PFX 为 base64)；\n"
    "                私钥标量 D 只在格式以明文写出私钥时 (pkcs8、pkcs8-der、sec1) 给出\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik keygen --to pkcs8-encrypted --out-pass 新密码 > sm2.key\n"
    "  tavrik keygen --curve p256 --to sec1 > p256.pem\n";

// has_value() is needed because an optional converts to bool only explicitly: a plain "return
// o.to" would not compile, while the && in the other checks does the conversion by itself. The
// curve is not tested since the help promises a default for it.
bool keygenHasInput(const Options& o) { return o.to.has_value(); }

// Backslashes and quotes are doubled up for the compiler: "\\#" in the source reaches the reader
// as \#. Count what is printed, not what is typed, when editing the escaping rules.
constexpr std::string_view kCsrHelp =
    "用法: tavrik csr (-f 私钥文件 [-p 密码] [--index N] | -k 十六进制) --subject 主题 [--san 名称] [--sm2-id 标识]\n"
    "                 [--der] [-o 格式]\n"
    "\n"
    "生成 PKCS#10 证书请求 (CSR) 并用私钥签名：SM2 私钥用 SM2-with-SM3 和 SM2 标识，P-256 私钥用 ECDSA-SHA256\n"
    "(P-384: ECDSA-SHA384)。请求写到标准输出 (PEM，--der 为 DER)，请重定向到文件后提交给 CA。\n"
    "\n"
    "主题的写法与 tavrik 显示证书主题的写法相同，属性按书写顺序写入请求，例如:\n"
    "  \"CN=张三,OU=技术部,O=某公司,L=北京,ST=北京,C=CN\"\n"
    "属性: CN O OU C ST L STREET POSTALCODE SERIALNUMBER（大小写均可），或点分的 OID（如 2.5.4.12=工程师）；\n"
    "属性之间用逗号分隔，同一个 RDN 中的多个属性用 + 连接。值中的 , + \" \\ < > ; 前加 \\，值首尾的空格写作 \"\\ \"，\n"
    "值首的 # 写作 \\#；#十六进制 表示值的 DER 编码（tavrik 显示其他属性的写法）。\n"
    "字符串类型：值的每个字符都在 PrintableString 中时用 PrintableString（C 总是两个字母），否则用 UTF8String。\n"
    "\n"
    "参数:\n"
    "  -f, --file    私钥文件（.sm2 容器、PKCS#8、SEC 1、PKCS#12 等，按内容识别）\n"
    "  -k            十六进制的私钥标量（SM2 曲线，代替 -f）\n"
    "  -p, --pass    私钥文件的密码\n"
    "                不给时: .sm2 容器和加密的私钥文件先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，PKCS#12 先试无密码和空密码；\n"
    "                不对而标准输入是终端时询问一次（不回显）\n"
    "  --index       文件中有多个私钥时（如双证书的 PFX）用第 N 个，从 1 数起\n"
    "  --subject     证书主题，见上\n"
    "  --san         使用者可选名称，作为请求的扩展：DNS:域名、IP:地址、email:邮箱，用逗号分隔，\n"
    "                如 DNS:www.example.cn,DNS:example.cn,IP:10.0.0.1（国际化域名写成 xn-- 形式）\n"
    "  --sm2-id      SM2 签名的标识 ID（默认: 1234567812345678；\"\" 为空标识；只在 CA 要求其他标识时给出）\n"
    "  --der         以 DER 输出（默认为 PEM: CERTIFICATE REQUEST）；DER 不写到终端\n"
    "  -o, --output  json: 不输出请求，给出其内容（主题、公钥、扩展、签名）和 PEM\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik csr -f sm2.key -p 密码 --subject \"CN=张三,O=某公司,C=CN\" > 张三.csr\n"
    "  tavrik csr -f sm2.key -p 密码 --subject \"CN=www.example.cn,O=某公司,C=CN\" --san DNS:www.example.cn > www.csr\n";

// The subject has to be given even though the key may hold a certificate; --san stays optional.
bool csrHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.subject; }
// ---- the SM2 commands' help ----

#define TAVRIK_SM2_KEY_HELP                                                                                    \
  "  -p, --pass    密钥文件的密码；不给时: .sm2 容器和加密的私钥文件先试默认密码 " TAVRIK_DEFAULT_PASSWORD "，\n" \
  "                PKCS#12 先试无密码和空密码；不对而标准输入是终端时询问一次（不回显）\n"                          \
  "  --index       文件中有多个私钥时（如双证书的 PFX）用第 N 个，从 1 数起\n"

// A macro and not a constant, because only literals standing side by side are joined at compile
// time. It must expand to bare literals, with no comma or semicolon, to fit in the middle of a
// help text.
#define TAVRIK_SM2_DATA_HELP                                                                  \
  "  --data        数据: 文本的 UTF-8 字节\n"                                                  \
  "  --data-hex    数据: 十六进制（允许 0x 前缀、空格和冒号）\n"                               \
  "  --in          数据: 文件（边读边算，任意大小，内存不随文件增长）\n"

// Used by the commands that need only a public key. Their option tables have to keep accepting -f,
// -k, --cert and --pub for this shared text to stay true.
#define TAVRIK_SM2_PUBLIC_HELP                                                                     \
  "  -f, --file    任何 tavrik 能读的文件: 私钥（用其公钥）、公钥、证书（用第一张证书的公钥）\n"   \
  "  -k            十六进制的 SM2 公钥（02/03、04 或 X||Y）或私钥标量\n"                             \
  "  --cert        证书文件（PEM/DER、证书包或 PFX；用 --cert-pass 给 PFX 的密码）\n"              \
  "  --pub         公钥文件（SubjectPublicKeyInfo 的 PEM/DER，或任何含公钥的文件）\n"

constexpr std::string_view kSm2SignHelp =
    "用法: tavrik sm2-sign (-f 私钥文件 [-p 密码] [--index N] | -k 私钥十六进制) (--data 文本 | --data-hex 十六进制 | --in 文件 | --digest e)\n"
    "                      [--sm2-id 标识] [--sig-form der|rs] [--raw] [-o json]\n"
    "\n"
    "用 SM2 私钥签名 (GB/T 32918.2): e = SM3(Z || M)，Z 由标识 (ID) 和公钥算出；签名为 DER 的\n"
    "SEQUENCE { r, s } (GM/T 0009，默认) 或 64 字节的 r||s。报告给出标识、Z、e、r、s 和签名的十六进制与 base64。\n"
    "随机数 k 取自系统的随机数发生器。\n"
    "\n"
    "参数:\n"
    "  -f, --file    私钥文件：.sm2 容器、PKCS#8（加密或未加密）、SEC 1、PKCS#12 等，按内容识别\n"
    "  -k            私钥十六进制字符串（SM2 曲线，代替 -f）\n"
    TAVRIK_SM2_KEY_HELP
    TAVRIK_SM2_DATA_HELP
    "  --digest      直接签名给出的 e（32 字节十六进制，在别处算好的 SM3(Z || M)；不再给数据）\n"
    "  --sm2-id      标识 ID（默认: 1234567812345678；\"\" 为空标识）\n"
    "  --sig-form    der (默认) 或 rs (r||s，各 32 字节)\n"
    "  --raw         只输出签名的字节（不能写到终端，请重定向）\n"
    "  -o, --output  json: 以 JSON 给出 r、s、两种形式、Z 和 e\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-sign -f cert/890000001.sm2 --data 'hello'\n"
    "  tavrik sm2-sign -f key.pem --in contract.pdf --sig-form rs --raw > contract.sig\n"
    "  tavrik sm2-sign -k ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9 --data-hex 68656c6c6f --sm2-id \"\"\n";

bool sm2SignHasInput(const Options& o) {
  // One key source and one form of data. --digest counts as data, so "-k ... --digest e" passes
  // without a message; giving several forms at once also passes here.
  return (!o.filePath.empty() || !o.keyHex.empty()) && (o.dataText || o.dataHex || o.inPath || o.digestHex);
}

constexpr std::string_view kSm2VerifyHelp =
    "用法: tavrik sm2-verify (-f 文件 | -k 十六进制 | --cert 证书 | --pub 公钥文件) --sig 签名\n"
    "                        (--data 文本 | --data-hex 十六进制 | --in 文件) [--digest e] [--sm2-id 标识] [-o json]\n"
    "\n"
    "验证 SM2 签名: 按给出的读法（给出的标识或默认标识，e = SM3(Z || M)，签名形式按内容识别: DER 或 r||s）验证。\n"
    "不通过时，再逐一试以下读法（每种一次验证），并用一行说出哪种能通过，例如\n"
    "  结论: 签名验证失败; 以空ID验证通过\n"
    "依次为: 签名的另一种形式（同时可读作 DER 和 r||s 的值）、默认ID、空ID、e = SM3(M)（不含 Z）、\n"
    "数据的十六进制文本（小写、大写）作为消息、数据按十六进制解码后的字节、数据本身（未经哈希，作为一个数）作为 e、\n"
    "--digest 给出的 e。只在另一种读法下才通过的签名是一个发现，不是成功: 退出状态为 1。\n"
    "验证通过时退出状态为 0。\n"
    "\n"
    "参数:\n"
    TAVRIK_SM2_PUBLIC_HELP
    TAVRIK_SM2_KEY_HELP
    "  --cert-pass   --cert 文件的密码（证书在 PFX 中时）\n"
    "  --sig         签名: 十六进制或 base64 文本，或 @文件（文本或原始字节）；DER 或 r||s 按内容识别\n"
    TAVRIK_SM2_DATA_HELP
    "  --digest      e（32 字节十六进制）: 不给数据时按它验证；给了数据时是其他读法之一\n"
    "  --sm2-id      签名者的标识 ID（默认: 1234567812345678；\"\" 为空标识）\n"
    "  -o, --output  json: 以 JSON 给出每种读法及其结果\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-verify --cert cert/890000001.cer --data 'hello' --sig MEUCIQ...\n"
    "  tavrik sm2-verify -k 04E7D5E8... --in contract.pdf --sig @contract.sig --sm2-id alice@example.com\n";

bool sm2VerifyHasInput(const Options& o) {
  const bool key = !o.filePath.empty() || !o.keyHex.empty() || o.certPath || o.pubPath;
  // The signature is required on top of the key and the data. --digest alone is enough for the
  // data part, as in sm2-sign.
  return key && o.sigValue && (o.dataText || o.dataHex || o.inPath || o.digestHex);
}

constexpr std::string_view kSm2EncryptHelp =
    "用法: tavrik sm2-encrypt (-f 文件 | -k 十六进制 | --cert 证书 | --pub 公钥文件) (--data 文本 | --data-hex 十六进制 | --in 文件)\n"
    "                         [--layout asn1|c1c3c2|c1c2c3] [--no-prefix] [--raw] [-o json]\n"
    "\n"
    "用 SM2 公钥加密 (GB/T 32918.4)，输出所选格式的密文:\n"
    "  asn1    GM/T 0009 的 ASN.1 SM2Cipher { x, y, C3, C2 } (默认；OpenSSL 写的就是它)\n"
    "  c1c3c2  C1 || C3 || C2 (GB/T 32918.4-2016 的顺序)\n"
    "  c1c2c3  C1 || C2 || C3 (2010 年版的顺序，一些库的默认)\n"
    "--no-prefix 让原始格式的 C1 不带 04（如 JavaScript 库 sm-crypto 所写）。\n"
    "数据最多 16 MiB（SM2 加密用于密钥和短消息）。随机数 k 取自系统的随机数发生器。\n"
    "\n"
    "参数:\n"
    TAVRIK_SM2_PUBLIC_HELP
    TAVRIK_SM2_KEY_HELP
    "  --cert-pass   --cert 文件的密码（证书在 PFX 中时）\n"
    TAVRIK_SM2_DATA_HELP
    "  --layout      密文格式，见上 (默认: asn1)\n"
    "  --no-prefix   C1 不带 04 (只用于 c1c3c2 和 c1c2c3)\n"
    "  --raw         只输出密文的字节（不能写到终端，请重定向）\n"
    "  -o, --output  json: 以 JSON 给出 C1、C3 和密文\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-encrypt --cert cert/890000001.cer --data 'hello'\n"
    "  tavrik sm2-encrypt -k 04E7D5E8... --data-hex 00112233 --layout c1c3c2 --no-prefix\n"
    "  tavrik sm2-encrypt --cert cert/890000001.cer --in key.bin --raw > key.bin.sm2\n";

bool sm2EncryptHasInput(const Options& o) {
  const bool key = !o.filePath.empty() || !o.keyHex.empty() || o.certPath || o.pubPath;
  // Unlike signing, a digest cannot stand in for the data, because the message itself has to be
  // encrypted.
  return key && (o.dataText || o.dataHex || o.inPath);
}

constexpr std::string_view kSm2DecryptHelp =
    "用法: tavrik sm2-decrypt (-f 私钥文件 [-p 密码] [--index N] | -k 私钥十六进制) --cipher 密文\n"
    "                         [--layout auto|asn1|c1c3c2|c1c2c3] [--raw] [-o json]\n"
    "\n"
    "用 SM2 私钥解密，并说出密文是哪种格式。--layout auto (默认) 自己找出格式: 先试严格 DER 的 ASN.1\n"
    "SM2Cipher，再试坐标未补 00 或多了前导 00 的 ASN.1，再试原始格式 C1C3C2 和 C1C2C3（C1 带或不带 04，\n"
    "或压缩点）；C3 校验决定哪个对。d·C1 对每个不同的 C1 只算一次。C3 校验通过前不给出明文的任何字节；\n"
    "都不通过时列出试过的格式。明文以十六进制给出，是 UTF-8 文本时也给出文本。明文最多 16 MiB。\n"
    "\n"
    "参数:\n"
    "  -f, --file    私钥文件：.sm2 容器、PKCS#8（加密或未加密）、SEC 1、PKCS#12 等，按内容识别\n"
    "  -k            私钥十六进制字符串（SM2 曲线，代替 -f）\n"
    TAVRIK_SM2_KEY_HELP
    "  --cipher      密文: 十六进制或 base64 文本，或 @文件（文本或原始字节）\n"
    "  --layout      auto (默认)、asn1、c1c3c2 或 c1c2c3\n"
    "  --raw         只输出明文的字节（不能写到终端，请重定向）\n"
    "  -o, --output  json: 以 JSON 给出格式、试过的读法和明文\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-decrypt -f cert/890000001.sm2 --cipher 04A1B2...\n"
    "  tavrik sm2-decrypt -f key.pem --cipher @message.b64 --raw > message.bin\n";

// Tests that --cipher was given, without reading it: text that is neither hex nor base64, or an
// @file that does not exist, gets past this point.
bool sm2DecryptHasInput(const Options& o) { return (!o.filePath.empty() || !o.keyHex.empty()) && o.cipherValue; }

constexpr std::string_view kSm2ConvertHelp =
    "用法: tavrik sm2-convert --sig 签名 [--from der|rs] [--to der|rs] [--raw] [-o json]\n"
    "      tavrik sm2-convert --cipher 密文 [--from asn1|c1c3c2|c1c2c3] --to asn1|c1c3c2|c1c2c3 [--no-prefix] [--raw] [-o json]\n"
    "\n"
    "不用密钥改写 SM2 签名或密文的编码: 签名在 DER 和 r||s 之间（默认转换为另一种）；密文在各格式之间。\n"
    "ASN.1 SM2Cipher 按内容识别（也接受坐标未补 00 或多了前导 00 的写法）；原始格式的密文须用 --from 指明顺序，\n"
    "因为没有私钥分不出 C1C3C2 和 C1C2C3（sm2-decrypt 用私钥能找出）。C1 须在 SM2 曲线上。\n"
    "\n"
    "参数:\n"
    "  --sig         签名: 十六进制或 base64 文本，或 @文件（文本或原始字节）\n"
    "  --cipher      密文: 同上\n"
    "  --from        输入的形式或格式（签名: der、rs；密文: asn1、c1c3c2、c1c2c3）\n"
    "  --to          输出的形式或格式（签名默认另一种；密文必须给出）\n"
    "  --no-prefix   输出的 C1 不带 04 (只用于 c1c3c2 和 c1c2c3)\n"
    "  --raw         只输出结果的字节（不能写到终端，请重定向）\n"
    "  -o, --output  json: 以 JSON 给出读到的各部分和结果\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-convert --sig 3045022100...\n"
    "  tavrik sm2-convert --cipher @c.hex --from c1c2c3 --to c1c3c2\n"
    "  tavrik sm2-convert --cipher @c.der --to c1c3c2 --no-prefix\n";

// One of the two is enough. The help also demands --to with --cipher, but that rule is not tested
// here, so "sm2-convert --cipher x" goes on to the handler.
bool sm2ConvertHasInput(const Options& o) { return o.sigValue || o.cipherValue; }

constexpr std::string_view kSm2DigestHelp =
    "用法: tavrik sm2-digest (-f 文件 | -k 十六进制 | --cert 证书 | --pub 公钥文件) [--sm2-id 标识]\n"
    "                        [--data 文本 | --data-hex 十六进制 | --in 文件] [--raw] [-o json]\n"
    "\n"
    "逐步给出 SM2 签名的摘要 (GB/T 32918.2): ENTL（标识的比特数）、标识、曲线参数 a、b、xG、yG、\n"
    "公钥 xA、yA、Z = SM3(ENTL || ID || a || b || xG || yG || xA || yA)，给了数据时再给出 e = SM3(Z || M)\n"
    "和不含 Z 的 SM3(M)。用来和自己程序的中间值逐项对照。\n"
    "\n"
    "参数:\n"
    TAVRIK_SM2_PUBLIC_HELP
    TAVRIK_SM2_KEY_HELP
    "  --cert-pass   --cert 文件的密码（证书在 PFX 中时）\n"
    "  --sm2-id      标识 ID（默认: 1234567812345678；\"\" 为空标识）\n"
    TAVRIK_SM2_DATA_HELP
    "  --raw         只输出 e 的 32 字节（没有数据时为 Z；不能写到终端，请重定向）\n"
    "  -o, --output  json: 以 JSON 给出每一步\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "示例:\n"
    "  tavrik sm2-digest --cert cert/890000001.cer\n"
    "  tavrik sm2-digest -f cert/890000001.sm2 --sm2-id alice@example.com --data 'hello'\n";

// Data is not required: Z depends on the identifier and the public key alone, so a key is enough
// for a useful report, and data only adds e.
bool sm2DigestHasInput(const Options& o) {
  return !o.filePath.empty() || !o.keyHex.empty() || o.certPath || o.pubPath;
}
constexpr std::string_view kScanHelp =
    "用法: tavrik scan 路径... [--recursive] [-p 密码]... [--expiring 天数] [--all] [--at 时间] [--kdf-budget 秒数]\n"
    "                  [--sm2-id 标识] [-o json]\n"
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
    "  --sm2-id      核对 SM2 证书签名时，默认标识 1234567812345678 不通过后再试的标识 (之后再试空标识)；\n"
    "                颁发者用其他标识签名时给出\n"
    "  -o, --output  json: 每个文件一行 JSON (JSON Lines)，最后一行是汇总\n"
    "  -h, --help    显示帮助\n"
    "\n"
    "在终端上运行超过一秒时，标准错误上显示进度（已读和已找到的文件数、每秒文件数），结束时清除。\n"
    "\n"
    "示例:\n"
    "  tavrik scan /etc/keys --recursive\n"
    "  tavrik scan /etc/keys --recursive --expiring 30 -p 密码1 -p 密码2\n"
    "  tavrik scan cert -o json\n";

// "scan --recursive" has no path and is refused; there is no fallback to the current folder.
bool scanHasInput(const Options& o) { return !o.paths.empty(); }

bool isHelpOption(std::string_view a) { return a == "-h" || a == "--help"; }

// Not a row of kCommands, so run and isCommandWord test for it by name, and commandList spells it
// again in its own line. Renaming it means changing both places.
constexpr std::string_view kCommandsWord = "commands";
// Covers the first word of the command line, so "tavrik -h" and "tavrik help" behave alike.
bool isHelpWord(std::string_view word) { return word == "help" || isHelpOption(word); }

// ---- the command table ----

using Handler = Findings (*)(const Options&);
using TextRenderer = void (*)(std::string&, const Findings&, OutputForm);

// One row per command, filled by position: the order of the members is part of every row in
// kCommands. A new member belongs at the end with a default, or the existing rows would shift or
// stop compiling.
struct Command {
  std::string_view word;
  std::string_view summary;  // its line in `tavrik commands`
  // May throw std::bad_alloc or InternalFailure, which findingsOf turns into an error. Ordinary
  // failures come back inside the Findings.
  Handler handler;
  TextRenderer text;
  // A view of one of the static tables above, not a copy, so those tables must have static
  // storage.
  std::span<const ValueOption> options;  // the value options it reads
  // Its own help (-h, and a run without its required input); empty for the
  // 1.0 commands, whose help is the usage text and which pass over unknown
  // arguments instead of refusing them (they check their input themselves).
  std::string_view help;
  // With nullptr the check is skipped and the handler runs even when nothing was given.
  bool (*hasInput)(const Options&) = nullptr;  // the newer commands' required input
  // When its text would be binary bytes, the refusal to write them to a
  // terminal (asked before the handler runs, so no work is done for it).
  std::optional<Error> (*binaryOutput)(const Options&) = nullptr;
  // Its text is data for a file or a pipe: a failure writes nothing to
  // standard output and its error line to standard error.
  bool dataOutput = false;
  // Its text is such data with some options only (the SM2 commands' --raw).
  bool (*dataOutputWhen)(const Options&) = nullptr;
  // Where each argument that is no option goes (scan's PATHs); nullptr for a
  // command that takes none. After "--" every argument is one.
  void (*operand)(Options&, const std::string&) = nullptr;
};

// Whether the command's text is data for a file or a pipe in this run.
bool isDataOutput(const Command& command, const Options& options) {
  // dataOutputWhen is nullptr in many rows, so it is tested before the call. Since the answer can
  // depend on --raw, it has to be asked with the options of the current run.
  return command.dataOutput || (command.dataOutputWhen && command.dataOutputWhen(options));
}

// The order is also the order shown by "tavrik commands". The first row has a second role:
// parseArgs and run use it to read arguments when there is no command, so it must stay a row with
// kBasicOptions and empty help. Rows that need a late member fill the ones before it with neutral
// values, as scan does with nullptr, false, nullptr to reach its operand setter.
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
    {"keygen", "生成新的私钥 (SM2、P-256、P-384)，按 export 的私钥格式输出", cmdKeygen, printKeygenText, kKeygenOptions, kKeygenHelp, keygenHasInput, keygenBinaryOutput, true},
    {"csr", "为私钥生成 PKCS#10 证书请求 (CSR)，SM2 用 SM2-with-SM3 签名", cmdCsr, printCsrText, kCsrOptions, kCsrHelp, csrHasInput, csrBinaryOutput, true},
    // The SM2 commands: with --raw their text is the result's bytes.
    {"sm2-sign", "用 SM2 私钥签名 (DER 或 r||s，可指定标识)", cmdSm2Sign, printSm2SignText, kSm2SignOptions, kSm2SignHelp, sm2SignHasInput, sm2RawOutput, false, sm2RawOutputIsData},
    {"sm2-verify", "验证 SM2 签名；不通过时说出哪种读法 (标识、形式、摘要) 能通过", cmdSm2Verify, printSm2VerifyText, kSm2VerifyOptions, kSm2VerifyHelp, sm2VerifyHasInput},
    {"sm2-encrypt", "用 SM2 公钥加密 (ASN.1、C1C3C2 或 C1C2C3)", cmdSm2Encrypt, printSm2EncryptText, kSm2EncryptOptions, kSm2EncryptHelp, sm2EncryptHasInput, sm2RawOutput, false, sm2RawOutputIsData},
    {"sm2-decrypt", "用 SM2 私钥解密，并找出密文的格式", cmdSm2Decrypt, printSm2DecryptText, kSm2DecryptOptions, kSm2DecryptHelp, sm2DecryptHasInput, sm2RawOutput, false, sm2RawOutputIsData},
    {"sm2-convert", "不用密钥改写 SM2 签名 (DER、r||s) 或密文 (各格式之间)", cmdSm2Convert, printSm2ConvertText, kSm2ConvertOptions, kSm2ConvertHelp, sm2ConvertHasInput, sm2RawOutput, false, sm2RawOutputIsData},
    {"sm2-digest", "逐步给出 SM2 签名摘要: ENTL、标识、Z 和 e", cmdSm2Digest, printSm2DigestText, kSm2DigestOptions, kSm2DigestHelp, sm2DigestHasInput, sm2RawOutput, false, sm2RawOutputIsData},
    {"scan", "扫描文件夹中的全部密钥和证书：配对私钥和证书、找出颁发者、报告到期", cmdScan, printScanText, kScanOptions, kScanHelp, scanHasInput, nullptr, false, nullptr, addScanPath},
};

// `tavrik commands`: every command with its line, and where to read more.
// (`help` prints the usage text of the first release, which lists only the
// six commands it had.)
std::string commandList() {
  std::string out = "tavrik 的全部命令 (tavrik <命令> -h 显示一个命令的用法；详见 man tavrik 或 README):\n\n";
  const auto entry = [&](std::string_view word, std::string_view summary) {
    out += "  " + std::string(word);
    // Pads the word to a column of 14: "scan" gets 10 spaces and "derive-pubkey" gets 1. The size
    // test comes first because the subtraction is unsigned and would wrap to a huge count for a
    // longer word, which gets a single space instead.
    out += std::string(word.size() < 14 ? 14 - word.size() : 1, ' ');
    out += std::string(summary) + "\n";
  };
  for (const auto& c : kCommands) entry(c.word, c.summary);
  // This word and help are handled by run and have no row in the table, so they are added by hand.
  entry("commands", "列出全部命令 (本列表)");
  entry("help", "显示帮助信息 (只列出最初的六个命令)");
  return out;
}

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// word. "help" and "commands" also give nullptr, so callers have to test for them separately.
const Command* commandNamed(std::string_view word) {
  for (const auto& c : kCommands) {
    // Exact and case-sensitive: "Show" or "sm2" finds nothing, and no prefix is completed.
    if (c.word == word) return &c;
  }
  return nullptr;
}

// The outcome of reading a command's arguments.
struct Parsed {
  Options options;
  // Parsing stops at that point, so the options after it are not read and those before it are
  // already set.
  bool help = false;                   // a help option was met
  // Holds the first such argument; later ones do not replace it.
  std::optional<std::string> unknown;  // an argument the command does not take (newer commands)
};

// Expects the arguments after the command word. It walks them once, and the order of the tests is
// the grammar: operands after "--", "--" itself, help, options, free operands, then unknown
// arguments. It reports no error by itself; help and unknown are left for run and runCommand to
// act on.
Parsed parseOptions(std::span<const std::string> args, const Command& command) {
  Parsed p;
  // Written straight into the member and not through setPassword, which would mark the default as
  // given by the user.
  p.options.password = std::string(kDefaultPassword);
  const bool strict = !command.help.empty();
  bool operandsOnly = false;  // a command's operands after "--"
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // operand can be called without a test, as operandsOnly is set only where it is known to be
    // non-null. Being first, this lets "scan -- -h" scan a file named "-h" instead of showing the
    // help.
    if (operandsOnly) {
      command.operand(p.options, a);
      continue;
    }
    // For a command without operands "--" has no special meaning and falls through: a newer
    // command reports it as unknown, a 1.0 command skips it.
    if (command.operand && a == "--") {
      operandsOnly = true;
      continue;
    }
    // Seen only where an option may stand. In "-p -h" the "-h" was already taken as the password
    // and does not ask for help.
    if (isHelpOption(a)) {
      p.help = true;
      return p;
    }
    const ValueOption* option = nullptr;
    for (const auto& o : command.options) {
      if (o.flag == a) option = &o;
    }
    if (option == nullptr) {
      // A lone "-" counts as a path although it starts with a dash, and so does an empty argument.
      // Something like "-x" is left to be reported as unknown; as a path it has to follow "--".
      if (command.operand && (!a.starts_with('-') || a == "-")) {
        command.operand(p.options, a);
        continue;
      }
      // Reading goes on after the unknown argument, so that a later "-o json" still decides the
      // form of the error: "cert-info --foo -o json" is answered in JSON.
      if (strict && !p.unknown) p.unknown = a;  // the 1.0 commands pass it over
      continue;
    }
    if (!option->takesValue) {
      option->set(p.options, {});
      continue;
    }
    // In "sm2-info -f a.sm2 -p" the password stays the default and passwordGiven is not set. A
    // trailing "-f" leaves the path empty, which the required-input check of a newer command then
    // catches.
    if (i + 1 >= args.size()) break;  // a value option at the end keeps its value
    // Steps over the value so that it is not read as an option. In "-f -o json" the path becomes
    // "-o", and "json" is left over as an argument of its own.
    option->set(p.options, args[++i]);
  }
  return p;
}

// The secrets among the option values, wiped when the run is over.
struct WipedOnExit {
  // A reference, so that the strings the handler read are the ones wiped and not a copy. The
  // Options must outlive this object.
  Options& options;
  // As a destructor it covers every return of run and also an exception passing through it. An
  // option that carries a new secret has to be added here by hand.
  ~WipedOnExit() {
    wipeString(options.password);
    wipeString(options.keyHex);
    // Dereferencing an empty optional is undefined, so the optional secrets are tested before they
    // are wiped.
    if (options.outPass) wipeString(*options.outPass);
    if (options.certPass) wipeString(*options.certPass);
    if (options.issuerPass) wipeString(*options.issuerPass);
    if (options.dataText) wipeString(*options.dataText);
    if (options.dataHex) wipeString(*options.dataHex);
    // The loop variable must be a reference; by value it would wipe a temporary copy of each
    // password.
    for (std::string& password : options.passwords) wipeString(password);
  }
};

// The handler's findings; a failure of the machine (memory, libcrypto) as
// findings that end in its error.
Findings findingsOf(const Command& command, const Options& options) {
  // Two kinds of exception become findings, so a JSON reader gets a proper error object for them
  // as well. Any other exception passes through to run's caller.
  try {
    return command.handler(options);
  } catch (const std::bad_alloc&) {
    // Only a machine out of memory gets here: inputs are bounded before use.
    return failed(Findings{}, Error{"内存不足", ErrorKind::outOfMemory});
  } catch (const InternalFailure& failure) {
    // The name of the failed call goes into the message, as it is the detail that tells one such
    // failure from another.
    return failed(Findings{}, Error{"密码库调用失败: " + failure.call, ErrorKind::internal});
  }
}

// Findings that end before the handler runs: a newer command's argument it
// does not take, or its missing input. The text form shows the command's
// help after the line.
Findings refusedArguments(const Parsed& parsed) {
  // An unknown argument is named before missing input is mentioned, since it is often the cause: a
  // mistyped flag leaves the real option unset.
  if (parsed.unknown) return failed(Findings{}, Error{"未知参数: " + *parsed.unknown, ErrorKind::invalidArgument});
  return failed(Findings{}, missingOption("缺少必需的参数"));
}

// Chooses the stream as well as the form. JSON is tested first, so with -o json an error goes to
// standard output even for export or csr, whose plain-text failures leave standard output empty.
void render(const Command& command, const Findings& findings, const Options& options, RunOutput& output) {
  const OutputForm form = outputFormOf(options.outputFormat);
  if (form == OutputForm::json) {
    output.out += renderJson(findings);
  } else if (isDataOutput(command, options) && findings.error) {
    printErrorLine(output.err, findings);
  } else {
    command.text(output.out, findings, form);
    // What the reader of data output must know goes under it, on the
    // terminal, not into the file.
    if (command.dataOutput) printDataNote(output.err, findings);
  }
}

// Returns the exit status, 0 or 1. run must have dealt with help options before, because a "-h"
// with no other input would otherwise end here as missing input.
int runCommand(const Command& command, const Parsed& parsed, RunOutput& output) {
  // A 1.0 command does not enter this block: it has no hasInput, and parseOptions records unknown
  // arguments just for strict commands.
  if (parsed.unknown || (command.hasInput && !command.hasInput(parsed.options))) {
    Findings findings = refusedArguments(parsed);
    // The command's name is filled in here and again below, in one place for success and failure,
    // so it is present in findings that no handler produced.
    findings.command = std::string(command.word);
    if (outputFormOf(parsed.options.outputFormat) == OutputForm::json) {
      output.out += renderJson(findings);
    } else {
      // The help of a command whose output is data goes where its errors go.
      std::string& text = isDataOutput(command, parsed.options) ? output.err : output.out;
      if (parsed.unknown) text += "未知参数: " + *parsed.unknown + "\n\n";
      text += command.help;
    }
    return 1;
  }
  const bool json = outputFormOf(parsed.options.outputFormat) == OutputForm::json;
  std::optional<Error> refusal;
  // JSON is text, so DER or PFX output needs no refusal there. The pointer is tested first because
  // most rows have none, and the command is asked only when standard output is a terminal.
  if (command.binaryOutput && !json && stdoutIsTerminal()) refusal = command.binaryOutput(parsed.options);
  // A refusal takes the handler's place, so no password is asked for and no key is generated.
  // findingsOf reads the options by reference, which is why they are wiped only after rendering.
  Findings findings = refusal ? failed(findingsOfFile(parsed.options), std::move(*refusal)) : findingsOf(command, parsed.options);
  findings.command = std::string(command.word);
  // The newer commands say first what happened and what to do.
  if (findings.error && !command.help.empty()) findings.error = explained(std::move(*findings.error));
  render(command, findings, parsed.options, output);
  // Status 1 does not always mean a failure: negative is set without an error for an answer such
  // as a key that does not belong to the certificate, which the help promises to report this way.
  return findings.error || findings.negative ? 1 : 0;
}

}  // namespace

// Has to accept the same words that run acts on: the help words, "commands" and the rows of the
// table. A word added to run alone would be denied here.
bool isCommandWord(std::string_view word) {
  return isHelpWord(word) || word == kCommandsWord || commandNamed(word) != nullptr;
}

// Reads arguments with the 1.0 rules, using the first row's table: unknown ones are passed over,
// and nullopt means that a help option was met. The arguments must not include the program name or
// a command word.
std::optional<Options> parseArgs(std::span<const std::string> args) {
  Parsed p = parseOptions(args, kCommands[0]);
  if (p.help) return std::nullopt;
  return std::move(p.options);
}

// Expects the program name in args[0] and the command word in args[1]. It appends to output and
// prints nothing itself, so the caller has to write both strings out. The order of the tests below
// decides which answer wins when several apply.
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
  // Declared after parsed and so destroyed before it, while the strings still exist. It is in
  // place before the first return that follows parsing, so each way out below wipes them.
  const WipedOnExit wiped{parsed.options};
  // Whatever follows the word: the list is its own help.
  if (word == kCommandsWord) {
    out += commandList();
    return 0;
  }
  // Comes before the unknown-word test, so "tavrik foo -h" prints the usage text with status 0,
  // where "tavrik foo" alone is an error. The null test must stay first, as the second half reads
  // through the pointer.
  if (parsed.help && (command == nullptr || command->help.empty())) {
    out += kUsageText;
    return 0;
  }
  // Arguments after the word are ignored: "help scan" prints the usage text and not scan's help.
  if (isHelpWord(word)) {
    out += kUsageText;
    return 0;
  }
  if (command == nullptr) {
    out += "未知命令: " + word + "\n\n";
    out += kUsageText;
    return 1;
  }
  // The command is known and has its own help here, as the other cases returned above. Coming
  // before runCommand, this makes "cert-info --foo -h" show the help with status 0 in spite of the
  // unknown argument and the missing file.
  if (parsed.help) {
    out += command->help;
    return 0;
  }
  return runCommand(*command, parsed, output);
}
