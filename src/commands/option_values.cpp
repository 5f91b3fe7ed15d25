/*
 * Reads an option's text as an unsigned decimal number, refusing signs, spaces and empty text.
 */
#include "commands/option_values.h"

Result<uint64_t> decimalOption(std::string_view flag, const std::string& text) {
  uint64_t n = 0;
  // Nineteen nines still fit in 64 bits, so accepted text cannot overflow; longer text may wrap n,
  // but is already refused.
  bool digits = !text.empty() && text.size() <= 19;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    else n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!digits) return fail("无效的 " + std::string(flag) + ": " + text, ErrorKind::invalidArgument);
  return n;
}
