// Prints the tool's own estimate of a key derivation's work, in units of
// about a nanosecond, and whether the tool would refuse it, for bench/run to
// set beside the measured time.
//   kdf_estimate pbkdf2 PRF ITERATIONS SALT_BYTES KEY_BYTES
//   kdf_estimate pbes1 HASH ITERATIONS PASSWORD_BYTES SALT_BYTES
//   kdf_estimate scrypt N R P SALT_BYTES KEY_BYTES [HELD_BYTES]
// where HELD_BYTES is what the command holds of the input while it derives
// (the file, and any copy of it), counted with scrypt's memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "keys/kdf_limits.h"

namespace {

bool hashNamed(std::string_view name, HashAlgorithm& h) {
  const struct {
    std::string_view name;
    HashAlgorithm hash;
  } names[] = {
      {"md2", HashAlgorithm::md2},       {"md5", HashAlgorithm::md5},
      {"sha1", HashAlgorithm::sha1},     {"sha224", HashAlgorithm::sha224},
      {"sha256", HashAlgorithm::sha256}, {"sha384", HashAlgorithm::sha384},
      {"sha512", HashAlgorithm::sha512}, {"sha512_224", HashAlgorithm::sha512_224},
      {"sha512_256", HashAlgorithm::sha512_256}, {"sm3", HashAlgorithm::sm3},
  };
  for (const auto& n : names) {
    if (n.name == name) {
      h = n.hash;
      return true;
    }
  }
  return false;
}

uint64_t number(const char* text) { return std::strtoull(text, nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  HashAlgorithm h{};
  uint64_t work = 0, memory = 0, held = 0;
  if (argc == 6 && std::strcmp(argv[1], "pbkdf2") == 0 && hashNamed(argv[2], h)) {
    work = pbkdf2Work(h, number(argv[3]), number(argv[4]), number(argv[5]));
  } else if (argc == 6 && std::strcmp(argv[1], "pbes1") == 0 && hashNamed(argv[2], h)) {
    work = pbes1Work(h, number(argv[3]), number(argv[4]), number(argv[5]));
  } else if ((argc == 7 || argc == 8) && std::strcmp(argv[1], "scrypt") == 0) {
    const uint64_t n = number(argv[2]), r = number(argv[3]), p = number(argv[4]);
    work = scryptWork(n, r, p, number(argv[5]), number(argv[6]));
    memory = scryptMemory(n, r, p);
    if (argc == 8) held = number(argv[7]);
  } else {
    std::fprintf(stderr, "usage: see the comment at the top of bench/kdf_estimate.cpp\n");
    return 2;
  }
  const char* verdict = memory > kMaxScryptMemory || !memoryFits(memory, held) ? " (refused: memory)"
                        : work > kMaxDerivationWork ? " (refused: work)"
                                                    : "";
  std::printf("%.2f s%s\n", static_cast<double>(work) / 1e9, verdict);
  return 0;
}
