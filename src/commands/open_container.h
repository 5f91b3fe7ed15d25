// What the three container commands do first.
#pragma once

#include "commands/commands.h"

// The findings of the container named by -f, opened with -p: its certificate,
// its public key and, with `privateKey`, its private key; or the error of a
// missing path or of the container.
Findings containerFindings(const Options& options, bool privateKey);
