#include "display/names.h"

std::string displayString(const DistinguishedName&) { return std::string(); }
