// UTF-8 to UTF-16 and back, for the Windows interfaces that take wide
// characters (console, command line, file names). Portable, so it is built and
// tested on every system.
#pragma once

#include <string>
#include <string_view>

// Each maximal ill-formed subpart of `utf8` (the longest start of a valid
// sequence, or else one octet) becomes one U+FFFD, as the Unicode Standard
// recommends (section 3.9, "U+FFFD Substitution of Maximal Subparts").
std::u16string utf8ToUtf16(std::string_view utf8);

// Each unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);
