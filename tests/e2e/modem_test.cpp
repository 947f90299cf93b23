// The built-in modem in the real program: "MODEM:" as the comm. port, commands typed by
// hand in a tmux pane, against the loopback telnet server (tests/support) and Debian's
// telnetd behind socat, all on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dialing/dial_entry.h"
#include "loopback_port.h"
#include "program_harness.h"

namespace corvane::e2e {
namespace {

// A helper program of the test, ended (SIGTERM, then collected) with the test.
class Child {
 public:
  explicit Child(std::vector<std::string> arguments) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};


bool listening(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

class Modem : public ::testing::Test {
 protected:
  // The loopback server, its port read from the file it writes.
  int startPeer(std::vector<std::string> options = {}) {
    const std::string portFile = (dir / ("port" + std::to_string(peers_.size()))).string();
    std::vector<std::string> arguments = {TELNET_PEER_BINARY, portFile};
    arguments.insert(arguments.end(), options.begin(), options.end());
    peers_.push_back(std::make_unique<Child>(arguments));
    std::optional<std::string> port;
    EXPECT_TRUE(waitFor([&] { return (port = readFile(portFile)).has_value() && !port->empty(); }));
    return port ? std::stoi(*port) : 0;
  }
  void startProgram(const std::string& baud = "9600") {
    Settings settings = settingsForDevice("MODEM");
    setValue(settings, "Term. type", "ANSI");
    setValue(settings, "Baud rate", baud);
    writeFile(dir / "corvane.def", defaultsFileBytes(settings));
    pane.emplace(dir.path(), std::string("exec ") + CORVANE_BINARY);
    ASSERT_TRUE(pane->waitForText("===Proceed...")) << pane->lastDump();
  }
  void command(const std::string& text) {
    pane->type(text);
    pane->keys({"Enter"});
  }
  void dial(int port) { command("ATDT127.0.0.1:" + std::to_string(port)); }

  TempDir dir;
  std::vector<std::unique_ptr<Child>> peers_;
  std::optional<TmuxPane> pane;  // ends first
};

DialEntry hostEntry(int port) {
  DialEntry e = freshEntry();
  e.name = leftAligned("LOOPBACK BBS", kNameWidth);
  e.setNumber("localhost:" + std::to_string(port));
  e.baud = "2400";
  e.parity = "N";
  e.dataBits = "8";
  e.stopBits = "1";
  return e;
}

// The dialing directory with its modem command "ATDT" and entry 1.
std::string directoryWith(const DialEntry& entry) {
  std::string file = encodeRecord(headerRecord()) + encodeRecord(textRecord("ATDT")) + encodeRecord(textRecord("")) +
                     encodeRecord(textRecord(""));
  for (int n = 1; n <= kDirectoryEntries; ++n) file += encodeRecord(n == 1 ? entry : freshEntry());
  return file;
}

TEST_F(Modem, ADirectoryEntryDialsTheHostAtItsSpeed) {
  const int port = startPeer();
  writeFile(dir / "corvane.dir", directoryWith(hostEntry(port)));
  startProgram();
  pane->keys({"M-d"});
  ASSERT_TRUE(pane->waitForText("===DIALING DIRECTORY  1 ===")) << pane->lastDump();
  pane->type("1");
  pane->keys({"Enter"});
  ASSERT_TRUE(pane->waitForText("LOOPBACK BBS ")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForText("red green")) << pane->lastDump();
  EXPECT_NE(pane->styledText().find("\x1b[93m\x1b[44m LOOPBACK BBS "), std::string::npos);
  command("at 2400 bit/s");
  EXPECT_TRUE(pane->waitForText("at 2400 bit/s")) << pane->lastDump();
  pane->keys({"M-h"});
  EXPECT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();
}

TEST_F(Modem, AltQRedialsAHostThatRefusesUntilItAnswers) {
  const int port = startPeer({"--listen-after", "4000"});
  writeFile(dir / "corvane.dir", directoryWith(hostEntry(port)));
  Settings settings = settingsForDevice("MODEM");
  setValue(settings, "Term. type", "ANSI");
  setValue(settings, "Redial delay", "2");
  writeFile(dir / "corvane.def", defaultsFileBytes(settings));
  pane.emplace(dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(pane->waitForText("===Proceed...")) << pane->lastDump();
  pane->keys({"M-d"});
  ASSERT_TRUE(pane->waitForText("===DIALING DIRECTORY  1 ===")) << pane->lastDump();
  pane->type("1");
  pane->keys({"Enter"});
  ASSERT_TRUE(pane->waitForText("BUSY")) << pane->lastDump();
  pane->keys({"M-q"});
  ASSERT_TRUE(pane->waitForText("===REDIALING LOOPBACK BBS")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    return s.row(25).find("REMOTE COMPUTER ON LINE") != std::string::npos;
  }, std::chrono::milliseconds(20000))) << pane->lastDump();
  pane->type("a");
  ASSERT_TRUE(pane->waitForText("===CONNECTED WITH LOOPBACK BBS")) << pane->lastDump();
}

// At 300 bit/s the redial reads what comes for about 4.5 seconds after the dial
// command's echo: the answer must come after that, or it is taken for part of the echo
// and the redial goes on, typing the dial command into the host.
TEST_F(Modem, AltQAt300BitsConnectsToAHostThatAnswersAtOnce) {
  const int port = startPeer();
  startProgram("300");
  pane->keys({"M-d"});
  ASSERT_TRUE(pane->waitForText("===DIALING DIRECTORY  1 ===")) << pane->lastDump();
  pane->type("m");
  pane->keys({"Enter"});
  ASSERT_TRUE(pane->waitForText("===DIAL PHONE #:")) << pane->lastDump();
  command("127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(pane->waitForText("red green", std::chrono::milliseconds(30000))) << pane->lastDump();
  pane->keys({"M-h"});
  ASSERT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) { return s.rowWith("OK") > s.rowWith("NO CARRIER"); }))
      << pane->lastDump();

  pane->keys({"M-q"});
  ASSERT_TRUE(pane->waitForText("===REDIALING")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    return s.row(25).find("REMOTE COMPUTER ON LINE") != std::string::npos;
  }, std::chrono::milliseconds(40000))) << pane->lastDump();
  pane->type("a");
  ASSERT_TRUE(pane->waitForText("===CONNECTED WITH")) << pane->lastDump();
  command("still here");
  EXPECT_TRUE(pane->waitForText("still here")) << "the host's echo: the call goes on\n" << pane->lastDump();
}

TEST_F(Modem, DialByHandShowsTheBbsInColourEchoesAndAltHHangsUp) {
  const int port = startPeer();
  startProgram();
  command("ATI");
  ASSERT_TRUE(pane->waitForText("corvane built-in modem")) << pane->lastDump();
  dial(port);
  // The BBS clears the screen, CONNECT 9600 with it.
  ASSERT_TRUE(pane->waitForText("LOOPBACK BBS")) << pane->lastDump();
  // The rest of the banner may still be on its way (a slower build shows it later).
  ASSERT_TRUE(pane->waitForText("red green")) << pane->lastDump();
  // Bright yellow on blue, then red and green: ANSI colours through the PC palette.
  const std::string styled = pane->styledText();
  EXPECT_NE(styled.find("\x1b[93m\x1b[44m LOOPBACK BBS "), std::string::npos) << styled;
  EXPECT_NE(styled.find("\x1b[31mred\x1b[32m green"), std::string::npos) << styled;
  EXPECT_EQ(pane->screen().row(1).find("[2J"), std::string::npos) << "no sequence shown as text";

  command("hello, remote");
  ASSERT_TRUE(pane->waitForText("hello, remote")) << "the server's echo\n" << pane->lastDump();

  pane->keys({"M-h"});
  ASSERT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) { return s.rowWith("OK") > s.rowWith("NO CARRIER"); }))
      << "ATZ after the hang-up is answered\n" << pane->lastDump();
  command("AT");
  EXPECT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    for (int r = s.rowWith("NO CARRIER") + 1; r > 1 && r < 24; ++r)
      if (s.row(r) == "AT" && s.row(r + 1) == "OK") return true;
    return false;
  })) << "the modem takes commands again\n" << pane->lastDump();
}

TEST_F(Modem, RefusedIsBusyAndTheSameDialConnectsOnceTheHostAnswers) {
  const int port = startPeer({"--listen-after", "1500"});
  startProgram();
  dial(port);
  ASSERT_TRUE(pane->waitForText("BUSY")) << pane->lastDump();
  ASSERT_TRUE(waitFor([&] { return listening(port); }));
  dial(port);
  ASSERT_TRUE(pane->waitForText("LOOPBACK BBS")) << pane->lastDump();
}

// A listener whose queue is full answers no further connection: the dial waits.
TEST_F(Modem, KeysAreServedWhileTheDialWaitsAndNoAnswerEndsIt) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 0);
  socklen_t length = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  startProgram();
  command("ATS7=4");
  ASSERT_TRUE(pane->waitForText("OK")) << pane->lastDump();
  dial(ntohs(a.sin_port));
  pane->keys({"M-e"});
  // The key is answered within the dial's 4 seconds: its answer shows while the dial
  // still waits, however slowly this machine runs.
  ASSERT_TRUE(pane->waitForScreen(
      [](const PaneScreen& s) { return s.contains("===ECHO ON===") || s.contains("NO ANSWER"); }))
      << pane->lastDump();
  EXPECT_TRUE(pane->last()->contains("===ECHO ON===") && !pane->last()->contains("NO ANSWER"))
      << "the program answers keys while the modem dials\n" << pane->lastDump();
  ASSERT_TRUE(pane->waitForText("NO ANSWER")) << pane->lastDump();
  for (int s : fillers) ::close(s);
  ::close(listener);
}

// XMODEM both ways with the BBS, through telnet's IAC doubling: a file of 0xFF bytes
// and of every byte value.
TEST_F(Modem, XmodemBothWaysOverTelnet) {
  std::string file(300, '\xff');
  for (int i = 0; i < 256; ++i) file += static_cast<char>(i);
  writeFile(dir / "bbs-file.bin", file);
  const std::filesystem::path received = dir / "bbs-received.bin";
  const int port = startPeer({"--send", (dir / "bbs-file.bin").string(), "--received", received.string()});
  startProgram();
  command("ATS6=0DT127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(pane->waitForText("LOOPBACK BBS")) << pane->lastDump();

  command("send");
  // The BBS's word first: text still arriving once the reception has started is not a
  // block, and costs a NAK and a wait of ten seconds.
  ASSERT_TRUE(pane->waitForText("Start your XMODEM receive now.")) << pane->lastDump();
  pane->keys({"M-r"});
  ASSERT_TRUE(pane->waitForText("   specification:")) << pane->lastDump();
  command("recv.bin=x");
  ASSERT_TRUE(pane->waitForText("***End of File - verified", std::chrono::milliseconds(30000))) << pane->lastDump();
  ASSERT_TRUE(pane->waitForText("===RECEIPT OF FILE B:RECV.BIN TERMINATED===")) << pane->lastDump();
  std::string padded = file + std::string(128 - file.size() % 128, '\x1a');
  EXPECT_EQ(readFile(dir / "RECV.BIN"), padded);

  writeFile(dir / "OUT.BIN", file);
  command("receive");
  pane->keys({"M-t"});
  ASSERT_TRUE(pane->waitForText("   specification:")) << pane->lastDump();
  command("out.bin=x");
  ASSERT_TRUE(pane->waitForText("===END OF FILE B:OUT.BIN===", std::chrono::milliseconds(30000))) << pane->lastDump();
  ASSERT_TRUE(waitFor([&] { return readFile(received).has_value(); }));
  const std::optional<std::string> got = readFile(received);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->substr(0, file.size()), file);
  EXPECT_EQ(got->size() % 128, 0u);
}

// A host that resets the connection in the middle of an XMODEM transfer, either way:
// the transfer ends at once with the line lost, never "NO CARRIER" taken for a block;
// Alt-H opens the line again and the modem takes commands.
TEST_F(Modem, AHostThatResetsTheConnectionMidTransferLosesTheLine) {
  const std::string file(6 * 128, 'q');
  writeFile(dir / "bbs-file.bin", file);
  writeFile(dir / "OUT.BIN", file);
  const int port = startPeer({"--send", (dir / "bbs-file.bin").string(), "--reset-after", "3"});
  startProgram();
  const auto lineLost = [](const PaneScreen& s) { return s.row(25).find("Line lost: waiting for it to come back") != std::string::npos; };
  const auto noStrayText = [&] {
    for (const char* text : {"NO CARRIER", "Short Block", "Long  Block", "Timeout", "Cancelled"})
      EXPECT_FALSE(pane->screen().contains(text)) << text << "\n" << pane->lastDump();
  };

  command("ATS6=0DT127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(pane->waitForText("LOOPBACK BBS")) << pane->lastDump();
  command("send");
  ASSERT_TRUE(pane->waitForText("Start your XMODEM receive now.")) << pane->lastDump();
  pane->keys({"M-r"});
  ASSERT_TRUE(pane->waitForText("   specification:")) << pane->lastDump();
  command("recv.bin=x");
  ASSERT_TRUE(pane->waitForText("===RECEIPT OF FILE B:RECV.BIN TERMINATED===")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen(lineLost)) << pane->lastDump();
  EXPECT_TRUE(pane->screen().contains("<<>>")) << pane->lastDump();
  EXPECT_TRUE(pane->screen().contains("Received Block # 3 - verified")) << pane->lastDump();
  noStrayText();
  EXPECT_EQ(readFile(dir / "RECV.BIN"), file.substr(0, 3 * 128));

  pane->keys({"M-h"});
  ASSERT_TRUE(pane->waitForScreen([&](const PaneScreen& s) { return !lineLost(s) && s.contains("OK"); }))
      << pane->lastDump();
  command("ATS6=0DT127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    return s.contains("LOOPBACK BBS") && !s.contains("===RECEIPT OF FILE");
  })) << pane->lastDump();
  command("receive");
  pane->keys({"M-t"});
  ASSERT_TRUE(pane->waitForText("   specification:")) << pane->lastDump();
  command("out.bin=x");
  ASSERT_TRUE(pane->waitForText("===TRANSMISSION OF FILE B:OUT.BIN TERMINATED===")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForScreen(lineLost)) << pane->lastDump();
  EXPECT_TRUE(pane->screen().contains("<<>>")) << pane->lastDump();
  EXPECT_TRUE(pane->screen().contains("Sending Block # 3 - verified")) << pane->lastDump();
  noStrayText();
}

TEST_F(Modem, TalksToDebiansTelnetd) {
  if (!std::filesystem::exists("/usr/sbin/telnetd")) GTEST_SKIP() << "inetutils-telnetd is not installed (scripts/setup)";
  const int port = unusedLoopbackPort();
  Child socat({"/usr/bin/socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
               "EXEC:/usr/sbin/telnetd -h -E /bin/cat,nofork"});
  ASSERT_TRUE(waitFor([&] { return listening(port); }));
  startProgram("2400");
  command("ATDTlocalhost:" + std::to_string(port));
  ASSERT_TRUE(pane->waitForText("CONNECT 2400")) << pane->lastDump();
  command("typed to cat");
  // The pseudo-terminal of telnetd echoes the line, then cat gives it back.
  ASSERT_TRUE(pane->waitForScreen([](const PaneScreen& s) {
    const int first = s.rowWith("typed to cat");
    return first > 0 && s.row(first + 1).find("typed to cat") != std::string::npos;
  })) << pane->lastDump();
  // Nothing of the negotiation reached the screen (IAC and its verbs are CP437 glyphs).
  for (const char* glyph : {"\xc2\xa0", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0"})
    EXPECT_FALSE(pane->screen().contains(glyph)) << pane->lastDump();
  pane->keys({"M-h"});
  ASSERT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();
}

}  // namespace
}  // namespace corvane::e2e
