// ZMODEM's auto-start in the real program, in a terminal, its line on a pseudo-terminal
// whose far side is a shell: an sz started there sends its files with no key pressed
// here, an rz there opens the transmit prompt (Enter alone tells it to stop), and what
// follows the transfer shows as text. Look-alikes and --no-autostart start nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/program_harness.h"
#include "transfer/xmodem_peer.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string awkwardBytes(std::size_t n) {
  std::string out(n, '\0');
  unsigned seed = 3;
  const char special[] = {'\xff', '\x18', '\x11', '\x13', '\x91', '\x93', '\r', '@', '\x10'};
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = (seed >> 20) % 2 ? special[(seed >> 8) % sizeof special] : static_cast<char>(seed >> 16);
  }
  return out;
}

class ZmodemAutostart : public ::testing::Test {
 protected:
  ProgramOnLine run;  // its own line stays unused: the far side is a shell behind socat
  fs::path far = run.dir / "far";
  std::optional<XmodemPeer> shell;

  ZmodemAutostart() { fs::create_directory(far); }
  // The far side runs the shell `script` once the program is ready (or, with `hold`,
  // once go() is called), then stays.
  void start(const std::string& script, const std::string& arguments = "", bool hold = false) {
    writeFile(far / "script.sh", "while [ ! -e go ]; do sleep 0.05; done\n" + script + "\nsleep 60\n");
    shell.emplace(far.string(), "sh script.sh");
    writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(shell->device())));
    run.pane.emplace(run.dir.path(), "exec " CORVANE_BINARY + arguments);
    ASSERT_TRUE(pane().waitForText(kProceed)) << pane().lastDump();
    if (!hold) go();
  }
  void go() { writeFile(far / "go", ""); }
  TmuxPane& pane() { return *run.pane; }
};

TEST_F(ZmodemAutostart, ARemoteSzSendsItsFilesWithNoKeyPressed) {
  const std::string file = awkwardBytes(200000);
  writeFile(far / "Remote.Bin", file);
  start("echo far side ready; sz -q Remote.Bin; echo back at the shell");
  ASSERT_TRUE(pane().waitForText("back at the shell")) << pane().lastDump();
  EXPECT_EQ(readFile(run.dir / "Remote.Bin"), file);
  EXPECT_TRUE(pane().screen().contains("***End of Batch")) << pane().lastDump();
  EXPECT_FALSE(pane().screen().contains("B00000000000000")) << pane().lastDump();
}

TEST_F(ZmodemAutostart, ARemoteRzOpensTheTransmitPromptForZmodem) {
  const std::string file = awkwardBytes(150000);
  writeFile(run.dir / "local.bin", file);
  start("rz -q; echo rz ended $?");
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("local.bin");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText("rz ended 0")) << pane().lastDump();
  EXPECT_EQ(readFile(far / "local.bin"), file);
}

TEST_F(ZmodemAutostart, EnterAloneAtThePromptStopsTheRemoteRz) {
  start("rz -q; echo rz ended $?");
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText("rz ended")) << pane().lastDump();
  EXPECT_FALSE(pane().screen().contains("rz ended 0")) << pane().lastDump();
}

// With auto-start off, the file prompt's "=z": a directory to receive into, a pattern
// to send.
TEST_F(ZmodemAutostart, TheFilePromptsZOptionBothWays) {
  fs::create_directory(run.dir / "inbox");
  writeFile(far / "one.dat", "first file\n");
  writeFile(run.dir / "a.bin", std::string(5000, '\xff'));
  writeFile(run.dir / "b.bin", std::string(3000, '\x18'));
  start("sz -q one.dat; echo sent; rz -q; echo took", " --no-autostart", true);
  pane().keys({"M-r"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("inbox=z");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText("***Holding for Start...")) << pane().lastDump();
  go();
  ASSERT_TRUE(pane().waitForText("sent")) << pane().lastDump();
  EXPECT_EQ(readFile(run.dir / "inbox" / "one.dat"), "first file\n");
  pane().keys({"M-t"});
  ASSERT_TRUE(pane().waitForText("   specification:")) << pane().lastDump();
  pane().type("*.bin=z");
  pane().keys({"Enter"});
  ASSERT_TRUE(pane().waitForText("took")) << pane().lastDump();
  EXPECT_EQ(readFile(far / "a.bin"), std::string(5000, '\xff'));
  EXPECT_EQ(readFile(far / "b.bin"), std::string(3000, '\x18'));
}

struct LookAlike {
  const char* printf;  // what the far side prints
  const char* arguments;
};
class ZmodemNoAutostart : public ZmodemAutostart, public ::testing::WithParamInterface<LookAlike> {};

TEST_P(ZmodemNoAutostart, TextThatStartsNothingStaysText) {
  start(std::string("printf \"") + GetParam().printf + "\"; echo; echo the end", GetParam().arguments);
  ASSERT_TRUE(pane().waitForText("the end")) << pane().lastDump();
  EXPECT_TRUE(pane().screen().contains("B0")) << pane().lastDump();
  EXPECT_FALSE(pane().screen().contains("ZMODEM")) << pane().lastDump();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ZmodemNoAutostart,
    ::testing::Values(LookAlike{"**\\030B00000000000001", ""},               // a wrong CRC
                      LookAlike{"**\\030B00000000000000", " --no-autostart"},  // sz's own header
                      LookAlike{"**\\030B0100000023be50", " --no-autostart"}));  // rz's

}  // namespace
}  // namespace corvane::e2e
