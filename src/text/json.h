// JSON text (RFC 8259) for scripts: a writer that indents as it goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes one JSON value, members and elements each on a line of their own,
// indented by two blanks per level (or all on one line: Layout::oneLine).
// The caller keeps the grammar: a member's name comes before its value
// inside an object, and every begin has its end.
class JsonWriter {
 public:
  // How the text is laid out: indented as above, or the whole value on one
  // line with no blank between its tokens (a document of JSON Lines).
  enum class Layout { indented, oneLine };
  explicit JsonWriter(Layout layout = Layout::indented) : oneLine_(layout == Layout::oneLine) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The name of the next member of the current object.
  void name(std::string_view memberName);

  void string(std::string_view text);
  void integer(int64_t value);
  void boolean(bool value);
  void null();

  // A member in one call: name, then value.
  template <class T>
  void member(std::string_view memberName, const T& value) {
    name(memberName);
    write(value);
  }

  // The text written, ending in a line feed.
  std::string finish();

 private:
  void write(std::string_view text) { string(text); }
  void write(const std::string& text) { string(text); }
  void write(const char* text) { string(text); }
  void write(bool value) { boolean(value); }
  void write(int64_t value) { integer(value); }
  void write(int value) { integer(value); }
  void beforeValue();
  void newLine();

  std::string out_;
  int depth_ = 0;
  bool first_ = true;      // no element yet in the innermost array or object
  bool afterName_ = false; // a member's name was just written
  bool oneLine_ = false;    // Layout::oneLine
};

// Appends `text` as a JSON string, quotes included. Characters that a
// terminal or a JavaScript reader could take for something else are escaped
// (C0 and C1 controls, DEL, U+2028, U+2029, and the bidirectional controls
// of isBidiOrSeparator in text/quote.h), besides the quote and the
// backslash; an octet that is not UTF-8 is written as the text "\xff" (so the
// string stays valid UTF-8 and shows the octet as the text output does).
void appendJsonString(std::string& out, std::string_view text);
