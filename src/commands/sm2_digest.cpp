// sm2-digest: Z_A of a public key and e = SM3(Z_A || M) of the data, step by
// step, for comparing with another program's intermediate values.
#include <algorithm>

#include "commands/commands.h"
#include "commands/sm2_inputs.h"
#include "crypto/sm2.h"

// The identifier and the key are settled first, because Z_A depends on both. The data is hashed
// last, and only if some was given.
Findings cmdSm2Digest(const Options& options) {
  Findings f = findingsOfKeyInput(options);
  auto id = sm2IdOf(options);
  if (!id) return failed(std::move(f), std::move(id.error()));
  Sm2DigestFacts facts;
  facts.id = std::move(*id);
  auto key = sm2PublicKeyInput(options, facts.key);
  if (!key) return failed(std::move(f), std::move(key.error()));
  const size_t bits = facts.id.id.size() * 8;
  // ENTL is the identifier's length in bits, high byte first: 16 bytes are 128 bits, giving 00 80.
  // The limit in sm2IdOf keeps it within these two bytes.
  facts.entl = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  const Sm2CurveFields fields = sm2CurveFields();
  facts.a = fields.a;
  facts.b = fields.b;
  facts.xG = fields.xG;
  facts.yG = fields.yG;
  // Padding keeps leading zero bytes, so each coordinate fills its 32-byte field.
  const auto xA = key->x.toPadded(32), yA = key->y.toPadded(32);
  std::copy(xA.begin(), xA.end(), facts.xA.begin());
  std::copy(yA.begin(), yA.end(), facts.yA.begin());
  facts.z = *sm2Za(*key, asBytes(facts.id.id));
  if (hasData(options)) {
    MessageDigest withZ(facts.z);
    Sm3Hasher withoutZ;
    // Both hashes are fed in one pass, so a file is read once. withoutZ becomes plain SM3(M).
    auto data = feedData(options, [&](Bytes piece) {
      withZ.add(piece);
      withoutZ.add(piece);
    });
    if (!data) return failed(std::move(f), std::move(data.error()));
    facts.data = std::move(*data);
    facts.e = withZ.finish();
    facts.withoutZ = withoutZ.finish();
  }
  f.sm2Digest = std::move(facts);
  f.sm2Raw = options.raw;
  return f;
}
