// The words of --layout, --from and --to for SM2 ciphertexts.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "keys/sm2_values.h"

// asn1, c1c3c2 or c1c2c3; with `autoAllowed`, auto too (nullopt). Error:
// "未知的 <option>: x (可选 ...)".
Result<std::optional<CipherLayout>> cipherLayoutOf(std::string_view option, const std::string& word, bool autoAllowed);
