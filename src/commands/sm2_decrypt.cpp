// sm2-decrypt: an SM2 ciphertext opened with the private key, in the layout
// given or the one found (only the right layout's C3 matches); the message is
// released only once its C3 has matched.
#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "commands/sm2_layouts.h"
#include "der/reader.h"
#include "keys/sm2_decrypt.h"
#include "text/utf8.h"

namespace {

// The longest ciphertext the command reads: the longest message, C1, C3 and
// SM2Cipher's headers.
constexpr size_t kMaxCiphertextBytes = kMaxSm2MessageBytes + 128;

// Why no reading opened, in one line: a value that no layout reads gets the
// words of the layout it looks like (SM2Cipher when it starts as a SEQUENCE,
// else the raw ones); one some layouts read gets the C3 verdict.
Error noLayoutOpened(const std::vector<Sm2CipherTry>& tried, const DecodedValue& value) {
  bool allMalformed = true;
  for (const auto& t : tried) {
    if (t.outcome == CipherTryOutcome::tooLong) {
      return Error{"C2 超过 " + std::to_string(kMaxSm2MessageBytes >> 20) + " MiB 的上限: sm2-decrypt 只解密不超过 16 MiB 的消息",
                   ErrorKind::limitExceeded};
    }
    allMalformed = allMalformed && t.outcome == CipherTryOutcome::malformed;
  }
  if (!allMalformed) return Error{"C3 校验不通过: 私钥不对，或密文已损坏 (见上面已试的格式)", ErrorKind::decryptionFailed};
  const bool looksAsn1 = !value.bytes.empty() && value.bytes[0] == der::kSequence;
  std::string detail = tried.front().detail;
  for (const auto& t : tried) {
    if ((t.layout == CipherLayout::asn1) == looksAsn1) {
      detail = t.detail;
      break;
    }
  }
  return Error{notAValue(value, " SM2 密文", detail), ErrorKind::malformed};
}

}  // namespace

Findings cmdSm2Decrypt(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  Sm2DecryptFacts facts;
  if (options.layout) {
    auto layout = cipherLayoutOf("--layout", *options.layout, true);
    if (!layout) return failed(std::move(f), std::move(layout.error()));
    facts.layoutAsked = *layout;
  }
  auto key = sm2PrivateKeyInput(options, facts.key);
  if (!key) return failed(std::move(f), std::move(key.error()));
  auto value = valueOf("--cipher", *options.cipherValue, facts.value);
  if (!value) return failed(std::move(f), std::move(value.error()));
  if (value->bytes.size() > kMaxCiphertextBytes) {
    return failed(std::move(f), Error{"密文是 " + std::to_string(value->bytes.size()) + " 字节: sm2-decrypt 只解密不超过 16 MiB 的消息",
                                      ErrorKind::limitExceeded});
  }
  Sm2Decryption opened = decryptSm2Value(*key, value->bytes, facts.layoutAsked);
  facts.tried = std::move(opened.tried);
  facts.sharedSecrets = opened.sharedSecrets;
  if (!opened.value) {
    Error why = noLayoutOpened(facts.tried, *value);
    f.sm2Decrypt = std::move(facts);
    return failed(std::move(f), std::move(why));
  }
  facts.found = cipherParts(*opened.value);
  facts.plaintext = std::move(opened.message);
  facts.utf8 = isValidUtf8(asText(facts.plaintext));
  f.sm2Decrypt = std::move(facts);
  f.sm2Raw = options.raw;
  return f;
}
