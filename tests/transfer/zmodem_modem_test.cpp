// ZMODEM over the built-in modem, in the real program: a telnet host on 127.0.0.1
// (zmodem_telnet_host.py, lrzsz behind it) sends and takes files full of IAC (0xFF),
// ZDLE (0x18) and XON/XOFF bytes; the download starts by itself, the upload at the
// prompt the host's rz opens.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/program_harness.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string hostileBytes() {
  std::string out;
  for (int round = 0; round < 400; ++round)
    for (const char c : {'\xff', '\xff', '\x18', '\x11', '\x13', '\x91', '\x93', '\r', '\n', '\0', 'A'}) out += c;
  return out;
}

class ZmodemOverModem : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path far = dir / "far";
  std::vector<pid_t> hosts;
  std::optional<TmuxPane> pane;

  ZmodemOverModem() { fs::create_directory(far); }
  ~ZmodemOverModem() override {
    pane.reset();
    for (const pid_t pid : hosts) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  // A host running `command` for one call; its port.
  int host(const std::string& name, const std::vector<std::string>& command) {
    const std::string portFile = (dir / name).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(far.c_str()) != 0) ::_exit(126);
      std::vector<std::string> arguments = {"python3", ZMODEM_TELNET_HOST, portFile};
      arguments.insert(arguments.end(), command.begin(), command.end());
      std::vector<char*> argv;
      for (auto& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp("python3", argv.data());
      ::_exit(127);
    }
    hosts.push_back(pid);
    std::optional<std::string> port;
    EXPECT_TRUE(waitFor([&] { return (port = readFile(portFile)).has_value() && !port->empty(); }));
    return port ? std::stoi(*port) : 0;
  }
  void dial(int port) {
    pane->type("ATDT127.0.0.1:" + std::to_string(port));
    pane->keys({"Enter"});
  }
};

TEST_F(ZmodemOverModem, BothWaysThroughTheTelnetLayer) {
  const std::string file = hostileBytes();
  writeFile(far / "from-bbs.bin", file);
  writeFile(dir / "up.bin", file);
  const int download = host("port1", {"sz", "-q", "from-bbs.bin"});
  const int upload = host("port2", {"rz", "-q"});
  Settings settings = settingsForDevice("MODEM");
  setValue(settings, "Baud rate", "115200");  // the modem paces the line at its speed
  writeFile(dir / "corvane.def", defaultsFileBytes(settings));
  pane.emplace(dir.path(), std::string("exec ") + CORVANE_BINARY);
  ASSERT_TRUE(pane->waitForText("===Proceed...")) << pane->lastDump();

  dial(download);
  ASSERT_TRUE(pane->waitForText("***End of Batch")) << pane->lastDump();
  EXPECT_EQ(readFile(dir / "from-bbs.bin"), file);
  EXPECT_FALSE(pane->screen().contains("B00000")) << pane->lastDump();
  ASSERT_TRUE(pane->waitForText("NO CARRIER")) << pane->lastDump();

  dial(upload);
  ASSERT_TRUE(pane->waitForText("   specification:")) << pane->lastDump();
  pane->type("up.bin");
  pane->keys({"Enter"});
  ASSERT_TRUE(waitFor([&] { return readFile(far / "up.bin") == file; })) << pane->lastDump();
}

}  // namespace
}  // namespace corvane::e2e
