#include "platform/linux_printers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "eventually.h"
#include "failure_condition.h"
#include "platform/counting_idle.h"
#include "platform/linux_clock.h"
#include "temp_dir.h"

namespace corvane {
namespace {

class LinuxPrintersTest : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxClock clock;
  CountingIdle idle{clock};
  LinuxPrinters printers{idle, clock};
};

const std::string kMoreThanAPipeHolds(1 << 20, 'p');

TEST_F(LinuxPrintersTest, DevicesAppendToTheirFilesInTheCurrentDirectory) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"LPT1:", "lpt1.prn"}, {"lpt1:", "lpt1.prn"}, {"Lpt2:", "lpt2.prn"}, {"LPT3:", "lpt3.prn"}, {"prn:", "prn.prn"}};
  for (const Case& c : cases) {
    auto printer = printers.openPrinter(c.name);
    printer->printLine(c.name);
    printer->close();
  }
  EXPECT_EQ(readFile("lpt1.prn"), "LPT1:\r\nlpt1:\r\n");
  EXPECT_EQ(readFile("lpt2.prn"), "Lpt2:\r\n");
  EXPECT_EQ(readFile("lpt3.prn"), "LPT3:\r\n");
  EXPECT_EQ(readFile("prn.prn"), "prn:\r\n");
}

// A name that is neither a printer nor a file name cannot be set up, and opening it
// is a printer that is not ready.
TEST_F(LinuxPrintersTest, NamesThatAreNoPrinterNorFile) {
  for (const char* name : {"LPT4:", "COM1:", "", "|", "|   "}) {
    EXPECT_EQ(conditionOf([&] { printers.openPrinter(name); }), ErrorCondition::DeviceTimeout) << name;
    EXPECT_EQ(conditionOf([&] { printers.setPrinterWidth(name, 80); }), ErrorCondition::BadFileName) << name;
  }
  for (int width : {0, -1, 256, 1000})
    EXPECT_EQ(conditionOf([&] { printers.setPrinterWidth("LPT1:", width); }), ErrorCondition::IllegalFunctionCall) << width;
}

TEST_F(LinuxPrintersTest, OtherNamesAreFilesAppendedTo) {
  printers.setPrinterWidth("b:Listing.TXT", 3);
  for (const char* text : {"abcd", "ef"}) {
    auto printer = printers.openPrinter("b:Listing.TXT");
    printer->printText(text);
    printer->close();
  }
  EXPECT_EQ(readFile("Listing.TXT"), "abc\r\ndef");
}

TEST_F(LinuxPrintersTest, WidthBreaksLinesAfterThatManyColumns) {
  struct Case {
    int width;
    std::vector<std::string> chunks;
    std::string printed;
  } cases[] = {
      {5, {"abcdefghijkl"}, "abcde\r\nfghij\r\nkl"},
      {5, {"abcde\r\n", "fghij\r\n"}, "abcde\r\nfghij\r\n"},  // a full line and its own break: no empty line
      {5, {"abc", "defg"}, "abcde\r\nfg"},                    // the count goes on across calls
      {5, {"abc\rdefgh\nij"}, "abc\rdefgh\nij"},               // CR and LF each start it again
      {1, {"xy"}, "x\r\ny"},
      {255, {std::string(300, 'w')}, std::string(300, 'w')},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("lpt1.prn");
    printers.setPrinterWidth("lpt1:", c.width);
    auto printer = printers.openPrinter("LPT1:");
    for (const std::string& chunk : c.chunks) printer->printText(chunk);
    printer->close();
    EXPECT_EQ(readFile("lpt1.prn"), c.printed) << c.width << " " << c.chunks[0];
  }
}

TEST_F(LinuxPrintersTest, WidthsBelongToEachDeviceAndStartAt80) {
  printers.setPrinterWidth("LPT2:", 3);
  printers.setPrinterWidth("|cat > piped.txt", 4);
  for (const char* name : {"LPT1:", "LPT2:", "|cat > piped.txt"}) {
    auto printer = printers.openPrinter(name);
    printer->printText(std::string(81, 'a'));
    printer->close();
  }
  EXPECT_EQ(readFile("lpt1.prn"), std::string(80, 'a') + "\r\na");
  EXPECT_EQ(readFile("lpt2.prn").substr(0, 10), "aaa\r\naaa\r\n");
  EXPECT_EQ(readFile("piped.txt").substr(0, 12), "aaaa\r\naaaa\r\n");
}

TEST_F(LinuxPrintersTest, CommandReceivesTheOutputAndCloseWaitsForIt) {
  auto printer = printers.openPrinter("|cat > out.txt");
  printer->printLine("first line");
  printer->printText(kMoreThanAPipeHolds);
  printer->close();
  // Read at once: close returned only after the command had finished writing.
  std::string expected = "first line\r\n";
  for (std::size_t i = 0; i < kMoreThanAPipeHolds.size(); i += 80) {
    if (i > 0) expected += "\r\n";
    expected += kMoreThanAPipeHolds.substr(i, 80);
  }
  EXPECT_EQ(readFile("out.txt"), expected);
}

bool sigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

TEST_F(LinuxPrintersTest, CommandThatEndsIsADeviceIoError) {
  auto failing = printers.openPrinter("|false");
  EXPECT_EQ(conditionOf([&] { failing->close(); }), ErrorCondition::DeviceIoError);

  // Writing on after the command has gone: no SIGPIPE kills the program, the write fails.
  auto gone = printers.openPrinter("|exit 0");
  EXPECT_EQ(conditionOf([&] { gone->printText(kMoreThanAPipeHolds); }), ErrorCondition::DeviceIoError);
  EXPECT_FALSE(sigpipePending());
  gone->close();  // the failure was reported once already

  auto missing = printers.openPrinter("|no-such-command-here");
  EXPECT_EQ(conditionOf([&] { missing->close(); }), ErrorCondition::DeviceIoError);
}

TEST_F(LinuxPrintersTest, CommandThatTakesNothingTimesOutWaitingInTheIdleWait) {
  LinuxPrinters quick(idle, clock, {}, 50);
  auto stuck = quick.openPrinter("|sleep 60");
  EXPECT_EQ(conditionOf([&] { stuck->printText(kMoreThanAPipeHolds); }), ErrorCondition::DeviceTimeout);
  ASSERT_GT(idle.calls(), 0u);
  // Every wait had a deadline, all of them within the time-out of the first.
  Micros first = 0;
  for (const auto& deadline : idle.deadlines()) {
    ASSERT_TRUE(deadline.has_value());
    if (first == 0) first = *deadline;
    EXPECT_LE(*deadline, clock.now());
    EXPECT_LE(*deadline - first, 50'000);
  }
  stuck->close();  // ends the command rather than waiting a minute for it
}

// The command's pid, which it writes into pid.txt before it becomes `sleep 60`.
pid_t waitForPidFile() {
  pid_t pid = 0;
  eventually([&] {
    std::ifstream in("pid.txt");
    return in >> pid && pid > 0;
  });
  return pid > 0 ? pid : 0;
}

// SIGTERM during a wait on the printer command ends the program's wait instead of
// leaving it hanging: while the pipe is full, and while close waits for the command.
TEST_F(LinuxPrintersTest, WaitsOnTheCommandEndWhenTheProgramIsToEnd) {
  {
    auto stuck = printers.openPrinter("|echo $$ > pid.txt; exec sleep 60");
    idle.terminateAtWait(2);
    EXPECT_THROW(stuck->printText(kMoreThanAPipeHolds), TerminationRequested);
    pid_t pid = waitForPidFile();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
  }  // destroying it waits for nothing
  std::filesystem::remove("pid.txt");

  auto slow = printers.openPrinter("|cat > out.txt; echo $$ > pid.txt; exec sleep 60");
  slow->printLine("kept");
  idle.terminateAtWait(2);
  EXPECT_THROW(slow->close(), TerminationRequested);
  pid_t pid = waitForPidFile();
  ASSERT_GT(pid, 0);
  // The command had its whole input before the wait was left.
  EXPECT_EQ(readFile("out.txt"), "kept\r\n");
  ::kill(pid, SIGKILL);
  slow->close();  // closed already: no second wait, nothing more to report
}

// Processes of the process group `group` that are still running (zombies that init has
// not reaped yet are gone for this purpose).
std::vector<pid_t> runningInGroup(pid_t group) {
  std::vector<pid_t> running;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t afterName = stat.rfind(')');
    if (afterName == std::string::npos) continue;
    std::istringstream fields(stat.substr(afterName + 2));
    char state = 0;
    pid_t parent = 0, processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z') running.push_back(std::stoi(name));
  }
  return running;
}

// A command that never ends is given the close time-out, then ended with all it started,
// reaped, and reported as the printer time-out: closing never hangs on it.
TEST_F(LinuxPrintersTest, CommandThatNeverEndsIsEndedAtTheCloseTimeOut) {
  const char* commands[] = {
      "|echo $$ > pid.txt; exec sleep 1000",                                // ignores its input
      "|echo $$ > pid.txt; sleep 1000 | sleep 1000",                        // a pipeline
      "|trap '' TERM; echo $$ > pid.txt; while :; do sleep 1; done",        // a shell deaf to SIGTERM
      "|echo $$ > pid.txt; trap 'exit 0' TERM; cat >/dev/null; sleep 1000", // takes the input, then stays
  };
  LinuxPrinters quick(idle, clock, {}, 10000, 200);
  for (const char* command : commands) {
    std::filesystem::remove("pid.txt");
    auto printer = quick.openPrinter(command);
    printer->printLine("a line");
    const pid_t group = waitForPidFile();
    ASSERT_GT(group, 0) << command;
    const std::size_t waitsBefore = idle.deadlines().size();
    EXPECT_EQ(conditionOf([&] { printer->close(); }), ErrorCondition::DeviceTimeout) << command;
    // The close waited in the program's idle wait, every wait with a deadline.
    ASSERT_GT(idle.deadlines().size(), waitsBefore) << command;
    for (std::size_t i = waitsBefore; i < idle.deadlines().size(); ++i)
      ASSERT_TRUE(idle.deadlines()[i].has_value()) << command;
    EXPECT_EQ(::waitpid(group, nullptr, WNOHANG), -1) << command << ": the command is reaped";
    EXPECT_EQ(errno, ECHILD) << command;
    // Killed, the rest of the group (orphans now, not the program's to wait for) may take
    // a moment to go.
    EXPECT_TRUE(eventually([&] { return runningInGroup(group).empty(); }))
        << command << ": still running " << ::testing::PrintToString(runningInGroup(group));
    printer->close();  // reported once, nothing more
  }
}

TEST_F(LinuxPrintersTest, DeviceFailures) {
  LinuxPrinters redirected(idle, clock, {{"lpt2:", "/dev/full"}, {"PRN:", "no/such/dir/prn.prn"}});
  auto full = redirected.openPrinter("LPT2:");
  EXPECT_EQ(conditionOf([&] { full->printLine("x"); }), ErrorCondition::OutOfPaper);
  EXPECT_EQ(conditionOf([&] { redirected.openPrinter("PRN:"); }), ErrorCondition::DeviceTimeout);
  auto stillAFile = redirected.openPrinter("LPT1:");
  stillAFile->printText("y");
  stillAFile->close();
  EXPECT_EQ(readFile("lpt1.prn"), "y");
}

}  // namespace
}  // namespace corvane
