// sm2-pubkey and sm2-privkey: the keys of a .sm2 container.
#include "commands/commands.h"
#include "commands/open_container.h"

Findings cmdSM2PubKey(const Options& options) { return containerFindings(options, false); }

Findings cmdSM2PrivKey(const Options& options) { return containerFindings(options, true); }
