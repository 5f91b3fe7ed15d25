// Values of the newer commands' options that are numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

// A decimal number of at most 19 digits, nothing else: "无效的 <flag>: <text>"
// (invalidArgument) otherwise.
Result<uint64_t> decimalOption(std::string_view flag, const std::string& text);
