// derive-pubkey: the public key of a typed scalar, in every output form.
#include "runner.h"

namespace {

// A key made by `openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:SM2`;
// the point and the PEM block are what `openssl pkey -pubout` gives for it.
const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
const std::string kPointUpper =
    "04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD7768FBB777F1F10BE21C04CC408308188EB2E"
    "291C6C3B67A87D7CA0884B545180F12D6B6AB4F4";
const std::string kPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoEcz1UBgi0DQgAE0JqMDDDrmdzshJHXUnUt8ZBjcwv5\n"
    "jyAI/Nd2j7t3fx8QviHATMQIMIGI6y4pHGw7Z6h9fKCIS1RRgPEta2q09A==\n"
    "-----END PUBLIC KEY-----\n";
const std::string kHeading = "\n=== 从私钥推导的公钥 ===\n";

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::string kHexSection = kHeading + "公钥(04||X||Y) (HEX): " + kPointUpper + "\n";
const std::string kZeroPoint = "04" + std::string(128, '0');
// SM2 order n: a multiple of n gives the point at infinity.
const std::string kOrder = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";

class DerivePubKey : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  return {
      {"hex default", {"derive-pubkey", "-k", kD}, 0, kHexSection},
      {"upper case digits give the same key", {"derive-pubkey", "--key", upper(kD)}, 0, kHexSection},
      {"leading zeros left out", {"derive-pubkey", "-k", kD.substr(0, 64)}, 0, kHexSection},
      {"leading zero bytes added", {"derive-pubkey", "-k", "0000" + kD}, 0, kHexSection},
      {"raw output", {"derive-pubkey", "-k", kD, "-o", "raw"}, 0,
       kHeading + "公钥(04||X||Y) (RAW): " + lower(kPointUpper) + "\n"},
      {"pem output", {"derive-pubkey", "-k", kD, "-o", "pem"}, 0, kHexSection + "PEM:\n" + kPem},
      {"all output", {"derive-pubkey", "-k", kD, "--output", "all"}, 0, kHexSection + "PEM:\n" + kPem},
      {"unknown output word", {"derive-pubkey", "-k", kD, "-o", "PEM"}, 0, kHexSection},
      {"empty output word", {"derive-pubkey", "-k", kD, "-o", ""}, 0, kHexSection},
      {"zero scalar", {"derive-pubkey", "-k", "00", "-o", "pem"}, 0,
       kHeading + "公钥(04||X||Y) (HEX): " + kZeroPoint + "\n"},
      {"order is a multiple of n", {"derive-pubkey", "-k", kOrder, "-o", "all"}, 0,
       kHeading + "公钥(04||X||Y) (HEX): " + kZeroPoint + "\n"},
      // D + n and n·2^256 + D reduce to D.
      {"scalar above the order is reduced",
       {"derive-pubkey", "-k", "017f8c2dbe3ffb3c9941a229206b032f8daf2830c0546976b819c719aed532bddb"}, 0, kHexSection},
      {"long scalar is reduced", {"derive-pubkey", "-k", kOrder + kD}, 0, kHexSection},
      {"0x prefix is not hex", {"derive-pubkey", "-k", "0x" + kD}, 1,
       "错误: 无效的十六进制私钥: hex: invalid byte: U+0078 'x'\n"},
      {"odd length", {"derive-pubkey", "-k", "abc"}, 1, "错误: 无效的十六进制私钥: hex: odd length hex string\n"},
      {"bad character wins over odd length", {"derive-pubkey", "-k", "ab g"}, 1,
       "错误: 无效的十六进制私钥: hex: invalid byte: U+0020 ' '\n"},
      {"non-ASCII character named by its first byte", {"derive-pubkey", "-k", "ab中"}, 1,
       "错误: 无效的十六进制私钥: hex: invalid byte: U+00E4\n"},
      {"control character not shown", {"derive-pubkey", "-k", "a\tb"}, 1,
       "错误: 无效的十六进制私钥: hex: invalid byte: U+0009\n"},
  };
}

TEST_P(DerivePubKey, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, DerivePubKey, testing::ValuesIn(cases()), cliCaseName);

TEST(DerivePubKeyEnvironment, HostileOpenSSLConfigChangesNothing) {
  // A configuration that would fail every run if it were loaded.
  RunOptions o;
  o.extraEnv = {"OPENSSL_CONF=" + fixture("hostile-openssl.cnf"), "OPENSSL_MODULES=/nonexistent"};
  checkCase({"hostile config", {"derive-pubkey", "-k", kD, "-o", "pem"}, 0, kHexSection + "PEM:\n" + kPem}, o);
}

}  // namespace
