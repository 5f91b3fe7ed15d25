#include "der/pem.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

std::optional<std::string> firstBlock(std::string_view text) {
  auto r = firstPemBlock(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (!r) return std::nullopt;
  return std::string(r->begin(), r->end());
}

// "ABC" is QUJD, "DEF" is REVG, "AB" is QUI=.
TEST(FirstPemBlock, SearchRules) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> body;
  } cases[] = {
      {"plain block", "-----BEGIN X-----\nQUJD\n-----END X-----\n", "ABC"},
      {"CRLF line ends", "-----BEGIN X-----\r\nQU\r\nJD\r\n-----END X-----\r\n", "ABC"},
      {"text before and after", "junk\n\n-----BEGIN X-----\nQUJD\n-----END X-----\ntrailer", "ABC"},
      {"no line feed after END", "-----BEGIN X-----\nQUJD\n-----END X-----", "ABC"},
      {"blanks and tabs in body", "-----BEGIN X-----\n Q U\t\n\nJ D \n-----END X-----\n", "ABC"},
      {"blanks and tabs after END", "-----BEGIN X-----\nQUJD\n-----END X----- \t \n", "ABC"},
      {"padding", "-----BEGIN X-----\nQUI=\n-----END X-----\n", "AB"},
      {"nonzero leftover bits", "-----BEGIN X-----\nQUJ=\n-----END X-----\n", "AB"},
      {"empty body", "-----BEGIN X-----\n-----END X-----\n", ""},
      {"empty label", "-----BEGIN -----\nQUJD\n-----END -----\n", "ABC"},
      {"label with colon and dashes", "-----BEGIN a:b-----c-----\nQUJD\n-----END a:b-----c-----\n", "ABC"},
      {"headers skipped",
       "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00FF\n\nQUJD\n"
       "-----END RSA PRIVATE KEY-----\n",
       "ABC"},
      {"header without blank line", "-----BEGIN X-----\nA:b\nQUJD\n-----END X-----\n", "ABC"},
      {"first of two blocks", "-----BEGIN A-----\nQUJD\n-----END A-----\n-----BEGIN B-----\nREVG\n-----END B-----\n", "ABC"},

      {"nothing", "", std::nullopt},
      {"no END", "-----BEGIN X-----\nQUJD\n", std::nullopt},
      {"BEGIN not at line start", " -----BEGIN X-----\nQUJD\n-----END X-----\n", std::nullopt},
      {"END not at line start", "-----BEGIN X-----\nQUJD\n -----END X-----\n", std::nullopt},
      {"blank after BEGIN", "-----BEGIN X----- \nQUJD\n-----END X-----\n", std::nullopt},
      {"text after END", "-----BEGIN X-----\nQUJD\n-----END X-----x\n", std::nullopt},
      {"content ends among headers", "-----BEGIN X-----\nA: b\nC: d", std::nullopt},
      {"content ends after BEGIN", "-----BEGIN X-----", std::nullopt},
      {"header after body", "-----BEGIN X-----\nQUJD\nA: b\n-----END X-----\n", std::nullopt},
      {"blank in header name", "-----BEGIN X-----\nA b: c\nQUJD\n-----END X-----\n", std::nullopt},
      {"unpadded body", "-----BEGIN X-----\nQUI\n-----END X-----\n", std::nullopt},

      {"other END label passes over the block",
       "-----BEGIN A-----\nQUJD\n-----END B-----\n-----BEGIN C-----\nREVG\n-----END C-----\n", "DEF"},
      {"bad base64 passes over the block",
       "-----BEGIN A-----\nQU=D\n-----END A-----\n-----BEGIN C-----\nREVG\n-----END C-----\n", "DEF"},
      {"BEGIN inside a body starts the next block",
       "-----BEGIN A-----\nQUJD\n-----BEGIN B-----\nREVG\n-----END B-----\n-----END A-----\n", "DEF"},
      {"BEGIN directly after BEGIN", "-----BEGIN A-----\n-----BEGIN B-----\nREVG\n-----END B-----\n", "DEF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstBlock(c.text), c.body) << c.name;
  }
}

TEST(FirstPemBlock, BinaryBodyAndEncodeRoundTrip) {
  std::vector<uint8_t> der(1000);
  for (size_t i = 0; i < der.size(); ++i) der[i] = static_cast<uint8_t>(i * 7);
  std::string pem = "preamble\n" + pemEncode("CERTIFICATE", der);
  EXPECT_EQ(pem.substr(9, 28), "-----BEGIN CERTIFICATE-----\n");
  auto got = firstPemBlock(std::span(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()));
  ASSERT_TRUE(got);
  EXPECT_EQ(std::vector<uint8_t>(got->begin(), got->end()), der);
}

// Hostile inputs: each must be searched in one pass over the content.
TEST(FirstPemBlock, HostileInputsAreSearchedInOnePass) {
  const size_t mib = size_t{1} << 20;
  auto repeat = [&](std::string_view unit, size_t total) {
    std::string s;
    s.reserve(total + unit.size());
    while (s.size() < total) s += unit;
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"BEGIN lines only", repeat("-----BEGIN X-----\n", mib)},
      {"BEGIN lines and base64 lines", repeat("-----BEGIN X-----\nQUJD\n", mib)},
      {"BEGIN lines with colons", repeat("-----BEGIN a:b-----\n", mib) + "@\n"},
      {"BEGIN and header lines", repeat("-----BEGIN X-----\nA: b\n", mib) + "@\n"},
      {"END lines of another label", repeat("-----BEGIN X-----\n-----END Y-----\n", mib)},
      {"dashes without line feeds", std::string(mib, '-')},
      {"line feeds", std::string(mib, '\n')},
      {"one long base64 line", "-----BEGIN X-----\n" + std::string(mib, 'A')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstBlock(c.text), std::nullopt) << c.name;
  }
}

TEST(FirstPemBlock, LargeBody) {
  const size_t lines = 50 * (size_t{1} << 20) / 65;
  std::string text = "-----BEGIN BIG-----\n";
  text.reserve(lines * 65 + 64);
  for (size_t i = 0; i < lines; ++i) text += "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n";
  text += "-----END BIG-----\n";
  auto got = firstPemBlock(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), lines * 48);
  EXPECT_EQ(std::count(got->begin(), got->end(), uint8_t{0}), static_cast<std::ptrdiff_t>(got->size()));
}

}  // namespace

namespace {

PemBlocks blocksOf(std::string_view text, size_t limit) {
  return pemBlocks(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), limit);
}

// Every block the first-block search would find, in order, with its label;
// broken blocks are passed over as they are by the first-block search.
TEST(PemBlocks, AllBlocksInOrderUpToTheLimit) {
  const std::string text =
      "-----BEGIN EC PARAMETERS-----\nQUJD\n-----END EC PARAMETERS-----\n"
      "-----BEGIN BROKEN-----\nnot base64!\n-----END BROKEN-----\n"
      "between\n-----BEGIN EC PRIVATE KEY-----\nREVG\n-----END EC PRIVATE KEY-----\n"
      "-----BEGIN X-----\nQUI=\n-----END X-----\n";
  PemBlocks all = blocksOf(text, 10);
  ASSERT_EQ(all.blocks.size(), 3u);
  EXPECT_FALSE(all.more);
  EXPECT_EQ(all.blocks[0].label, "EC PARAMETERS");
  EXPECT_EQ(std::string(all.blocks[1].body.begin(), all.blocks[1].body.end()), "DEF");
  EXPECT_EQ(all.blocks[1].label, "EC PRIVATE KEY");
  EXPECT_EQ(all.blocks[2].label, "X");
  PemBlocks two = blocksOf(text, 2);
  EXPECT_EQ(two.blocks.size(), 2u);
  EXPECT_TRUE(two.more);
  // The content ends among a block's header lines: no block from there on.
  EXPECT_EQ(blocksOf("-----BEGIN A-----\nQUJD\n-----END A-----\n-----BEGIN B-----\nProc-Type: 4\n", 10).blocks.size(), 1u);
}

TEST(DecodeFile, PemThenBase64ThenBytes) {
  auto decode = [](std::string_view text, bool base64) {
    return decodeFile(SecureBytes(text.begin(), text.end()), base64);
  };
  DecodedFile pem = decode("x\n-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n", true);
  EXPECT_EQ(pem.form, FileForm::pem);
  EXPECT_EQ(pem.label, "CERTIFICATE");
  EXPECT_EQ(std::string(pem.der.begin(), pem.der.end()), "ABC");
  DecodedFile text = decode("\xe3\x80\x80QU\r\nJD \n", true);  // ideographic space, CRLF, trailing blank
  EXPECT_EQ(text.form, FileForm::base64);
  EXPECT_EQ(std::string(text.der.begin(), text.der.end()), "ABC");
  EXPECT_EQ(decode("QUJD", false).form, FileForm::der);
  EXPECT_EQ(decode("not base64", true).form, FileForm::der);
}

}  // namespace
