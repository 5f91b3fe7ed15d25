// sm2-info: the full report of a .sm2 container.
#include "commands/commands.h"
#include "commands/open_container.h"

Findings cmdSM2Info(const Options& options) { return containerFindings(options, true); }
