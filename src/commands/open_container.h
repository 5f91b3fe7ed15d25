// What the three container commands do first.
#pragma once

#include <optional>
#include <string>

#include "commands/commands.h"
#include "keys/sm2_container.h"

// The container named by -f, opened with -p. Without a path, or when it does
// not open, the error line is written to `out` and nullopt returned.
std::optional<SM2Container> openContainer(const Options& options, std::string& out);
