#include "os/console_owner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct OwnerCase {
  const char* name;
  ConsoleView view;
  bool ownsAlone;
};

// Prints a case by its name in gtest's messages.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class OwnsConsoleAlone : public testing::TestWithParam<OwnerCase> {};

TEST_P(OwnsConsoleAlone, Decides) { EXPECT_EQ(ownsConsoleAlone(GetParam().view), GetParam().ownsAlone); }

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnsConsoleAlone,
    testing::Values(
        // Double-clicked in Explorer: Windows made a console for this process only.
        OwnerCase{"double_clicked", {true, 1}, true},
        // Started from cmd or PowerShell: the shell shares the console.
        OwnerCase{"run_from_a_shell", {true, 2}, false},
        // A batch file run by a shell that was itself started from another.
        OwnerCase{"run_from_nested_shells", {true, 3}, false},
        // Output to a pipe or a file, on a console of its own or not.
        OwnerCase{"redirected_on_own_console", {false, 1}, false},
        OwnerCase{"redirected_from_a_shell", {false, 2}, false},
        // No console at all (a service, a detached process).
        OwnerCase{"no_console", {false, 0}, false},
        // The process list could not be read: nothing is assumed.
        OwnerCase{"process_list_unknown", {true, 0}, false}),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

// The notice is one line of its own, the last thing shown.
TEST(OwnConsoleNotice, IsOneLine) {
  ASSERT_FALSE(kOwnConsoleNotice.empty());
  EXPECT_EQ(kOwnConsoleNotice.find('\n'), kOwnConsoleNotice.size() - 1);
}

}  // namespace

namespace {

// A file dragged onto the program: exactly one argument that names an
// existing file, no command word, on a console of the program's own.
TEST(IsDroppedFile, Decides) {
  const ConsoleView own{true, 1};
  const ConsoleView shared{true, 2};
  const ConsoleView redirected{false, 1};
  struct Case {
    const char* name;
    size_t arguments;
    bool knownWord;
    ConsoleView view;
    bool exists;
    bool dropped;
  } cases[] = {
      {"dropped in Explorer", 1, false, own, true, true},
      {"typed in a shell", 1, false, shared, true, false},
      {"output redirected", 1, false, redirected, true, false},
      {"no such file", 1, false, own, false, false},
      {"a command word that is also a file", 1, true, own, true, false},
      {"two files dropped", 2, false, own, true, false},
      {"no argument (double-clicked)", 0, false, own, false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDroppedFile(c.arguments, c.knownWord, c.view, c.exists), c.dropped) << c.name;
}

}  // namespace
