// %q quoting: text between double quotes, escaped so it stays on one line.
#pragma once

#include <string>
#include <string_view>

// A backslash before " and \; non-printable characters and invalid UTF-8 as
// escapes (\n, \x7f, \u200b, ...).
std::string quote(std::string_view text);
