// sm2-sign, sm2-verify, sm2-encrypt, sm2-decrypt, sm2-convert and sm2-digest:
// their reports on the committed values of tests/fixtures/sm2ops (made by
// OpenSSL and sm-crypto), the readings sm2-verify finds, the layouts
// sm2-decrypt finds, one line for each bad input, their help, and what --raw
// writes. (The table against OpenSSL live and sm-crypto's values is
// tests/openssl/check_sm2_ops.py; the live round trip with sm-crypto is in
// tests/interop.)
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

// Relative to the source root, where runTool starts the tool by default. When the test itself
// reads such a file, it has to put TAVRIK_SOURCE_DIR in front. The constants below build on each
// other, so their order matters: they are initialised from top to bottom.
const std::string kF = "tests/fixtures/sm2ops/";
const std::string kMessage = kF + "message.txt";
// The private scalar that belongs to cert/890000001.cer: the round trip below signs with it and
// verifies with that certificate. It must change together with kSamplePoint and the sample files.
const std::string kSampleD = "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9";
// The public point uncompressed: 04, then X and Y of 32 bytes each, so 65 bytes or 130 hex digits.
const std::string kSamplePoint =
    "04E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07057C8DA7857BBC0B8463C9A80096040A804BF5C25C93776F33120D6288C6523C";
const std::string kPointLine = "公钥(04||X||Y) (HEX): " + kSamplePoint + "\n";
const std::string kCertKey = "验证公钥: --cert cert/890000001.cer (X.509 证书)\n" + kPointLine;
// How the sm2-decrypt report begins. It is printed before the ciphertext is judged, so failing
// cases with inline text expect it in front of their error.
const std::string kDecryptKey = "解密私钥: -f cert/890000001.sm2 (CFCA SM2 容器 (.sm2))\n" + kPointLine;

class Sm2Commands : public testing::TestWithParam<CliCase> {};

// Verifies message.txt with the sample certificate. The "@" makes the tool read the signature from
// a file, and extra options go at the end, so {"--sm2-id", "bob"} becomes the last two arguments.
std::vector<std::string> verifyArgs(const std::string& sig, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"sm2-verify", "--cert", "cert/890000001.cer", "--in", kMessage, "--sig", "@" + kF + sig};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Decrypts with the sample container's key, under the default password. Without a --layout among
// the extra options the tool looks for the layout by itself.
std::vector<std::string> decryptArgs(const std::string& cipher, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"sm2-decrypt", "-f", "cert/890000001.sm2", "--cipher", "@" + kF + cipher};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The last line of sm2-verify on the message: the verdict.
std::string verdictOf(const std::vector<std::string>& args) {
  const std::string out = runTool(args).out;
  // The search starts at size() - 2 to pass over the final newline: in "a\nb\n" it starts at index
  // 2, finds the newline at 1 and the result is "b\n". With a single line nothing is found and the
  // whole output is returned, newline included; callers must expect that newline.
  const size_t start = out.rfind('\n', out.size() - 2);
  return out.substr(start == std::string::npos ? 0 : start + 1);
}

// Sizes in the expected texts follow from the layout, C1 of 65 bytes with its 04 or 64 without,
// and C3 of 32. An empty C2 leaves 65 + 32 = 97 bytes; 85 bytes are too few even for 64 + 32 = 96;
// and the 150-byte file holds 150 - 97 = 53 bytes of message. Changing message.txt or a fixture
// therefore means changing these texts too.
std::vector<CliCase> cases() {
  // The order of the SM2 curve's group. A private key has to be below it, so n itself is refused
  // as a key, while n - 1 (ending in 4122) is read as a key but refused for signing: 1 + d would
  // be 0 modulo n, and signing needs its inverse.
  const std::string n = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";
  // The limit on --sm2-id comes from the hash input, where the identifier's length is a 16-bit
  // count of bits: 8191 bytes are 65528 bits and fit, 8192 bytes are 65536 and do not. The
  // --digest case is one byte short in the same way: 62 hex digits are 31 bytes. A status of 1
  // covers both bad arguments and a signature that does not verify as asked.
  return {
      // sm2-verify: the reading asked for, and the reading that verifies
      {"an OpenSSL signature under the default identifier", verifyArgs("openssl/sig-default-id.der"), 0, "@sm2_verify_openssl.out"},
      {"signed with the empty identifier: said in one line", verifyArgs("openssl/sig-empty-id.der"), 1,
       "@sm2_verify_empty_id.out"},
      {"sm-crypto's userId, not given: no reading verifies", verifyArgs("sm-crypto/sig-rs-hash-alice.hex"), 1,
       "@sm2_verify_no_reading.out"},
      // sm2-decrypt: the layout found
      {"SM2Cipher with x unpadded", decryptArgs("openssl/cipher-asn1-unpadded.der"), 0, "@sm2_decrypt_unpadded.out"},
      {"sm-crypto's C1C2C3 without 04", decryptArgs("sm-crypto/cipher-c1c2c3.hex"), 0, "@sm2_decrypt_sm_crypto.out"},
      {"the other raw order given: the layouts tried", decryptArgs("openssl/cipher-c1c3c2.bin", {"--layout", "c1c2c3"}), 1,
       kDecryptKey + "密文: 150 字节 (原始字节，文件 " + kF +
           "openssl/cipher-c1c3c2.bin)\n已试的格式:\n  C1C2C3 (C1 带 04): C3 校验不通过\n"
           "错误: C3 校验不通过: 私钥不对，或密文已损坏 (见上面已试的格式)\n"},
      // sm2-convert
      {"a ciphertext between the raw orders", {"sm2-convert", "--cipher", "@" + kF + "openssl/cipher-c1c3c2-bare.hex", "--from", "c1c3c2", "--to", "c1c2c3"},
       0, "@sm2_convert_cipher.out"},
      {"a signature from DER in base64 to r||s", {"sm2-convert", "--sig", "@" + kF + "openssl/sig-default-id.b64"}, 0,
       "@sm2_convert_signature.out"},
      // sm2-digest
      {"the steps of e", {"sm2-digest", "--cert", "cert/890000001.cer", "--data", "abc"}, 0, "@sm2_digest.out"},
      // one line for each bad input
      {"a P-256 key", {"sm2-sign", "-f", "tests/fixtures/pkcs12/default-p256.p12", "-p", "tavrik-test", "--data", "x"}, 1,
       "错误: 这是 P-256 曲线的密钥：SM2 的签名和加密只用 SM2 曲线的密钥\n"},
      {"a certificate holds no private key", {"sm2-sign", "-f", "cert/890000001.cer", "--data", "x"}, 1,
       "错误: 文件中没有私钥: X.509 证书\n"},
      {"d = n-1 cannot sign", {"sm2-sign", "-k", "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54122", "--data", "x"}, 1,
       "错误: 私钥 D = n-1 不能做 SM2 签名 (1 + D 没有逆元: SM2 签名私钥在 [1, n-2] 内)\n"},
      {"two key options", {"sm2-verify", "-k", kSamplePoint, "--cert", "cert/890000001.cer", "--data", "x", "--sig", "00"}, 1,
       "错误: 只能给出 -f、-k、--cert、--pub 中的一个\n"},
      {"two data options", {"sm2-sign", "-k", kSampleD, "--data", "x", "--in", kMessage}, 1,
       "错误: 只能给出 --data、--data-hex、--in 中的一个\n"},
      {"--digest and data", {"sm2-sign", "-k", kSampleD, "--data", "x", "--digest", std::string(64, '0')}, 1,
       "错误: --digest 给出 e 本身: 不能再给 --data、--data-hex 或 --in\n"},
      {"--digest of 31 bytes", {"sm2-sign", "-k", kSampleD, "--digest", std::string(62, '0')}, 1,
       "错误: --digest 是 32 字节 (64 个十六进制数字)，而不是 31 字节\n"},
      {"--data-hex that is no hex", {"sm2-sign", "-k", kSampleD, "--data-hex", "0g"}, 1,
       "错误: 无效的 --data-hex: 无效的字符 'g'\n"},
      {"--sig-form unknown", {"sm2-sign", "-k", kSampleD, "--data", "x", "--sig-form", "p1363"}, 1,
       "错误: 未知的 --sig-form: p1363 (可选 der 或 rs)\n"},
      {"--sm2-id too long", {"sm2-sign", "-k", kSampleD, "--data", "x", "--sm2-id", std::string(8192, 'a')}, 1,
       "错误: --sm2-id 太长: 8192 字节 (最多 8191 字节)\n"},
      {"a signature value of no encoding", {"sm2-verify", "-k", kSamplePoint, "--data", "x", "--sig", "签名"}, 1,
       "错误: --sig: 既不是十六进制也不是 base64 (第 1 个字符 0xe7)\n"},
      {"r = 0", verifyArgs("hostile/sig-r-zero.hex"), 1, "错误: --sig: 签名的 r 不在 [1, n-1] 内 (r = 0)\n"},
      {"s = n", verifyArgs("hostile/sig-s-n.der"), 1, "错误: --sig: 签名的 s 不在 [1, n-1] 内 (s ≥ n)\n"},
      {"a ciphertext shorter than C1 and C3", decryptArgs("hostile/cipher-short.hex"), 1,
       kDecryptKey + "密文: 85 字节 (十六进制，文件 " + kF +
           "hostile/cipher-short.hex)\n已试的格式:\n"
           "  ASN.1 SM2Cipher (严格 DER): 读不出 (ASN.1 SM2Cipher 结构有误: asn1: structure error: expected sequence, found octet string)\n"
           "  C1C3C2: 读不出 (密文只有 85 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节))\n"
           "  C1C2C3: 读不出 (密文只有 85 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节))\n"
           "错误: 密文只有 85 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)\n"},
      {"C2 empty", {"sm2-convert", "--cipher", "@" + kF + "hostile/cipher-c2-empty.hex", "--from", "c1c3c2", "--to", "asn1"}, 1,
       "错误: --cipher: C2 为空: 密文只有 C1 和 C3 (97 字节)\n"},
      {"C1 off the curve", {"sm2-convert", "--cipher", "@" + kF + "hostile/cipher-c1-off-curve.hex", "--from", "c1c2c3", "--to", "asn1"}, 1,
       "错误: --cipher: C1 不是 SM2 曲线上的点 (前 65 字节不是 04||x||y，前 64 字节不是 x||y，也不是压缩的点)\n"},
      {"a raw ciphertext without --from", {"sm2-convert", "--cipher", "@" + kF + "openssl/cipher-c1c3c2.bin", "--to", "asn1"}, 1,
       "错误: --cipher: 这是原始格式 (C1 在前) 的密文: 没有私钥分不出 C1C3C2 和 C1C2C3，请用 --from c1c3c2 或 --from c1c2c3 指明 "
       "(sm2-decrypt 用私钥能找出是哪一种)\n"},
      {"a text file that is no value", decryptArgs("hostile/cipher-not-text.txt"), 1,
       kDecryptKey + "密文: 16 字节 (原始字节，文件 " + kF +
           "hostile/cipher-not-text.txt)\n已试的格式:\n"
           "  ASN.1 SM2Cipher (严格 DER): 读不出 (ASN.1 SM2Cipher 结构有误: asn1: structure error: expected sequence, found tag 0xe8)\n"
           "  C1C3C2: 读不出 (密文只有 16 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节))\n"
           "  C1C2C3: 读不出 (密文只有 16 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节))\n"
           "错误: 既不是十六进制或 base64 文本，也不是 SM2 密文的结构: 密文只有 16 字节，短于 C1 和 C3 (C1 为 64 或 65 字节，C3 为 32 字节)\n"},
      {"--no-prefix with SM2Cipher", {"sm2-encrypt", "-k", kSamplePoint, "--data", "x", "--no-prefix"}, 1,
       "错误: --no-prefix 只用于 --layout c1c3c2 和 c1c2c3 (ASN.1 SM2Cipher 中的 C1 是两个 INTEGER，没有 04)\n"},
      {"an unknown --layout", {"sm2-decrypt", "-k", kSampleD, "--cipher", "00", "--layout", "c2c1c3"}, 1,
       "错误: 未知的 --layout: c2c1c3 (可选 auto、asn1、c1c3c2、c1c2c3)\n"},
      {"nothing to encrypt", {"sm2-encrypt", "-k", kSamplePoint, "--data", ""}, 1,
       "错误: 没有要加密的数据: SM2 加密的消息至少 1 字节\n"},
      {"a missing --in", {"sm2-sign", "-k", kSampleD, "--in", "missing.bin"}, 1,
       "错误: 找不到文件 missing.bin：请检查路径和文件名 [读取 --in 失败: open missing.bin: No such file or directory]\n"},
      {"a missing @FILE", {"sm2-verify", "-k", kSamplePoint, "--data", "x", "--sig", "@missing.sig"}, 1,
       "错误: 找不到文件 missing.sig：请检查路径和文件名 [--sig: 读取文件失败: open missing.sig: No such file or directory]\n"},
      {"an argument of another command", {"sm2-verify", "-k", kSamplePoint, "--data", "x", "--sig", "00", "--raw"}, 1,
       "@sm2_verify_unknown_argument.out"},
      {"a key to the order n: no key", {"sm2-decrypt", "-k", n, "--cipher", "00"}, 1,
       "错误: 无效的十六进制私钥: 私钥标量不小于曲线的阶 n\n"},
  };
}

TEST_P(Sm2Commands, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Sm2Commands, testing::ValuesIn(cases()), cliCaseName);

// The fixed list of readings, each value with the verdict it must give.
TEST(Sm2Verify, TheReadingThatVerifies) {
  const struct {
    std::string sig;
    std::vector<std::string> extra;
    std::string verdict;
  } cases[] = {
      {"openssl/sig-default-id-rs.hex", {}, "签名验证通过"},
      {"openssl/sig-default-id.der", {"--sm2-id", "alice@example.com"}, "签名验证失败; 以默认ID (1234567812345678) 验证通过"},
      {"openssl/sig-alice-id.der", {"--sm2-id", "alice@example.com"}, "签名验证通过"},
      {"openssl/sig-without-z.der", {}, "签名验证失败; 以 e = SM3(M) (不含 Z) 验证通过"},
      {"openssl/sig-hex-text.der", {}, "签名验证失败; 以数据的十六进制文本 (小写) 作为消息验证通过"},
      {"sm-crypto/sig-rs-hash-empty-id.hex", {}, "签名验证失败; 以空ID验证通过"},
      {"sm-crypto/sig-der-nohash.hex", {}, "签名验证失败; 以数据本身作为 e (未经哈希) 验证通过"},
      {"sm-crypto/sig-rs-nohash-sm3.hex", {}, "签名验证失败; 以 e = SM3(M) (不含 Z) 验证通过"},
  };
  for (const auto& c : cases) {
    // The tool runs twice for an entry, here for the status and inside verdictOf for the last
    // line.
    RunResult r = runTool(verifyArgs(c.sig, c.extra));
    EXPECT_EQ(verdictOf(verifyArgs(c.sig, c.extra)), "结论: " + c.verdict + "\n") << c.sig;
    // Only the reading asked for gives status 0. A signature that verifies under some other
    // reading is still a failure with status 1, so scripts cannot take the hint for success.
    EXPECT_EQ(r.status, c.verdict == "签名验证通过" ? 0 : 1) << c.sig;
  }
  // The data's hex text read as its bytes; the digest as e; the digest as the message.
  const std::string message = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/" + kMessage);
  std::string hex;
  // Lower-case hex, high half first: the byte 0x4e gives "4e". The loop variable is unsigned
  // because a byte from 0x80 up could be negative as a plain char and index outside the digits.
  for (unsigned char c : message) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  const std::string sig = "@" + kF + "openssl/sig-default-id.der";
  // The signature was made over the bytes of the message, but the data given is their hex text.
  // Taken literally it fails; decoded first, it verifies.
  EXPECT_EQ(verdictOf({"sm2-verify", "-k", kSamplePoint, "--data", hex, "--sig", sig}),
            "结论: 签名验证失败; 把数据按十六进制解码后作为消息验证通过\n");
  // The value e that the signature covers, made from the sample key, the default identifier and
  // message.txt; it has to be computed anew if one of them changes. Given alone it verifies
  // directly, with no message needed.
  const std::string e = "f7a8cfca3dcab1ca64ff963bdce94323fb6ab83067771f55da044b839db6b355";
  EXPECT_EQ(verdictOf({"sm2-verify", "-k", kSamplePoint, "--digest", e, "--sig", sig}), "结论: 签名验证通过\n");
  // Here --data is the message asked about and fails, and the digest serves only as one more
  // reading. sm2-sign, by contrast, refuses the two options together.
  EXPECT_EQ(verdictOf({"sm2-verify", "-k", kSamplePoint, "--data", "other", "--digest", e, "--sig", sig}),
            "结论: 签名验证失败; 以 --digest 给出的值作为 e 验证通过\n");
}

// A stream read once (a pipe): the readings of the data are not tried.
TEST(Sm2Verify, DataThatCannotBeReadAgain) {
  SKIP_FOR_WINDOWS_BUILD("reads /dev/stdin");
  RunOptions options;
  // This signature is the one cases() uses for the empty identifier. From a file the tool can go
  // back over the data and name that reading; a pipe is used up after the first pass, so the
  // verdict has to say that the other readings were not tried.
  options.stdinData = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/" + kMessage);
  options.closeStdin = false;
  RunResult r = runTool({"sm2-verify", "-k", kSamplePoint, "--in", "/dev/stdin", "--sig", "@" + kF + "openssl/sig-empty-id.der"},
                        options);
  EXPECT_EQ(r.status, 1);
  // The verdict is the report's last line, so matching the end leaves the lines before it open.
  EXPECT_TRUE(r.out.ends_with("结论: 签名验证失败; --in 的数据无法再读一次，数据的其他读法未试\n")) << r.out;
}

// What sm2-sign makes, sm2-verify verifies, whatever the key's source and
// the form; what sm2-encrypt makes, sm2-decrypt opens and names the layout.
TEST(Sm2RoundTrip, SignThenVerify) {
  // Three sources of one and the same key: the container with its default password, the bare
  // scalar and the PFX. That is why a single certificate can verify all the signatures.
  for (const std::vector<std::string>& key : {std::vector<std::string>{"-f", "cert/890000001.sm2"},
                                               std::vector<std::string>{"-k", kSampleD},
                                               std::vector<std::string>{"-f", "cert/890000001.p12", "-p", "739058"}}) {
    for (const std::string form : {"der", "rs"}) {
      std::vector<std::string> sign = {"sm2-sign", "--data", "你好", "--sig-form", form, "--sm2-id", "bob", "-o", "json"};
      // The key options go in right after the command name, which has to stay first.
      sign.insert(sign.begin() + 1, key.begin(), key.end());
      RunResult signed_ = runTool(sign);
      // ASSERT, because the signature is cut out of this output next and a failed run has none.
      ASSERT_EQ(signed_.status, 0) << signed_.out;
      // 14 is the length of the searched text, "signature": " with its three quotes, colon and
      // space, so at points to the first hex digit. The value runs up to the next quote.
      const size_t at = signed_.out.find("\"signature\": \"") + 14;
      const std::string sig = signed_.out.substr(at, signed_.out.find('"', at) - at);
      // r||s is fixed at 64 bytes, 128 hex digits. DER varies: 6 bytes of headers and two 32-byte
      // integers make 70 bytes or 140 digits, a leading zero byte on both integers makes 72 bytes
      // or 144, and shorter integers bring it down, here to 68 bytes or 136 at the least.
      if (form == "rs") EXPECT_EQ(sig.size(), 128u) << sig;
      else EXPECT_TRUE(sig.starts_with("30") && sig.size() >= 136 && sig.size() <= 144) << sig;
      // The identifier is hashed into e, so it must be the same "bob" as in signing. No form is
      // named: the tool has to tell DER from r||s by itself.
      RunResult verified = runTool({"sm2-verify", "--cert", "cert/890000001.cer", "--data", "你好", "--sig", sig, "--sm2-id", "bob"});
      EXPECT_EQ(verified.status, 0) << verified.out;
      EXPECT_TRUE(verified.out.ends_with("结论: 签名验证通过\n"));
    }
  }
}

TEST(Sm2RoundTrip, EncryptThenDecryptEveryLayout) {
  // Pairs the options given to sm2-encrypt with the layout name sm2-decrypt must report; no
  // options means the ASN.1 form.
  const struct {
    std::vector<std::string> layout;
    std::string found;
  } cases[] = {
      {{}, "ASN.1 SM2Cipher (GM/T 0009)"},
      {{"--layout", "c1c3c2"}, "C1C3C2 (C1 带 04)"},
      {{"--layout", "c1c3c2", "--no-prefix"}, "C1C3C2 (C1 不带 04)"},
      {{"--layout", "c1c2c3"}, "C1C2C3 (C1 带 04)"},
      {{"--layout", "c1c2c3", "--no-prefix"}, "C1C2C3 (C1 不带 04)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> encrypt = {"sm2-encrypt", "--pub", kF + "public.pem", "--data", "密钥 0123"};
    encrypt.insert(encrypt.end(), c.layout.begin(), c.layout.end());
    RunResult sealed = runTool(encrypt);
    ASSERT_EQ(sealed.status, 0) << sealed.out;
    // Takes the rest of the line after the label. The label's size is counted in bytes, as find
    // does, since its Chinese characters take several bytes each.
    const size_t at = sealed.out.find("密文 (Base64): ") + std::string("密文 (Base64): ").size();
    const std::string base64 = sealed.out.substr(at, sealed.out.find('\n', at) - at);
    // No --layout is passed, so the tool has to recognise it. The two raw orders look alike from
    // outside, and only the private key can settle it, through the C3 hash check the next
    // expectation names.
    RunResult opened = runTool({"sm2-decrypt", "-f", "cert/890000001.sm2", "--cipher", base64});
    EXPECT_EQ(opened.status, 0) << opened.out;
    EXPECT_NE(opened.out.find("密文格式: " + c.found + " (自动识别: C3 校验通过)\n"), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find("明文 (UTF-8 文本): 密钥 0123\n"), std::string::npos) << opened.out;
  }
}

// --raw: the result's bytes alone; on failure nothing on standard output,
// the error line on standard error.
TEST(Sm2Raw, TheBytesAloneAndNothingOnFailure) {
  RunResult rs = runTool({"sm2-sign", "-k", kSampleD, "--data", "x", "--sig-form", "rs", "--raw"});
  EXPECT_EQ(rs.status, 0);
  // r and s of 32 bytes each, with no newline after them.
  EXPECT_EQ(rs.out.size(), 64u);
  // No data option is given, so the result depends on the certificate and the defaults alone. The
  // length of 32 is passed to the string explicitly, so a report line or a newline around the
  // bytes would fail the comparison.
  RunResult digest = runTool({"sm2-digest", "--cert", "cert/890000001.cer", "--raw"});
  EXPECT_EQ(digest.out, std::string("\x64\xe7\x28\x0e\xbd\xd4\x91\x7c\x4d\x46\x23\xd4\xb9\x1a\x2f\x17"
                                    "\xed\xd2\x69\x17\xee\x8c\xe4\x9f\xba\xd6\xb1\x98\x68\x69\x78\x1b", 32));
  RunResult plain = runTool({"sm2-decrypt", "-f", "cert/890000001.sm2", "--cipher", "@" + kF + "sm-crypto/cipher-c1c3c2.hex", "--raw"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/" + kMessage));
  // 01 is a valid scalar but not the recipient's key, so the failure comes from the C3 check,
  // after decryption was tried. The other case fails while its options are read; both must leave
  // standard output empty.
  checkCase({"a wrong key, --raw", {"sm2-decrypt", "-k", "01", "--cipher", "@" + kF + "sm-crypto/cipher-c1c3c2.hex", "--raw"}, 1,
             "", "错误: C3 校验不通过: 私钥不对，或密文已损坏 (见上面已试的格式)\n"});
  checkCase({"an error before the key, --raw", {"sm2-sign", "-k", kSampleD, "--data", "x", "--sig-form", "x", "--raw"}, 1,
             "", "错误: 未知的 --sig-form: x (可选 der 或 rs)\n"});
  // The help of a run without its input goes where the error goes.
  const std::string help = runTool({"sm2-sign", "-h"}).out;
  // The help text is taken from a run with -h rather than stored, so this case checks where it is
  // printed, not its wording.
  checkCase({"sm2-sign --raw without data", {"sm2-sign", "-k", kSampleD, "--raw"}, 1, "", help});
}

TEST(Sm2Help, EachHasItsOwn) {
  for (const std::string command : {"sm2-sign", "sm2-verify", "sm2-encrypt", "sm2-decrypt", "sm2-convert", "sm2-digest"}) {
    // Help that was asked for ends with status 0. The same text after a run without input, checked
    // at the end of the loop, ends with 1.
    RunResult help = runTool({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("用法: tavrik " + command + " ")) << help.out;
    EXPECT_NE(help.out.find("示例:\n  tavrik " + command + " "), std::string::npos) << command;
    checkCase({command + " without input", {command}, 1, help.out});
  }
  const std::string list = runTool({"commands"}).out;
  // These are only the beginnings of the lines in the list, names padded to a column, so the rest
  // of a description can change without breaking the test.
  for (const std::string line : {"  sm2-sign      用 SM2 私钥签名", "  sm2-verify    验证 SM2 签名", "  sm2-encrypt   用 SM2 公钥加密",
                                 "  sm2-decrypt   用 SM2 私钥解密", "  sm2-convert   不用密钥改写", "  sm2-digest    逐步给出"}) {
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
}

// --in is hashed as it is read, piece by piece: a file of many pieces signs
// the e sm2-digest gives for it. (That memory stays flat whatever the size
// is bench/run's measure, on 1 GiB.)
TEST(Sm2Stream, ALargeFileSignsAsItsHashSays) {
  SKIP_FOR_WINDOWS_BUILD("writes a file of the test's own");
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/tavrik-sm2-stream-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/data.bin";
  {
    // The inner block ends the stream's life, which flushes and closes the file before the tool
    // opens it.
    std::ofstream f(path, std::ios::binary);
    std::string block(1 << 20, 'a');
    // Five blocks of 1048576 bytes and the 4 of "tail" make the 5242884 expected as the length
    // below. The tail keeps the size from being a whole number of blocks.
    for (int i = 0; i < 5; ++i) f << block;
    f << "tail";
  }
  RunResult fromFile = runTool({"sm2-digest", "--cert", "cert/890000001.cer", "--in", path, "-o", "json"});
  RunResult signed_ = runTool({"sm2-sign", "-f", "cert/890000001.sm2", "--in", path, "-o", "json"});
  // Removed before the first check on the results, since a failed ASSERT returns from the test and
  // would leave the folder behind.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(fromFile.status, 0);
  // Reads a string member from the JSON text. The 5 added to the name's length stands for the two
  // quotes around the name, the colon, the space and the opening quote; for "e" that is 6
  // characters to skip.
  const auto member = [](const std::string& doc, const std::string& name) {
    const size_t at = doc.find("\"" + name + "\": \"") + name.size() + 5;
    return doc.substr(at, doc.find('"', at) - at);
  };
  // Both runs must reach the same e: the certificate and the container carry the same public key,
  // and neither run is given an identifier.
  EXPECT_EQ(member(signed_.out, "e"), member(fromFile.out, "e"));
  EXPECT_NE(fromFile.out.find("\"length\": 5242884"), std::string::npos);
}

}  // namespace
