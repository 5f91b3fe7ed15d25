/*
 * Matches a layout word, case-sensitively, to a CipherLayout. The result has three outcomes: an
 * error, a chosen layout, or a success holding nullopt, which means auto and arises only when
 * autoAllowed.
 */
#include "commands/sm2_layouts.h"

Result<std::optional<CipherLayout>> cipherLayoutOf(std::string_view option, const std::string& word, bool autoAllowed) {
  if (word == "asn1") return std::optional(CipherLayout::asn1);
  if (word == "c1c3c2") return std::optional(CipherLayout::c1c3c2);
  if (word == "c1c2c3") return std::optional(CipherLayout::c1c2c3);
  if (autoAllowed && word == "auto") return std::optional<CipherLayout>();
  return fail("未知的 " + std::string(option) + ": " + word + (autoAllowed ? " (可选 auto、asn1、c1c3c2、c1c2c3)" : " (可选 asn1、c1c3c2、c1c2c3)"),
              ErrorKind::invalidArgument);
}
