// --raw of the SM2 commands: the result's bytes alone, data for a file or a
// pipe, never written to a terminal.
#include "commands/commands.h"

std::optional<Error> sm2RawOutput(const Options& options) {
  if (!options.raw) return std::nullopt;
  return Error{"--raw 输出二进制数据，不能写到终端: 请重定向到文件，例如 > 输出文件 (或去掉 --raw 看十六进制和 base64)",
               ErrorKind::invalidArgument};
}

bool sm2RawOutputIsData(const Options& options) { return options.raw; }
