// Dialing in the real program, in a real terminal, against a scripted Hayes-style
// modem on the far side of a pseudo-terminal pair.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dialing/dial_entry.h"
#include "e2e/program_harness.h"

extern char** environ;

namespace corvane::e2e {
namespace {


// The modem program, started with its options; its pseudo-terminal's slave is the line.
class ModemPeer {
 public:
  ModemPeer(const std::filesystem::path& log, std::vector<std::string> options) : log_(log) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {HAYES_MODEM_BINARY, "--log", log.string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    close(out[0]);
  }
  ~ModemPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& devicePath() const { return path_; }
  std::string log() const { return readFile(log_).value_or(""); }
  bool logHas(const std::string& text) const {
    return waitFor([&] { return log().find(text) != std::string::npos; });
  }
  // The slave's settings as the program set them (read while the program holds it open).
  termios lineSettings() const {
    termios t{};
    const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      tcgetattr(fd, &t);
      close(fd);
    }
    return t;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::string path_;
};

DialEntry boardEntry(const std::string& number) {
  DialEntry e = freshEntry();
  e.name = leftAligned("RIVER BBS", kNameWidth);
  e.setNumber(number);
  e.baud = "1200";
  e.parity = "N";
  e.dataBits = "8";
  e.stopBits = "1";
  return e;
}

std::string directoryFile(const std::map<int, DialEntry>& entries, const std::string& plus = "") {
  std::string file = encodeRecord(headerRecord()) + encodeRecord(textRecord("ATDT")) + encodeRecord(textRecord(plus)) +
                     encodeRecord(textRecord(""));
  for (int n = 1; n <= kDirectoryEntries; ++n) {
    const auto it = entries.find(n);
    file += encodeRecord(it == entries.end() ? freshEntry() : it->second);
  }
  return file;
}

int dialsIn(const std::string& log) {
  int dials = 0;
  for (size_t at = log.find("DIAL 555-0100"); at != std::string::npos; at = log.find("DIAL 555-0100", at + 1)) ++dials;
  return dials;
}

class DialingOnModem : public ::testing::Test {
 protected:
  // The program with the factory line settings (300,E,7,1) on the modem's line.
  void start(std::vector<std::string> modemOptions, const std::string& redialDelay = "20") {
    modem.emplace(dir / "modem.log", std::move(modemOptions));
    ASSERT_FALSE(modem->devicePath().empty());
    Settings settings = factorySettings();
    setValue(settings, "Comm. port", modem->devicePath() + ":");
    setValue(settings, "Redial delay", redialDelay);
    writeFile(dir / "corvane.def", defaultsFileBytes(settings));
    writeFile(dir / "corvane.dir", directoryFile({{1, boardEntry("555-0100")}}, "9,"));
    pane.emplace(dir.path(), std::string("exec ") + CORVANE_BINARY);
    ASSERT_TRUE(pane->waitForText(kProceed)) << pane->lastDump();
  }
  void dialEntryOne() {
    pane->keys({"M-d"});
    ASSERT_TRUE(pane->waitForText("===DIALING DIRECTORY  1 ===")) << pane->lastDump();
    pane->type("1");
    pane->keys({"Enter"});
  }

  TempDir dir;
  std::optional<ModemPeer> modem;
  std::optional<TmuxPane> pane;
};

TEST_F(DialingOnModem, DialingAnEntryReopensTheLineWithItsSettings) {
  start({});
  // A pseudo-terminal keeps the speed and the stop bits; it always reports 8 bits
  // without parity, whatever was asked.
  termios before = modem->lineSettings();
  EXPECT_EQ(cfgetospeed(&before), B300);

  dialEntryOne();
  ASSERT_TRUE(modem->logHas("DIAL 555-0100")) << modem->log();
  ASSERT_TRUE(pane->waitForText("CONNECT 1200")) << pane->lastDump();
  const PaneScreen s = pane->screen();
  EXPECT_EQ(s.row(1), "===DIALING RIVER BBS");
  termios after = modem->lineSettings();
  EXPECT_EQ(cfgetospeed(&after), B1200);
  EXPECT_EQ(cfgetispeed(&after), B1200);
  EXPECT_FALSE(after.c_cflag & CSTOPB);

  // Connected, what is typed reaches the far system and comes back.
  pane->type("hello");
  EXPECT_TRUE(pane->waitForText("hello")) << pane->lastDump();
}

// The speeds past 9600 are kept in the entry's four characters in short ("115K");
// the line runs at the speed itself.
TEST_F(DialingOnModem, AnEntryOf115KOpensTheLineAt115200) {
  start({});
  DialEntry fast = boardEntry("555-0100");
  fast.baud = "115K";
  writeFile(dir / "corvane.dir", directoryFile({{1, fast}}));
  pane->keys({"M-d"});
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) { return s.row(5).find("115K-N-8-1") == 46; }))
      << pane->lastDump();
  pane->type("1");
  pane->keys({"Enter"});
  ASSERT_TRUE(modem->logHas("DIAL 555-0100")) << modem->log();
  termios after = modem->lineSettings();
  EXPECT_EQ(cfgetospeed(&after), B115200);
  EXPECT_EQ(cfgetispeed(&after), B115200);

  pane->keys({"M-p"});
  EXPECT_TRUE(pane->waitForText("Present parameters: 115200,N,8,1")) << pane->lastDump();
}

TEST_F(DialingOnModem, AManualDialWithPlusUsesTheLongDistancePrefix) {
  start({});
  pane->keys({"M-d"});
  ASSERT_TRUE(pane->waitForText("Dial entry #:")) << pane->lastDump();
  pane->type("m");
  pane->keys({"Enter"});
  ASSERT_TRUE(pane->waitForText("===DIAL PHONE #:")) << pane->lastDump();
  pane->type("+5551234");
  pane->keys({"Enter"});
  EXPECT_TRUE(modem->logHas("DIAL 9,5551234")) << modem->log();
  EXPECT_TRUE(pane->waitForText("CONNECT 1200")) << pane->lastDump();
}

TEST_F(DialingOnModem, RedialThroughTwoBusyAnswersToTheConnectAndTheAlarm) {
  // The modem answers after two answer waits, so its echo and its answer come apart.
  start({"--busy", "2", "--answer-ms", "2000"}, "2");
  // The modem echoes commands from now on; the redial waits past the echo.
  pane->type("ATE1");
  pane->keys({"Enter"});
  ASSERT_TRUE(modem->logHas("COMMAND ATE1")) << modem->log();
  dialEntryOne();
  ASSERT_TRUE(pane->waitForText("BUSY")) << pane->lastDump();
  pane->keys({"M-q"});
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    return s.row(25).find("REMOTE COMPUTER ON LINE  *** HIT ANY KEY TO PROCEED ***") != std::string::npos;
  })) << pane->lastDump();
  EXPECT_FALSE(pane->screen().contains("===CONNECTED WITH")) << "the alarm sounds until a key";
  pane->type("a");
  ASSERT_TRUE(pane->waitForText("===CONNECTED WITH RIVER BBS")) << pane->lastDump();
  EXPECT_EQ(dialsIn(modem->log()), 3) << modem->log();
  EXPECT_NE(pane->screen().rowWith("===REDIALING RIVER BBS"), 0);
  // The key that ended the alarm was not sent.
  pane->type("z");
  ASSERT_TRUE(pane->waitForText("z")) << pane->lastDump();
  EXPECT_EQ(pane->screen().rowWith("az"), 0);
}

TEST_F(DialingOnModem, AKeyStopsTheRedial) {
  start({"--busy", "100", "--no-carrier"}, "2");
  dialEntryOne();
  ASSERT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();
  pane->keys({"M-q"});
  ASSERT_TRUE(pane->waitForText("===REDIALING RIVER BBS")) << pane->lastDump();
  // The directory's dial and two attempts of the redial.
  ASSERT_TRUE(waitFor([&] { return dialsIn(modem->log()) >= 3; })) << modem->log();
  pane->type("k");
  ASSERT_TRUE(pane->waitForText("===REDIAL TERMINATED...back in terminal mode")) << pane->lastDump();
  EXPECT_TRUE(pane->waitForText(kProceed)) << pane->lastDump();
}

TEST_F(DialingOnModem, AltHHangsUpAConnectedCall) {
  start({});
  dialEntryOne();
  ASSERT_TRUE(pane->waitForText("CONNECT 1200")) << pane->lastDump();
  ASSERT_TRUE(modem->logHas("CONNECTED"));
  pane->keys({"M-h"});
  EXPECT_TRUE(modem->logHas("HANGUP")) << modem->log();
}

}  // namespace
}  // namespace corvane::e2e
