// A USB adapter pulled out and plugged in again, played by socat: a pseudo-terminal pair
// whose link names stay the same while socat is ended and started again. The program
// runs in tmux with its line on one link; the test is the remote side on the other.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "program_harness.h"

namespace corvane::e2e {
namespace {

// socat holding a pseudo-terminal pair under two link names, until stopped.
class SocatPair {
 public:
  SocatPair(std::filesystem::path device, std::filesystem::path peer)
      : device_(std::move(device)), peer_(std::move(peer)) {}
  ~SocatPair() { stop(); }
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  // Plugged in: both links there, the remote side open.
  bool start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string a = "pty,raw,echo=0,link=" + device_.string();
      const std::string b = "pty,raw,echo=0,link=" + peer_.string();
      ::execl("/usr/bin/socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (!waitFor([&] { return std::filesystem::exists(device_) && std::filesystem::exists(peer_); })) return false;
    fd_ = ::open(peer_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  }
  // Pulled out: socat ended, its links gone.
  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    std::error_code ignored;
    std::filesystem::remove(device_, ignored);
    std::filesystem::remove(peer_, ignored);
  }
  void send(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Everything the program sent until `wanted` arrived (or the limit passed).
  std::string receiveUntil(const std::string& wanted) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (got.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  std::filesystem::path devicePty() const { return std::filesystem::canonical(device_); }

 private:
  std::filesystem::path device_, peer_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

bool row25Has(TmuxPane& pane, const std::string& text) {
  return pane.waitForScreen([&](const PaneScreen& s) { return s.row(25).find(text) != std::string::npos; });
}

TEST(PulledAdapter, IsWaitedForAndTheTerminalGoesOnWhenItIsBack) {
  TempDir dir;
  SocatPair adapter(dir / "dev", dir / "peer");
  ASSERT_TRUE(adapter.start());
  writeFile(dir / "corvane.def", defaultsFileBytes(settingsForDevice((dir / "dev").string())));
  TmuxPane pane(dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();

  pane.keys({"M-r"});
  pane.type("cap.txt");
  pane.keys({"Enter"});
  ASSERT_TRUE(row25Has(pane, "Receiving")) << pane.lastDump();
  adapter.send("one\r\n");
  ASSERT_TRUE(pane.waitForText("one")) << pane.lastDump();

  adapter.stop();
  ASSERT_TRUE(row25Has(pane, "Line lost")) << pane.lastDump();
  pane.type("lost");  // beeps, goes nowhere

  ASSERT_TRUE(adapter.start());
  ASSERT_TRUE(row25Has(pane, "Line back: " + (dir / "dev").string())) << pane.lastDump();
  adapter.send("two\r\n");
  ASSERT_TRUE(pane.waitForText("two")) << pane.lastDump();
  pane.type("hi");
  // The first bytes the device gets after it is back are the keys typed: no "+++",
  // no "ATZ", and nothing typed while it was away.
  EXPECT_EQ(adapter.receiveUntil("hi"), "hi");
  EXPECT_TRUE(waitFor([&] { return readFile(dir / "CAP.TXT") == std::optional<std::string>("one\r\ntwo\r\n"); }))
      << readFile(dir / "CAP.TXT").value_or("(no capture file)");
}

// Started while the adapter is out: the settings stay byte for byte, the start screen
// says why, and the terminal waits for the device.
class StartedWithoutTheAdapter : public ::testing::TestWithParam<bool> {};

TEST_P(StartedWithoutTheAdapter, KeepsTheSettingsAndWaitsForIt) {
  const bool unprivileged = GetParam();
  if (unprivileged && ::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TempDir dir;
  SocatPair adapter(dir / "dev", dir / "peer");
  const std::string settings = defaultsFileBytes(settingsForDevice((dir / "dev").string()));
  writeFile(dir / "corvane.def", settings);
  std::string command = std::string("exec ") + CORVANE_BINARY;
  if (unprivileged) {
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((dir / "corvane.def").c_str(), 65534, 65534), 0);
    command = "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(CORVANE_BINARY);
  }
  TmuxPane pane(dir.path(), command);
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  EXPECT_TRUE(pane.waitForText("*** Line not opened: " + (dir / "dev").string() + ": no such device")) << pane.lastDump();
  ASSERT_TRUE(row25Has(pane, "waiting for the device")) << pane.lastDump();
  EXPECT_EQ(readFile(dir / "corvane.def"), settings);
  EXPECT_FALSE(std::filesystem::exists(dir / "corvane.bak"));

  ASSERT_TRUE(adapter.start());
  // socat's pseudo-terminal is root's alone: for the user it comes back as permitted.
  if (unprivileged) {
    ASSERT_EQ(::chmod(adapter.devicePty().c_str(), 0666), 0);
  }
  ASSERT_TRUE(row25Has(pane, "Line back")) << pane.lastDump();
  pane.type("hi");
  EXPECT_EQ(adapter.receiveUntil("hi"), "hi");
  EXPECT_EQ(readFile(dir / "corvane.def"), settings);
}

INSTANTIATE_TEST_SUITE_P(AsRootAndAsAUser, StartedWithoutTheAdapter, ::testing::Bool(),
                         [](const auto& p) { return p.param ? std::string("Unprivileged") : std::string("Root"); });

}  // namespace
}  // namespace corvane::e2e
