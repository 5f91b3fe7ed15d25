/*
 * Runs parseMailbox over accepted and refused addresses, comparing just whether a result comes
 * back, then reads the two parts of one accepted address.
 */
#include "x509/mailbox.h"

#include <gtest/gtest.h>

namespace {

// Quotes admit what is refused bare, such as a space or a second @, but not the control byte 01.
// In the last row the backslash escapes the second quote, so the quoted part never closes.
TEST(Mailbox, Syntax) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"user@example.com", true},
      {"first.last@example.com", true},
      {"a!#$%&'*+-/=?^_`{|}~@example.com", true},
      {"user@a-b.example-1.com", true},
      {"user@[192.0.2.1]", true},
      {"user@[IPv6:2001:db8::1]", true},
      {"user@[x400:c=gb;a=x]", true},
      {R"("john doe"@example.com)", true},
      {R"("a@b"@example.com)", true},
      {R"("a\"b\\c"@example.com)", true},
      {R"(""@example.com)", true},

      {"@example.com", false},
      {"user@", false},
      {"user", false},
      {"a@b@c", false},
      {".user@example.com", false},
      {"user.@example.com", false},
      {"a..b@example.com", false},
      {"a b@example.com", false},
      {"a(b)@example.com", false},
      {"user@.example.com", false},
      {"user@example..com", false},
      {"user@example.com.", false},
      {"user@exa mple.com", false},
      {"user@localhost", false},  // a domain has at least two parts
      {"user@exa_mple.com", false},
      {"user@-a.com", false},
      {"user@a-.com", false},
      {"user@[192.0.2.256]", false},
      {"user@[IPv6:1::2::3]", false},
      {"user@[x]", false},
      {"user@[tag:]", false},
      {"user@[192.0.2.1", false},
      {R"("unterminated@example.com)", false},
      {R"("a"b@example.com)", false},
      {"\"a\x01\"@example.com", false},
      {"\"a\\\"@example.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseMailbox(c.text).has_value(), c.ok) << c.text;
  }
  // The split is at the @ after the closing quote, not at the first one, and localPart keeps its
  // quotes.
  auto m = parseMailbox(R"("x@y"@mail.example)");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->localPart, R"("x@y")");
  EXPECT_EQ(m->domain, "mail.example");
}

}  // namespace
