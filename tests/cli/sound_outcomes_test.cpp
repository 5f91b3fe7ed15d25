// Inputs on which an earlier release gave a wrong answer with status 0, or
// took work out of proportion to what it printed: one row per input, each
// with its sound outcome. The fixtures are small and made by the scripts in
// scripts/.
#include "runner.h"

namespace {

// Private keys: the scalar's range, points typed in hex, files with several
// keys, limits that cut the input.
std::vector<CliCase> keyCases() {
  return {
  };
}

// PKCS#12 and password-based encryption: iteration counts, MAC keys, which
// certificate a key belongs to, other writers' schemes. The fixtures are
// made by scripts/make-pkcs12-edge-fixtures.
std::vector<CliCase> pkcs12Cases() {
  const std::string e = "tests/fixtures/pkcs12-edges/";
  const std::string pfx = "错误: 解析PFX文件失败: pkcs12: ";
  const std::string key = "错误: 解析私钥文件失败: ";
  const std::string known =
      "\n=== SM2私钥(从.key文件导出) ===\n私钥D (HEX): 7F8C2DBF3FFB3C9941A229206B032F8E3D24515532A3718CC60B25A59B5D7CB8\n\n"
      "=== SM2私钥(从.key文件导出) 对应公钥 ===\n公钥(04||X||Y) (HEX): 04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD"
      "7768FBB777F1F10BE21C04CC408308188EB2E291C6C3B67A87D7CA0884B545180F12D6B6AB4F4\n";
  return {
      // Once shown as "迭代 1 次" and verified.
      {"a MacData iteration count of 0", {"pfx-info", "-f", e + "mac-iterations-0.p12", "-p", "tavrik-test"}, 1,
       pfx + "mac: pbes: 迭代次数必须为正数 (0)\n"},
      {"a MacData iteration count of -1", {"pfx-info", "-f", e + "mac-iterations-minus1.p12", "-p", "tavrik-test"}, 1,
       pfx + "mac: pbes: 迭代次数必须为正数 (-1)\n"},
      // Once opened as one iteration.
      {"a shrouded key's PBKDF2 count of 0", {"pfx-info", "-f", e + "bag-pbkdf2-0.p12", "-p", "tavrik-test"}, 1,
       pfx + "content 1, bag 1: pbes: 迭代次数必须为正数 (0)\n"},
      {"a shrouded key's PBKDF2 count of -5", {"pfx-info", "-f", e + "bag-pbkdf2-minus5.p12", "-p", "tavrik-test"}, 1,
       pfx + "content 1, bag 1: pbes: 迭代次数必须为正数 (-5)\n"},
      // Once "已验证" under a MAC key of one byte.
      {"a PBMAC1 key of 1 byte", {"pfx-info", "-f", e + "pbmac1-key-1.p12", "-p", "tavrik-test"}, 1,
       pfx + "invalid PBMAC1 key length\n"},
      // Once "按本地密钥标识匹配".
      {"an Ed25519 key with an SM2 certificate's local key id",
       {"pfx-info", "-f", e + "ed25519-key-sm2-cert.p12", "-p", "tavrik-test"}, 0, "@pfx_info_ed25519_key_sm2_cert.out"},
      {"an RSA-1024 key with an RSA-2048 certificate's local key id",
       {"pfx-info", "-f", e + "rsa1024-key-rsa2048-cert.p12", "-p", "tavrik-test"}, 0,
       "@pfx_info_rsa1024_key_rsa2048_cert.out"},
      // Once the first form's MAC ran and the second was refused as too much
      // work: now both are counted first. One try (a text) fits.
      {"no password: two MAC tries that do not both fit", {"pfx-info", "-f", e + "mac-two-tries.p12"}, 1,
       pfx + "pbes: key derivation work above the limit of 12000000000 units (无密码与空密码两种形式各计一次)\n"},
      {"a text password: one MAC try, which fits", {"pfx-info", "-f", e + "mac-two-tries.p12", "-p", "wrong"}, 1,
       pfx + "mac verification failed: wrong password\n"},
      // key-privkey keeps 1.0's reading: a count of 0 works like 1, the
      // PKCS#12 schemes are not PKCS#8's.
      {"show: an encrypted key's PBKDF2 count of 0", {"show", "-f", e + "pkcs8-pbkdf2-0.der", "-p", "tavrik-test"}, 1,
       "识别为: PKCS#8 私钥 (已加密)\n" + key + "pbes: 迭代次数必须为正数 (0)\n"},
      {"key-privkey: a PBKDF2 count of 0 works like 1",
       {"key-privkey", "-f", e + "pkcs8-pbkdf2-0.der", "-p", "tavrik-test"}, 0,
       "文件: " + e + "pkcs8-pbkdf2-0.der\n" + known},
      {"show: a key under pbeWithSHAAnd3-KeyTripleDES-CBC",
       {"show", "-f", e + "pkcs8-pbe-sha1-3des.der", "-p", "tavrik-test"}, 0,
       "识别为: PKCS#8 私钥 (已加密)\n文件: " + e + "pkcs8-pbe-sha1-3des.der\n" + known},
      {"key-privkey: pbeWithSHAAnd3-KeyTripleDES-CBC as 1.0 refused it",
       {"key-privkey", "-f", e + "pkcs8-pbe-sha1-3des.der", "-p", "tavrik-test"}, 1,
       key + "pkcs8: only part of PBES1/PBES2 supported\n"},
  };
}

// Certificates and what the reports print of them: names other writers use,
// huge extensions, text that could mislead a terminal.
std::vector<CliCase> certificateCases() {
  return {
  };
}

std::vector<CliCase> allCases() {
  std::vector<CliCase> all;
  for (auto part : {keyCases(), pkcs12Cases(), certificateCases()}) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SoundOutcomes : public testing::TestWithParam<CliCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SoundOutcomes);

TEST_P(SoundOutcomes, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SoundOutcomes, testing::ValuesIn(allCases()), cliCaseName);

}  // namespace
