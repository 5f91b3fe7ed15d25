// Values people paste or send (SM2 signatures, ciphertexts): hex text,
// base64 text or raw bytes, told apart by their content.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

// How a value was written.
enum class ValueEncoding { hex, base64, raw };

struct DecodedValue {
  std::vector<uint8_t> bytes;
  ValueEncoding encoding = ValueEncoding::raw;
};

// Text typed as a value: hex (an optional 0x or 0X in front, blanks, tabs,
// colons and line breaks anywhere), else base64 (the standard alphabet, and
// the URL-safe one's - and _; blanks and line breaks anywhere; the "="
// padding may be left out). Hex wins when both read the text. Errors (kind
// invalidArgument): "值为空", "既不是十六进制也不是 base64 (第 N 个字符 'c')".
Result<DecodedValue> decodeValueText(std::string_view text);

// A value read from a file: text decodeValueText reads, else the file's
// bytes as they are (raw). An empty file is refused ("文件为空").
Result<DecodedValue> decodeValueFile(Bytes content);
