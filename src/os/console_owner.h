// A console program started from Explorer (double-clicked) gets a console
// window of its own, which Windows closes the moment the program ends: the
// user sees a flash and nothing to read. When the console is tavrik's alone,
// it says that it is a command-line tool and waits for a key before ending.
// A run from a shell shares the shell's console, and output to a pipe or a
// file is no console at all: those runs are left exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a program can know of its console at the end of a run.
struct ConsoleView {
  bool stdoutIsConsole = false;   // standard output is a console (not a pipe, a file or nothing)
  uint32_t attachedProcesses = 0; // processes attached to that console, this one included; 0 when unknown
};

// Whether the console belongs to this program alone: its output went to the
// console and no other process, such as the shell that started it, shares it.
bool ownsConsoleAlone(const ConsoleView& view);

// A file dragged onto the program in Explorer starts it with the file's path
// as its only argument, on a console of its own. Whether a run is that: one
// argument, which is no word the command line knows, the console owned
// alone, and the argument names a file that exists.
bool isDroppedFile(size_t argumentCount, bool knownWord, const ConsoleView& view, bool fileExists);

// On Windows, isDroppedFile for this process and `args` (program name
// first); elsewhere false.
bool droppedOnProgram(const std::vector<std::string>& args, bool knownWord);

// The line shown before waiting, in the language of the rest of the program.
inline constexpr std::string_view kOwnConsoleNotice =
    "tavrik 是命令行工具，请在 cmd 或 PowerShell 中运行 (tavrik commands 列出全部命令)。按任意键关闭窗口。\n";

// On Windows, when ownsConsoleAlone holds for this process: writes
// kOwnConsoleNotice to the console and waits for a key. Elsewhere, and in
// every other case, it does nothing.
void holdOwnConsole();
