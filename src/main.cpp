// tavrik: runs the command line and writes its output.
#include <new>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "base/secure_bytes.h"
#include "os/console.h"
#include "os/console_owner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = utf8Arguments(argc, argv);
  // A file dragged onto tavrik.exe in Explorer: what is it?
  if (droppedOnProgram(args, args.size() == 2 && isCommandWord(args[1]))) args = {args[0], "show", "-f", args[1]};
  RunOutput output;
  int status = 1;
  try {
    status = run(args, output);
  } catch (const std::bad_alloc&) {
    // The command's own failures are in its findings; only rendering them on
    // a machine out of memory gets here.
    output.out += "错误: 内存不足\n";
    status = 1;
  }
  for (std::string& a : args) wipeString(a);
  if (!output.err.empty()) writeStderr(output.err);
  // A run whose output did not reach its reader has failed, whatever it
  // found. Standard output cannot say so; this one line goes to standard
  // error, as users of command-line tools expect.
  auto written = writeStdout(output.out);
  wipeString(output.out);  // an exported key
  if (!written) {
    writeStderr("错误: 写入标准输出失败: " + written.error().message + "\n");
    return 1;
  }
  holdOwnConsole();  // a window of its own (double-clicked) stays open until a key is pressed
  return status;
}
