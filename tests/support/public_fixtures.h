// The public-key fixtures (tests/fixtures/public, written by
// scripts/make-public-fixtures) and the tests' known SM2 key they encode.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "crypto/curves.h"
#include "fixture_files.h"
#include "test_util.h"

namespace public_fixtures {

// The tests' known SM2 key: D and its point.
inline const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
inline const ECPublicKey kPoint = multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex(kD)));

inline std::vector<uint8_t> readFixture(const std::string& name) { return fixtureBytes("public/" + name); }

inline std::string pointHex(const ECPublicKey& key) { return tohex(uncompressedPoint(key, coordinateBytes(key.curve))); }

// expected.txt: file, 04 || X || Y as OpenSSL reads it.
inline std::map<std::string, std::string> expectedPoints() {
  const std::vector<uint8_t> file = readFixture("expected.txt");
  std::istringstream in(std::string(asText(file)));
  std::map<std::string, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, point;
    fields >> name >> point;
    out[name] = point;
  }
  return out;
}

}  // namespace public_fixtures
