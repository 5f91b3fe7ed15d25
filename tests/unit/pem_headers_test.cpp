// The header lines of PEM blocks (RFC 1421 encapsulated headers), kept with
// each block for the readers of legacy-encrypted keys.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "der/pem.h"

namespace {

TEST(PemBlocks, KeepTheHeaderLinesOfEachBlock) {
  const std::string_view text =
      "-----BEGIN A-----\n"
      "Proc-Type: 4,ENCRYPTED\r\n"
      "DEK-Info:\tAES-128-CBC,00FF \n"
      "X-Empty:\n"
      "\n"
      "QUJD\n"
      "-----END A-----\n"
      "-----BEGIN B-----\n"
      "REVG\n"
      "-----END B-----\n";
  const PemBlocks found = pemBlocks(asBytes(text), 4);
  ASSERT_EQ(found.blocks.size(), 2u);
  const auto& headers = found.blocks[0].headers;
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0].name, "Proc-Type");
  EXPECT_EQ(headers[0].value, "4,ENCRYPTED");
  EXPECT_EQ(headers[1].name, "DEK-Info");
  EXPECT_EQ(headers[1].value, "AES-128-CBC,00FF");
  EXPECT_EQ(headers[2].name, "X-Empty");
  EXPECT_EQ(headers[2].value, "");
  EXPECT_EQ(std::string(found.blocks[0].body.begin(), found.blocks[0].body.end()), "ABC");
  EXPECT_TRUE(found.blocks[1].headers.empty());

  // A block that fails keeps none of its headers for the next one.
  const std::string_view broken = "-----BEGIN A-----\nName: v\nQU=D\n-----END A-----\n-----BEGIN B-----\nREVG\n-----END B-----\n";
  const PemBlocks after = pemBlocks(asBytes(broken), 4);
  ASSERT_EQ(after.blocks.size(), 1u);
  EXPECT_EQ(after.blocks[0].label, "B");
  EXPECT_TRUE(after.blocks[0].headers.empty());
}

}  // namespace
