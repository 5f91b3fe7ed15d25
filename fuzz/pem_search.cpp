// The PEM search over arbitrary bytes. A block it finds must survive a round
// trip: encoding its body again and searching that gives the same body.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "der/pem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto block = firstPemBlock(std::span(data, size));
  if (!block) return 0;
  std::string again = pemEncode("FUZZ", *block);
  auto round = firstPemBlock(std::span(reinterpret_cast<const uint8_t*>(again.data()), again.size()));
  FUZZ_CHECK(round.has_value());
  FUZZ_CHECK(*round == *block);
  return 0;
}
