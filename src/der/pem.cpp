#include "der/pem.h"

#include <array>
#include <string_view>

#include "text/base64.h"
#include "text/utf8.h"

std::string pemEncode(std::string_view label, Bytes der) {
  std::string body = base64Encode(der);
  std::string out;
  out.reserve(body.size() + body.size() / 64 + 2 * label.size() + 40);
  out += "-----BEGIN ";
  out += label;
  out += "-----\n";
  for (size_t i = 0; i < body.size(); i += 64) {
    out.append(body, i, 64);
    out += '\n';
  }
  out += "-----END ";
  out += label;
  out += "-----\n";
  return out;
}

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// One line of the content: its text without the LF or CRLF that ends it, and
// where the next line starts.
struct Line {
  std::string_view text;
  size_t next = 0;
};

Line lineAt(std::string_view content, size_t pos) {
  size_t lf = content.find('\n', pos);
  if (lf == std::string_view::npos) return {content.substr(pos), content.size()};
  std::string_view text = content.substr(pos, lf - pos);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return {text, lf + 1};
}

// "-----BEGIN label-----": the label, or nullopt for any other line.
std::optional<std::string_view> beginLabel(std::string_view line) {
  if (line.size() < kBegin.size() + kDashes.size()) return std::nullopt;
  if (!line.starts_with(kBegin) || !line.ends_with(kDashes)) return std::nullopt;
  return line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size());
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// "-----END label-----" with only blanks or tabs after it.
bool isEndLine(std::string_view line, std::string_view label) {
  if (!line.starts_with(kEnd)) return false;
  line.remove_prefix(kEnd.size());
  if (!line.starts_with(label)) return false;
  line.remove_prefix(label.size());
  if (!line.starts_with(kDashes)) return false;
  line.remove_prefix(kDashes.size());
  for (char c : line) {
    if (!isBlankOrTab(c)) return false;
  }
  return true;
}

// "name: value", the name being one or more visible ASCII characters (no
// blank, no colon), as in RFC 1421 encapsulated headers. A BEGIN or END line
// is never a header line: its first colon, if any, comes after a blank.
bool isHeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 33 || c > 126) return false;
  }
  return true;
}

// The name and trimmed value of a line isHeaderLine accepts.
PemHeader headerOf(std::string_view line) {
  const size_t colon = line.find(':');
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return PemHeader{std::string(line.substr(0, colon)), std::string(value)};
}

enum class BodyChar : uint8_t { Invalid, Skipped, Kept };

constexpr std::array<BodyChar, 256> makeBodyClasses() {
  std::array<BodyChar, 256> t{};
  for (auto& v : t) v = BodyChar::Invalid;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = BodyChar::Kept;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = BodyChar::Kept;
  for (int c = '0'; c <= '9'; ++c) t[c] = BodyChar::Kept;
  t['+'] = t['/'] = t['='] = BodyChar::Kept;
  t[' '] = t['\t'] = t['\r'] = BodyChar::Skipped;
  return t;
}
constexpr auto kBodyClasses = makeBodyClasses();

// Appends the base64 characters of a body line; false when the line holds a
// character that cannot be part of a base64 body.
bool appendBodyLine(std::string_view line, std::string& body) {
  for (char c : line) {
    switch (kBodyClasses[static_cast<unsigned char>(c)]) {
      case BodyChar::Invalid: return false;
      case BodyChar::Skipped: break;
      case BodyChar::Kept: body += c; break;
    }
  }
  return true;
}

// One step of the search from `pos` (the start of a line).
struct Found {
  std::optional<PemBlock> block;  // none: no block from `pos` on
  size_t next = 0;                // where the search goes on
};

// The search runs in one pass. When a block fails, the lines it has consumed
// were header lines or base64 lines, none of which can be a BEGIN line, so the
// search goes on from the line where the block stopped instead of rescanning
// from the line after its BEGIN line; the outcome is the same.
Found nextBlock(std::string_view content, size_t pos) {
  const size_t n = content.size();
  std::string body;
  // The base64 text of a key is a secret too.
  const WipedAtScopeEnd wiped{body};
  while (pos < n) {
    Line begin = lineAt(content, pos);
    auto label = beginLabel(begin.text);
    if (!label) {
      pos = begin.next;
      continue;
    }
    size_t p = begin.next;
    std::vector<PemHeader> headers;
    while (true) {
      if (p >= n) return {std::nullopt, n};  // the content ends among the header lines
      Line header = lineAt(content, p);
      if (!isHeaderLine(header.text)) break;
      headers.push_back(headerOf(header.text));
      p = header.next;
    }
    body.clear();
    bool ended = false;
    while (p < n) {
      Line line = lineAt(content, p);
      if (isEndLine(line.text, *label)) {
        ended = true;
        p = line.next;
        break;
      }
      if (!appendBodyLine(line.text, body)) break;  // this line may begin the next block
      p = line.next;
    }
    if (ended) {
      if (auto decoded = base64Decode(body)) {
        return {PemBlock{std::string(*label), std::move(*decoded), std::move(headers)}, p};
      }
    }
    pos = p;
  }
  return {std::nullopt, n};
}

std::string_view textOf(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// The first character's length if it is white space, else 0.
size_t leadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  Utf8Char c = decodeUtf8(s, 0);
  return c.valid && isUnicodeSpace(c.rune) ? c.length : 0;
}

// The last character's length if it is white space, else 0.
size_t trailingSpace(std::string_view s) {
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    Utf8Char c = decodeUtf8(s, s.size() - n);
    if (c.valid && c.length == n) return isUnicodeSpace(c.rune) ? n : 0;
  }
  return 0;
}

// Base64 text: line breaks removed, white space trimmed, then decoded.
std::optional<SecureBytes> base64Text(Bytes file) {
  std::string text;
  const WipedAtScopeEnd wiped{text};
  text.reserve(file.size());
  for (uint8_t c : file) {
    if (c != '\n' && c != '\r') text += static_cast<char>(c);
  }
  std::string_view v = text;
  while (size_t n = leadingSpace(v)) v.remove_prefix(n);
  while (size_t n = trailingSpace(v)) v.remove_suffix(n);
  return base64Decode(v);
}

}  // namespace

std::optional<SecureBytes> base64TextOf(Bytes file) { return base64Text(file); }

std::optional<SecureBytes> firstPemBlock(Bytes bytes) {
  Found found = nextBlock(textOf(bytes), 0);
  if (!found.block) return std::nullopt;
  return std::move(found.block->body);
}

PemBlocks pemBlocks(Bytes bytes, size_t limit) {
  const std::string_view content = textOf(bytes);
  PemBlocks out;
  size_t pos = 0;
  while (pos < content.size()) {
    Found found = nextBlock(content, pos);
    if (!found.block) break;
    if (out.blocks.size() == limit) {
      out.more = true;
      break;
    }
    out.blocks.push_back(std::move(*found.block));
    pos = found.next;
  }
  return out;
}

DecodedFile decodeFile(SecureBytes file, bool base64) {
  Found found = nextBlock(textOf(file), 0);
  if (found.block) return {std::move(found.block->body), FileForm::pem, std::move(found.block->label)};
  if (base64) {
    if (auto text = base64Text(file)) return {std::move(*text), FileForm::base64, {}};
  }
  return {std::move(file), FileForm::der, {}};
}
