// The unit tests' fixture files (tests/fixtures), by their path below it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/secure_bytes.h"
#include "der/pem.h"

// The bytes of a fixture; a file that cannot be opened fails the test.
inline std::vector<uint8_t> fixtureBytes(const std::string& path) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
}

// A fixture as DER: its PEM body, or its bytes as they are.
inline std::vector<uint8_t> fixtureDer(const std::string& path) {
  const std::vector<uint8_t> file = fixtureBytes(path);
  const SecureBytes der = decodeFile(SecureBytes(file.begin(), file.end()), false).der;
  return std::vector<uint8_t>(der.begin(), der.end());
}
