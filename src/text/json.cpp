/*
 * Writes JSON straight into one string, with no tree in between. Names and values first pass
 * through beforeValue, which decides from depth_, first_ and afterName_ whether a comma and a line
 * break are due. Strings are escaped by appendJsonString, which also works without a writer.
 */
#include "text/json.h"

#include "text/quote.h"
#include "text/utf8.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes four digits, enough because the characters needsEscape picks all lie below U+10000.
void appendUnicodeEscape(std::string& out, char32_t r) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(r >> shift) & 0xf];
}

bool needsEscape(char32_t r) { return r < 0x20 || (r >= 0x7f && r <= 0x9f) || isBidiOrSeparator(r); }

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    if (!c.valid) {
      const auto octet = static_cast<unsigned char>(text[i++]);
      // JSON has no \x escape, so the backslash itself is escaped: octet 0xff comes out as \\xff,
      // which a reader decodes to the text \xff.
      out += "\\\\x";
      out += kHexDigits[octet >> 4];
      out += kHexDigits[octet & 0xf];
      continue;
    }
    const char32_t r = c.rune;
    switch (r) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (needsEscape(r)) {
          appendUnicodeEscape(out, r);
        } else {
          out.append(text.substr(i, c.length));
        }
    }
    i += c.length;
  }
  out += '"';
}

void JsonWriter::newLine() {
  if (oneLine_) return;
  out_ += '\n';
  out_.append(static_cast<size_t>(2 * depth_), ' ');
}

void JsonWriter::beforeValue() {
  // A value right after its name stays on that line; name() has already placed the comma.
  if (afterName_) {
    afterName_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_) out_ += ',';
  first_ = false;
  newLine();
}

void JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  ++depth_;
  first_ = true;
}

void JsonWriter::endObject() {
  // Lowered first, so that the closing bracket lines up with the parent's level. An empty object
  // has first_ still set and comes out as {}.
  --depth_;
  if (!first_) newLine();
  out_ += '}';
  // The closed object was itself an element of its parent, so the next sibling needs a comma.
  first_ = false;
}

void JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  ++depth_;
  first_ = true;
}

void JsonWriter::endArray() {
  --depth_;
  if (!first_) newLine();
  out_ += ']';
  first_ = false;
}

void JsonWriter::name(std::string_view memberName) {
  beforeValue();
  appendJsonString(out_, memberName);
  out_ += oneLine_ ? ":" : ": ";
  afterName_ = true;
}

void JsonWriter::string(std::string_view text) {
  beforeValue();
  appendJsonString(out_, text);
}

void JsonWriter::integer(int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  beforeValue();
  out_ += "null";
}

std::string JsonWriter::finish() {
  out_ += '\n';
  // Moves the buffer out, so this is the writer's last call.
  return std::move(out_);
}
