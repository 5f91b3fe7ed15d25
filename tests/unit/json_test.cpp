// JSON text: string escaping, the writer's layout, and the checker the tests
// and fuzz targets use as their oracle.
#include <gtest/gtest.h>

#include <string>

#include "json_syntax.h"
#include "text/json.h"

namespace {

std::string jsonString(std::string_view text) {
  std::string out;
  appendJsonString(out, text);
  return out;
}

TEST(JsonString, EscapesWhatCouldBreakAReader) {
  struct Case {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"plain 中文", R"("plain 中文")"},
      {"quote \" backslash \\", R"("quote \" backslash \\")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string_view("nul \0 here", 10), R"("nul \u0000 here")"},
      {"esc \x1b[31m del \x7f", R"("esc \u001b[31m del \u007f")"},
      {"C1 \xc2\x85 and U+2028 \xe2\x80\xa8", R"("C1 \u0085 and U+2028 \u2028")"},
      {"RLO \xe2\x80\xae LRI \xe2\x81\xa6 PDI \xe2\x81\xa9", R"("RLO \u202e LRI \u2066 PDI \u2069")"},
      // Octets that are not UTF-8 are shown as the text output shows them.
      {"bad \xff\xc3", R"("bad \\xff\\xc3")"},
      {"/ stays", R"("/ stays")"},
  };
  for (const auto& c : cases) {
    const std::string out = jsonString(c.text);
    EXPECT_EQ(out, c.json) << c.json;
    EXPECT_TRUE(json_syntax::isJsonText(out)) << out;
  }
}

TEST(JsonWriter, NestsAndIndents) {
  JsonWriter json;
  json.beginObject();
  json.member("command", "sm2-info");
  json.member("expired", false);
  json.name("names");
  json.beginArray();
  json.string("a");
  json.string("b");
  json.endArray();
  json.name("empty");
  json.beginArray();
  json.endArray();
  json.name("key");
  json.beginObject();
  json.member("bits", 256);
  json.name("pem");
  json.null();
  json.endObject();
  json.endObject();
  const std::string text = json.finish();
  EXPECT_EQ(text,
            "{\n"
            "  \"command\": \"sm2-info\",\n"
            "  \"expired\": false,\n"
            "  \"names\": [\n"
            "    \"a\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"key\": {\n"
            "    \"bits\": 256,\n"
            "    \"pem\": null\n"
            "  }\n"
            "}\n");
  EXPECT_TRUE(json_syntax::isJsonText(text));
}

// A document of JSON Lines: the same value on one line, no blank between
// tokens, the line feed only at the end.
TEST(JsonWriter, OneLineLayout) {
  JsonWriter json(JsonWriter::Layout::oneLine);
  json.beginObject();
  json.member("command", "scan");
  json.name("entry");
  json.beginObject();
  json.member("path", "a b\n");
  json.name("first");
  json.beginArray();
  json.integer(1);
  json.null();
  json.endArray();
  json.name("empty");
  json.beginObject();
  json.endObject();
  json.endObject();
  json.endObject();
  const std::string text = json.finish();
  EXPECT_EQ(text, "{\"command\":\"scan\",\"entry\":{\"path\":\"a b\\n\",\"first\":[1,null],\"empty\":{}}}\n");
  EXPECT_TRUE(json_syntax::isJsonText(text));
}

// The checker must refuse what a strict parser refuses, or the fuzz
// invariant "always parses as JSON" would prove nothing.
TEST(JsonChecker, AcceptsOnlyJson) {
  const char* good[] = {"{}", "[]", " {\"a\": [1, -2.5e3, true, null, \"\\u00e9\"]} \n", "\"中\"", "0"};
  for (const char* g : good) EXPECT_TRUE(json_syntax::isJsonText(g)) << g;
  const std::string bad[] = {"", "{", "{\"a\" 1}", "[1,]", "{\"a\":1,}", "01", "\"raw \n newline\"", "\"\\x41\"",
                             "\"\xff\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "{} {}", "'a'", "[1 2]", "nul"};
  for (const auto& b : bad) EXPECT_FALSE(json_syntax::isJsonText(b)) << b;
}

}  // namespace
