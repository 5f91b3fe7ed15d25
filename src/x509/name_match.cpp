#include "x509/name_match.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "der/reader.h"
#include "der/strings.h"
#include "text/utf8.h"

namespace {

constexpr uint8_t kVisibleString = 0x1a;
constexpr uint8_t kUniversalString = 0x1c;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text with white space trimmed and collapsed and ASCII letters lowered.
std::string folded(std::string_view text) {
  std::string out;
  bool pendingSpace = false;
  for (char c : text) {
    if (isSpace(c)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// The text of a value of a string type whose characters are known, as UTF-8;
// nullopt for another type or a value its type does not allow.
std::optional<std::string> textOf(const der::Element& value) {
  switch (value.tag) {
    case der::kUtf8String:
    case der::kPrintableString:
    case der::kIA5String:
    case der::kBmpString: {
      auto text = der::decodeString(value.tag, value.content);
      return text ? std::optional(std::move(*text)) : std::nullopt;
    }
    case kVisibleString:
      if (!std::ranges::all_of(value.content, [](uint8_t c) { return c >= 0x20 && c < 0x7f; })) return std::nullopt;
      return std::string(asText(value.content));
    case der::kT61String: {  // its octets as Latin-1, as certificate libraries read it
      std::string text;
      for (uint8_t c : value.content) appendUtf8(text, c);
      return text;
    }
    case kUniversalString: {  // UCS-4, big-endian
      if (value.content.size() % 4 != 0) return std::nullopt;
      std::string text;
      for (size_t i = 0; i < value.content.size(); i += 4) {
        const char32_t rune = static_cast<char32_t>(value.content[i]) << 24 | static_cast<char32_t>(value.content[i + 1]) << 16 |
                              static_cast<char32_t>(value.content[i + 2]) << 8 | value.content[i + 3];
        if (rune > 0x10ffff || (rune >= 0xd800 && rune <= 0xdfff)) return std::nullopt;
        appendUtf8(text, rune);
      }
      return text;
    }
    default:
      return std::nullopt;
  }
}

// An attribute in the form that is compared: the type's OID contents, and
// 'T' and the folded text, or 'E' and the value's encoding.
struct Attribute {
  std::string type;
  std::string value;
  friend auto operator<=>(const Attribute&, const Attribute&) = default;
};

using Rdn = std::vector<Attribute>;  // sorted

std::optional<std::vector<Rdn>> comparableName(Bytes encoding) {
  der::Status status;
  der::Reader input(encoding, status);
  der::Reader rdns = input.enter(der::kSequence);
  input.expectEnd();
  std::vector<Rdn> name;
  while (!rdns.atEnd()) {
    der::Reader set = rdns.enter(der::kSet);
    Rdn rdn;
    while (!set.atEnd()) {
      der::Reader attribute = set.enter(der::kSequence);
      const der::Element type = attribute.element(der::kOid);
      const der::Element value = attribute.element();
      attribute.expectEnd();
      if (!attribute.ok()) break;
      auto text = textOf(value);
      rdn.push_back({std::string(asText(type.content)),
                     text ? "T" + folded(*text) : "E" + std::string(asText(value.encoding))});
    }
    std::ranges::sort(rdn);
    name.push_back(std::move(rdn));
  }
  if (status.failed()) return std::nullopt;
  return name;
}

}  // namespace

bool namesMatch(Bytes nameA, Bytes nameB) {
  if (std::ranges::equal(nameA, nameB)) return true;
  const auto a = comparableName(nameA);
  const auto b = comparableName(nameB);
  return a && b && *a == *b;
}

namespace {

void appendCounted(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

}  // namespace

std::string nameMatchKey(Bytes name) {
  const auto comparable = comparableName(name);
  if (!comparable) return "E" + std::string(asText(name));
  std::string key = "N";
  for (const Rdn& rdn : *comparable) {
    key += std::to_string(rdn.size());
    key += '{';
    for (const Attribute& a : rdn) {
      appendCounted(key, a.type);
      appendCounted(key, a.value);
    }
    key += '}';
  }
  return key;
}
