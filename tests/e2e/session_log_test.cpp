// The session log (--log) and the device's flow control (--flow) in the real program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A socat pseudo-terminal pair, its two ends linked in `dir` as "program" and "remote";
// socat is ended by its id with the test.
class SocatPair {
 public:
  explicit SocatPair(const fs::path& dir) : program_(dir / "program"), remote_(dir / "remote") {
    std::vector<std::string> arguments = {"/usr/bin/socat", "pty,raw,echo=0,link=" + program_.string(),
                                          "pty,raw,echo=0,link=" + remote_.string()};
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    waitFor([&] { return fs::exists(program_) && fs::exists(remote_); });
    fd_ = ::open(remote_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~SocatPair() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  bool ready() const { return fd_ >= 0; }
  const fs::path& programEnd() const { return program_; }
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  fs::path program_, remote_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

class SessionLogOnSocat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/socat")) GTEST_SKIP() << "socat is not installed (scripts/setup)";
    ASSERT_TRUE(pair.ready());
    Settings settings = settingsForDevice(pair.programEnd().string());
    setValue(settings, "Strip #1", "1");  // code 1 is dropped: the log has it stripped too
    writeFile(dir / "corvane.def", defaultsFileBytes(settings));
  }
  void start(const std::string& options) {
    pane.emplace(dir.path(), "exec " + quoted(CORVANE_BINARY) + " " + options);
    ASSERT_TRUE(pane->waitForText(kProceed)) << pane->lastDump();
  }
  // Ends the program at once: nothing of it gets to close or flush anything.
  void kill() {
    ASSERT_EQ(::kill(pane->panePid(), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return pane->paneDead(); }));
  }

  TempDir dir;
  SocatPair pair{dir.path()};
  std::optional<TmuxPane> pane;
};

// Everything shown is in the log when the program is killed outright, stripped as the
// capture has it, every byte value that is not stripped included; an existing log grows.
TEST_F(SessionLogOnSocat, HoldsEveryByteShownWhenTheProgramIsKilled) {
  writeFile(dir / "session.log", "earlier run\n");
  start("--log session.log");
  std::string sent, logged;
  for (int i = 1; i <= 300; ++i) {
    const std::string line = "line " + std::to_string(i) + " \x01" + static_cast<char>(0x80 + i % 128) + "\r\n";
    sent += line;
    logged += "line " + std::to_string(i) + " " + static_cast<char>(0x80 + i % 128) + "\r\n";
  }
  pair.send(sent + "END");
  ASSERT_TRUE(pane->waitForText("END")) << pane->lastDump();
  kill();
  EXPECT_EQ(readFile(dir / "session.log"), "earlier run\n" + logged + "END");
}

TEST_F(SessionLogOnSocat, TimestampsBeginEachLine) {
  start("--log session.log --log-timestamps");
  pair.send("alpha\r\n");
  ASSERT_TRUE(pane->waitForText("alpha")) << pane->lastDump();
  pair.send("beta\r\nEND");
  ASSERT_TRUE(pane->waitForText("END")) << pane->lastDump();
  kill();
  const std::optional<std::string> log = readFile(dir / "session.log");
  ASSERT_TRUE(log);
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} )";
  EXPECT_TRUE(std::regex_match(*log, std::regex(stamp + "alpha\r\n" + stamp + "beta\r\n" + stamp + "END"))) << *log;
}

// A log that cannot be written any more is said on row 25, once, and stops; the
// terminal goes on.
TEST_F(SessionLogOnSocat, AFailingWriteIsSaidOnRow25AndTheTerminalGoesOn) {
  start("--log /dev/full");
  pair.send("first\r\n");
  ASSERT_TRUE(pane->waitForText("Log stopped: write /dev/full: No space left on device")) << pane->lastDump();
  EXPECT_EQ(pane->screen().rowWith("Log stopped"), 25) << pane->lastDump();
  pair.send("still shown\r\n");
  ASSERT_TRUE(pane->waitForText("still shown")) << pane->lastDump();
}

// A log that cannot be opened ends the program with the reason and status 1 before the
// screen is set up; nothing else is made.
TEST(SessionLog, ThatCannotBeOpenedEndsTheProgramFirst) {
  TempDir dir, ended;
  PseudoTerminal line;
  writeFile(dir / "corvane.def", defaultsFileBytes(settingsForDevice(line.devicePath())));
  for (const char* program : {CORVANE_BINARY, CORVANE_LITE_BINARY}) {
    SCOPED_TRACE(program);
    const std::string status = (ended / "status").string();
    fs::remove(status);
    TmuxPane pane(dir.path(), quoted(program) + " --log none/x.log; echo $? >" + quoted(status), 200);
    ASSERT_TRUE(waitFor([&] { return fs::exists(status) && readFile(status)->size() > 0; })) << pane.lastDump();
    EXPECT_EQ(readFile(status), "1\n");
    const std::string name = fs::path(program).filename();
    ASSERT_TRUE(pane.waitForText(name + ": cannot open log 'none/x.log': No such file or directory"))
        << pane.lastDump();
    EXPECT_FALSE(pane.screen().contains("CORVANE")) << pane.lastDump();
  }
}

// --flow sets the device's flow control; the parameters display (Alt-P) says which.
struct FlowCase {
  const char* name;
  bool lite;
  const char* option;
  tcflag_t cflags, iflags;
  const char* shown;  // the display's row, "" for none
};

class FlowOption : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowOption, IsSetOnTheDeviceAndShownByAltP) {
  const FlowCase& c = GetParam();
  ProgramOnLine run;
  writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath(), c.lite ? 29 : 30)));
  run.pane.emplace(run.dir.path(), "exec " + quoted(c.lite ? CORVANE_LITE_BINARY : CORVANE_BINARY) + " " + c.option);
  TmuxPane& pane = *run.pane;
  ASSERT_TRUE(pane.waitForText(c.lite ? "===Proceed ..." : kProceed)) << pane.lastDump();
  const termios t = run.line.lineSettings();
  EXPECT_EQ(t.c_cflag & CRTSCTS, c.cflags);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflags);
  pane.keys({"M-p"});
  ASSERT_TRUE(pane.waitForText("Choose:")) << pane.lastDump();
  const PaneScreen s = pane.screen();
  const int flags = s.rowWith("Echo-");
  ASSERT_GT(flags, 0) << s.dump();
  if (*c.shown) {
    EXPECT_EQ(s.row(flags + 1), c.shown) << s.dump();
  } else {
    EXPECT_FALSE(s.contains("Flow control")) << s.dump();
  }
  pane.type("x");
  ASSERT_TRUE(pane.waitForText("still in effect")) << pane.lastDump();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FlowOption,
    ::testing::Values(
        FlowCase{"Default", false, "", 0, 0, ""}, FlowCase{"None", false, "--flow none", 0, 0, ""},
        FlowCase{"RtsCtsOnAPty", false, "--flow rtscts", CRTSCTS, 0,
                 "Flow control: RTS/CTS (no effect: the device has no RTS/CTS lines)"},
        FlowCase{"XonXoff", false, "--flow=xonxoff", 0, IXON | IXOFF, "Flow control: XON/XOFF (by the device)"},
        FlowCase{"LiteXonXoff", true, "--flow xonxoff", 0, IXON | IXOFF, "Flow control: XON/XOFF (by the device)"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::e2e
