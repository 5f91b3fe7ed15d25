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
