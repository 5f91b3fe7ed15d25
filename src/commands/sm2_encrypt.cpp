// sm2-encrypt: SM2 encryption of the data for a public key, in the layout
// asked for (GM/T 0009 SM2Cipher, or raw C1C3C2 / C1C2C3 with or without
// C1's 04).
#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "commands/sm2_layouts.h"
#include "crypto/sm2.h"
#include "keys/sm2_decrypt.h"
#include "keys/sm2_values.h"

// Layout and prefix are checked before the key and data are opened, so a bad combination fails
// early.
Findings cmdSm2Encrypt(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  Sm2EncryptFacts facts;
  if (options.layout) {
    auto layout = cipherLayoutOf("--layout", *options.layout, false);
    if (!layout) return failed(std::move(f), std::move(layout.error()));
    facts.layout = **layout;
  }
  // Tests the resolved layout, so the default one is covered when --layout is absent.
  if (options.noPrefix && facts.layout == CipherLayout::asn1) {
    return failed(std::move(f), Error{"--no-prefix 只用于 --layout c1c3c2 和 c1c2c3 (ASN.1 SM2Cipher 中的 C1 是两个 INTEGER，没有 04)",
                                      ErrorKind::invalidArgument});
  }
  facts.prefix = !options.noPrefix;
  auto key = sm2PublicKeyInput(options, facts.key);
  if (!key) return failed(std::move(f), std::move(key.error()));
  // The cap is the constant that sm2-decrypt also builds its input limit on.
  auto data = readData(options, kMaxSm2MessageBytes, facts.data);
  if (!data) return failed(std::move(f), std::move(data.error()));
  // An empty --data or an empty file ends here, before sm2Encrypt is called.
  if (data->empty()) return failed(std::move(f), Error{"没有要加密的数据: SM2 加密的消息至少 1 字节", ErrorKind::invalidArgument});
  auto sealed = sm2Encrypt(*key, *data);
  if (!sealed) return failed(std::move(f), Error{"公钥不是 SM2 曲线上的点", ErrorKind::malformedPublicKey});
  facts.c1 = sealed->c1;
  facts.c3 = sealed->c3;
  // C2 is as long as the message, since SM2 encrypts by XOR with a derived key stream.
  facts.c2Length = sealed->c2.size();
  // The encoder takes C1, C3, C2 in this argument order for every layout; facts.layout decides the
  // order in the output.
  facts.ciphertext = encodeSm2Cipher(sealed->c1, sealed->c3, sealed->c2, facts.layout, facts.prefix);
  f.sm2Encrypt = std::move(facts);
  f.sm2Raw = options.raw;
  return f;
}
