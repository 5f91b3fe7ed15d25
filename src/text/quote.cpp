/*
 * Escapes text for display, decoding it one UTF-8 character at a time. quote() escapes whatever is
 * not printable and adds the quotation marks, while the two escapeControls functions share
 * escapeWhere and differ in the test they hand it. An octet that is not valid UTF-8 is escaped
 * alone, and decoding resumes at the next octet.
 */
#include "text/quote.h"

#include <cstdint>

#include "text/utf8.h"

namespace {

void appendHex(std::string& out, uint32_t value, int digits) {
  static const char* hex = "0123456789abcdef";
  // Highest digit first: 0x7f with two digits takes shift 4, then 0, and gives "7f".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xf];
}

// The escape of a character that is not shown as it is.
void appendEscape(std::string& out, char32_t r) {
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
  }
  if (r < 0x20 || r == 0x7f) {
    out += "\\x";
    appendHex(out, r, 2);
  } else if (r < 0x10000) {
    out += "\\u";
    appendHex(out, r, 4);
  } else {
    out += "\\U";
    appendHex(out, r, 8);
  }
}

void appendInvalidOctet(std::string& out, char octet) {
  out += "\\x";
  appendHex(out, static_cast<unsigned char>(octet), 2);
}

bool isControl(char32_t r) { return r < 0x20 || (r >= 0x7f && r <= 0x9f); }

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8(text, i);
    if (!c.valid) {
      appendInvalidOctet(out, text[i++]);
      continue;
    }
    i += c.length;
    char32_t r = c.rune;
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (isPrintableRune(r)) {
      appendUtf8(out, r);
    } else {
      appendEscape(out, r);
    }
  }
  out += '"';
  return out;
}

bool isBidiOrSeparator(char32_t r) {
  return (r >= 0x202a && r <= 0x202e) || (r >= 0x2066 && r <= 0x2069) || r == 0x2028 || r == 0x2029;
}

namespace {

// Copies the characters that `escaped` does not pick unchanged, the backslash included. The result
// is therefore for showing and cannot be reliably turned back: a real line feed and a typed \n
// look alike.
template <class Escaped>
std::string escapeWhere(std::string_view text, Escaped escaped) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    Utf8Char c = decodeUtf8(text, i);
    if (!c.valid) {
      appendInvalidOctet(out, text[i++]);
      continue;
    }
    if (escaped(c.rune)) {
      appendEscape(out, c.rune);
    } else {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

}  // namespace

std::string escapeControls(std::string_view text) { return escapeWhere(text, isControl); }

std::string escapeControlsAndBidi(std::string_view text) {
  return escapeWhere(text, [](char32_t r) { return isControl(r) || isBidiOrSeparator(r); });
}
