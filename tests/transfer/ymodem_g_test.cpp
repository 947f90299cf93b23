// YMODEM-g between two of the program's own ends (lrzsz has none): two pseudo-terminals
// joined by socat, as each end opens a device by its name; the other end is
// batch_driver, a process of its own sending or receiving.
#include <signal.h>
#include <sys/wait.h>

#include "lrzsz_transfer_fixture.h"
#include "transfer/ymodem.h"

namespace corvane {
namespace {

class YmodemGBetweenTwoEnds : public LrzszTransfer {
 protected:
  pid_t socat = -1, other = -1;
  std::string here = (dir.path() / "tty-here").string(), there = (dir.path() / "tty-there").string();
  YmodemGBetweenTwoEnds() {
    socat = fork();
    if (socat == 0) {
      const std::string a = "PTY,raw,echo=0,link=" + here, b = "PTY,raw,echo=0,link=" + there;
      execlp("socat", "socat", "-b", "8192", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 1000 && !(exists("tty-here") && exists("tty-there")); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~YmodemGBetweenTwoEnds() override {
    for (pid_t pid : {other, socat}) {
      if (pid <= 0) continue;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  void runOther(const char* mode, const std::string& name) {
    other = fork();
    if (other == 0) {
      execl(BATCH_DRIVER_BINARY, "batch_driver", mode, there.c_str(), name.c_str(), "G", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  int otherStatus() {
    int status = 0;
    waitpid(other, &status, 0);
    other = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

const std::vector<std::pair<std::string, std::size_t>> kFiles{
    {"empty.bin", 0}, {"one.bin", 1}, {"k.bin", 1025}, {"large.bin", 1 << 20}};

TEST_F(YmodemGBetweenTwoEnds, ABatchGoesBothWaysWhole) {
  for (const auto& [name, size] : kFiles) write("out/" + name, randomBytes(size, static_cast<unsigned>(size + 3)));
  // Sent from here, received by the other end into in/.
  runOther("receive", "A:IN");
  openLine(here);
  startSend('G');
  EXPECT_EQ(sendBatch(session, kYmodemG, "A:OUT\\*.BIN"), TransferEnd::Ended) << screen();
  EXPECT_EQ(otherStatus(), 0);
  for (const auto& [name, size] : kFiles) {
    EXPECT_TRUE(read("in/" + name) == read("out/" + name)) << name;
    EXPECT_EQ(mtimeOf("in/" + name), mtimeOf("out/" + name)) << name;
  }
  platform.line().closeLine();

  // And back: the other end sends in/, this one receives into back/.
  std::filesystem::create_directory(dir.path() / "back");
  runOther("send", "A:IN\\*.BIN");
  openLine(here);
  receiveBatch(session, kYmodemG, "A:BACK");
  EXPECT_EQ(otherStatus(), 0);
  EXPECT_THAT(screen(), ::testing::HasSubstr("***End of Batch"));
  for (const auto& [name, size] : kFiles) EXPECT_TRUE(read("back/" + name) == read("out/" + name)) << name;
}

}  // namespace
}  // namespace corvane
