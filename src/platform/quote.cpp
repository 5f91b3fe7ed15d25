#include "platform/quote.h"

std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }
