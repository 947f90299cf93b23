// The programs started the way users start them: with a device, a speed and a
// directory on the command line, or asked for their help and version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {


struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs `binary` with `args` in `directory`, without a terminal, stdin empty.
Outcome runProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::filesystem::path& directory) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::vector<std::string> copies = {binary};
    copies.insert(copies.end(), args.begin(), args.end());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  // The outputs are short: the pipes hold them while the child runs.
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.out = drain(out[0]);
  outcome.err = drain(err[0]);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

bool emptyDirectory(const std::filesystem::path& directory) {
  return std::filesystem::directory_iterator(directory) == std::filesystem::directory_iterator();
}

TEST(ProgramCommandLine, HelpAndVersionGoToStandardOutput) {
  TempDir dir;
  for (const std::string binary : {CORVANE_BINARY, CORVANE_LITE_BINARY}) {
    const std::string name = binary.substr(binary.rfind('/') + 1);
    SCOPED_TRACE(name);
    const Outcome help = runProgram(binary, {"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: " + name + " [OPTION]... [DEVICE]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  -b, --baud=N "), std::string::npos) << help.out;

    const Outcome version = runProgram(binary, {"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, name + " " + kProgramVersion + "\n" +
                               (name == "corvane" ? "current edition, version text 840120\n"
                                                  : "earlier edition, version text 830326\n"));
  }
  EXPECT_TRUE(emptyDirectory(dir.path()));
}

// A bad command line is refused before anything is opened: no terminal is needed, and
// no corvane.def is written.
TEST(ProgramCommandLine, BadCommandLineWritesOneLineAndNothingElse) {
  TempDir dir;
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"}, {"-b", "fast", "/dev/pts/0"}, {"-f", "9N1"}, {"-C", (dir / "none").string()}, {"/dev/a", "/dev/b"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args.front());
    const Outcome outcome = runProgram(CORVANE_BINARY, args, dir.path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("corvane: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("try 'corvane --help'"), std::string::npos) << outcome.err;
  }
  EXPECT_TRUE(emptyDirectory(dir.path()));
}

// corvane.def names another port at another speed; the command line's line is the one
// the program talks on, and the file stays as it was.
TEST(ProgramCommandLine, DeviceAndSpeedGivenRunTheLineInPlaceOfTheFilesPort) {
  TempDir home;
  const std::filesystem::path settings = home / "settings";
  std::filesystem::create_directory(settings);
  Settings mine = settingsForDevice("/dev/ttyS7");
  setValue(mine, "Baud rate", "1200");
  const std::string before = defaultsFileBytes(mine);
  writeFile(settings / "corvane.def", before);
  PseudoTerminal line;

  // Started elsewhere: -C takes it to its settings.
  TmuxPane pane(home.path(), std::string("exec ") + CORVANE_BINARY + " " + line.devicePath() + " -b 9600 -C settings");
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  const termios settingsNow = line.lineSettings();
  EXPECT_EQ(cfgetospeed(&settingsNow), static_cast<speed_t>(B9600));
  line.send("hello from the line");
  ASSERT_TRUE(pane.waitForText("hello from the line")) << pane.lastDump();
  pane.type("typed back");
  EXPECT_EQ(line.receiveUntil("typed back"), "typed back");

  pane.keys({"M-x"});
  ASSERT_TRUE(pane.waitForText("Do you want to do this (y/n)?")) << pane.lastDump();
  pane.type("y");
  ASSERT_TRUE(waitFor([&] { return pane.paneDead(); })) << pane.screen().dump();
  EXPECT_EQ(readFile(settings / "corvane.def"), before);
  EXPECT_FALSE(std::filesystem::exists(home / "corvane.def"));
}

TEST(ProgramCommandLine, MissingDeviceEndsWithItsReasonAndLeavesTheFile) {
  TempDir dir;
  PseudoTerminal line;
  const std::string before = defaultsFileBytes(settingsForDevice(line.devicePath()));
  writeFile(dir / "corvane.def", before);
  const std::string missing = (dir / "no-such-tty").string();

  TmuxPane pane(dir.path(), std::string(CORVANE_BINARY) + " " + missing +
                                " -b 9600 2>err; echo $? >status.tmp; mv status.tmp status");
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(dir / "status"); })) << pane.screen().dump();
  EXPECT_EQ(readFile(dir / "status"), "1\n");
  EXPECT_EQ(readFile(dir / "err"), "corvane: " + missing + ": no such device\n");
  EXPECT_EQ(readFile(dir / "corvane.def"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "corvane.bak"));
}

// Nor does it write a file of its own first: an empty folder stays empty (for root, and
// for a user who could write there).
TEST(ProgramCommandLine, MissingDeviceLeavesAnEmptyFolderEmpty) {
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "unprivileged" : "root");
    if (unprivileged && ::geteuid() != 0) continue;
    TempDir dir, out;
    std::string run = CORVANE_BINARY;
    if (unprivileged) {
      ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
      run = "setpriv --reuid=65534 --regid=65534 --clear-groups " + run;
    }
    const std::string status = (out / "status").string();
    TmuxPane pane(dir.path(), run + " /dev/nonexist 2>" + (out / "err").string() + "; echo $? >" + status +
                                  ".tmp; mv " + status + ".tmp " + status);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(status); })) << pane.screen().dump();
    EXPECT_EQ(readFile(status), "1\n");
    EXPECT_EQ(readFile(out / "err"), "corvane: /dev/nonexist: no such device\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace corvane::e2e
