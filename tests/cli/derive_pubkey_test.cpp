// derive-pubkey: the public key of a typed scalar, in every output form.
#include "known_key.h"
#include "runner.h"

namespace {

// Checks derive-pubkey against one known key pair from known_key.h and against scalars with a
// known result, such as one, zero and the curve order. The expected texts are put together from
// shared pieces: the heading, the point in upper or lower case, and the PEM block. A last test
// repeats the PEM case under altered OpenSSL environment variables and expects the same output.
std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const std::string kD = lower(known::kD);
const std::string kPointUpper = known::kPoint;
const std::string kPem = known::kPem;
const std::string kHeading = "\n=== 从私钥推导的公钥 ===\n";

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Uses kHeading and kPointUpper, which must stay above it: constants in one source file are
// initialized in the order they are defined.
const std::string kHexSection = kHeading + "公钥(04||X||Y) (HEX): " + kPointUpper + "\n";
// G of the SM2 curve (GB/T 32918.5).
const std::string kGenerator = kHeading + "公钥(04||X||Y) (HEX): 04"
    "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"
    "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0\n";
// The point at infinity is printed as 04 and 64 zero bytes, the width of any other point. No PEM
// section follows it, even with "-o pem" or "-o all".
const std::string kZeroPoint = "04" + std::string(128, '0');
// SM2 order n: a multiple of n gives the point at infinity.
const std::string kOrder = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";

class DerivePubKey : public testing::TestWithParam<CliCase> {};

// D + n carries into a 33rd byte, which is why that row's scalar starts with 01; joining the
// digits of n and D gives the 64-byte one. Output words are matched exactly, so "PEM" and an empty
// word fall back to hex. A bad character is reported before an odd length: "a\tb" has three
// characters, yet the error names the tab.
std::vector<CliCase> cases() {
  return {
      {"hex default", {"derive-pubkey", "-k", kD}, 0, kHexSection},
      {"upper case digits give the same key", {"derive-pubkey", "--key", upper(kD)}, 0, kHexSection},
      {"one is the base point", {"derive-pubkey", "-k", "01"}, 0, kGenerator},
      {"leading zeros written out", {"derive-pubkey", "-k", std::string(62, '0') + "01"}, 0, kGenerator},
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
  // OPENSSL_CONF names the configuration file OpenSSL loads at startup, and OPENSSL_MODULES the
  // directory it searches for provider modules.
  o.extraEnv = {"OPENSSL_CONF=" + fixture("hostile-openssl.cnf"), "OPENSSL_MODULES=/nonexistent"};
  checkCase({"hostile config", {"derive-pubkey", "-k", kD, "-o", "pem"}, 0, kHexSection + "PEM:\n" + kPem}, o);
}

}  // namespace
