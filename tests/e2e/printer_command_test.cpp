// A printer command that never ends ("|sleep 1000", a shell deaf to SIGTERM) freezes
// nothing: switching printout off gives it a few seconds, then ends it with all it
// started and reports the printer time-out, and the program ends all the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

using namespace std::chrono_literals;

// Processes of the process group `group` still running (not zombies).
std::vector<pid_t> runningInGroup(pid_t group) {
  std::vector<pid_t> running;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    auto stat = readFile(entry.path() / "stat");
    if (!stat) continue;
    std::size_t afterName = stat->rfind(')');
    if (afterName == std::string::npos) continue;
    std::istringstream fields(stat->substr(afterName + 2));
    char state = 0;
    pid_t parent = 0, processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z') running.push_back(std::stoi(name));
  }
  return running;
}

class NeverEndingPrinter : public ::testing::TestWithParam<const char*> {
 protected:
  ProgramOnLine program;

  void SetUp() override {
    Settings settings = settingsForDevice(program.line.devicePath());
    setValue(settings, "Print port", GetParam());
    program.start(CORVANE_BINARY, settings);
    ASSERT_TRUE(pane().waitForText("===Proceed...")) << pane().lastDump();
  }
  TmuxPane& pane() { return *program.pane; }

  // Printout on (Ctrl-PgUp stands in for Ctrl-PrtSc): the command's process group.
  pid_t printoutOn() {
    pane().keys({"C-PPage"});
    EXPECT_TRUE(pane().waitForText("===Printout ON ===")) << pane().lastDump();
    std::optional<pid_t> command;
    EXPECT_TRUE(waitFor([&] { return (command = childOf(pane().panePid())).has_value(); }));
    return command.value_or(0);
  }
};

TEST_P(NeverEndingPrinter, PrintoutOffEndsItAndReportsThePrinter) {
  const pid_t command = printoutOn();
  ASSERT_GT(command, 0);
  program.line.send("printed text\r\n");
  pane().keys({"C-PPage"});
  ASSERT_TRUE(pane().waitForText("===Printout OFF===")) << pane().lastDump();
  ASSERT_TRUE(pane().waitForText("TIMEOUT", 15s)) << pane().lastDump();
  EXPECT_TRUE(waitFor([&] { return runningInGroup(command).empty(); }))
      << runningInGroup(command).size() << " processes of the command left";

  // The program goes on: Home still shows the command summary.
  pane().keys({"Home"});
  EXPECT_TRUE(pane().waitForText("COMMAND SUMMARY")) << pane().lastDump();
}

TEST_P(NeverEndingPrinter, TheProgramEndsWithPrintoutOn) {
  const pid_t command = printoutOn();
  ASSERT_GT(command, 0);
  pane().keys({"M-x"});
  ASSERT_TRUE(pane().waitForText("Do you want to do this (y/n)?")) << pane().lastDump();
  pane().type("y");
  EXPECT_TRUE(waitFor([&] { return !processAlive(pane().panePid()); }, 15s)) << pane().screen().dump();
  EXPECT_TRUE(waitFor([&] { return runningInGroup(command).empty(); }))
      << runningInGroup(command).size() << " processes of the command left";
}

INSTANTIATE_TEST_SUITE_P(Commands, NeverEndingPrinter,
                         ::testing::Values("|sleep 1000", "|trap '' TERM; while :; do sleep 1; done"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return param.index == 0 ? std::string("IgnoresItsInput") : std::string("DeafToSigterm");
                         });

}  // namespace
}  // namespace corvane::e2e
