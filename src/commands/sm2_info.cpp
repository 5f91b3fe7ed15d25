// sm2-info: the full report of a .sm2 container.
#include "commands/commands.h"
#include "commands/open_container.h"
#include "display/sm2_report.h"
#include "os/clock.h"

int cmdSM2Info(const Options& options, std::string& out) {
  auto container = openContainer(options, out);
  if (!container) return 1;
  printSM2Report(out, container->key, container->certificate, outputFormOf(options.outputFormat),
                 secondsSinceEpoch());
  return 0;
}
