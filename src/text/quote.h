// %q quoting: text between double quotes, escaped so it stays on one line.
#pragma once

#include <string>
#include <string_view>

// A backslash before " and \; non-printable characters and invalid UTF-8 as
// escapes (\n, \x7f, \u200b, ...).
std::string quote(std::string_view text);

// `text` as it is, but with the characters that could move the cursor or
// start a terminal sequence written as quote() writes them: C0 and C1 control
// characters, DEL, and octets that are not UTF-8. For echoing file names, so
// that one chosen by someone else cannot break a line or reach the terminal;
// every other character, Chinese included, is left alone.
std::string escapeControls(std::string_view text);

// Whether a character can change the order or the lines in which a terminal
// shows the text after it: the bidirectional embeddings, overrides and
// isolates (U+202A to U+202E, U+2066 to U+2069) and the line and paragraph
// separators (U+2028, U+2029).
bool isBidiOrSeparator(char32_t rune);

// escapeControls, and the characters of isBidiOrSeparator escaped too
// ("\u202e"): for the newer commands' text, where a name or a path chosen by
// someone else must not read backwards or start a line of its own. The six
// commands of 1.0 keep escapeControls.
std::string escapeControlsAndBidi(std::string_view text);
