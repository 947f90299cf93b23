// The serial device held by one program at a time, against the programs users run
// beside corvane: picocom and tio (flock), minicom (the lock file in /var/lock), and
// a second corvane. Each refuses the device while the other holds it, and corvane's
// refusal names the holder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/program_harness.h"
#include "platform/device_in_use.h"
#include "platform/device_lock_file.h"

namespace corvane::e2e {
namespace {

std::string lockPathOf(const PseudoTerminal& line) {
  return std::string(kLockDirectory) + "/" + lockFileName(line.devicePath());
}

struct Peer {
  const char* name;
  // The command line that holds `device`.
  std::function<std::string(const std::string& device)> command;
  // What it shows when it refuses a device corvane holds.
  const char* refusal;
};

const Peer kPeers[] = {
    {"picocom", [](const std::string& d) { return "picocom -b 9600 " + d; }, "cannot lock"},
    {"tio", [](const std::string& d) { return "tio --no-autoconnect " + d; }, "locked by another process"},
    {"minicom", [](const std::string& d) { return "minicom -D " + d + " -b 9600"; }, "is locked"},
};

std::string peerName(const ::testing::TestParamInfo<Peer>& info) { return info.param.name; }

// The peer has the device: its flock (picocom, tio) or its lock file (minicom) is there.
bool peerHolds(const PseudoTerminal& line, pid_t peer) {
  if (flockHolder(line.devicePath()) == peer) return true;
  const auto lock = readFile(lockPathOf(line));
  return lock && lockFilePid(*lock) == peer;
}

// corvane on `device` from the command line, in `dir`; its exit status and what it
// said on standard error are left in the files "status" and "err".
std::string corvaneOn(const std::string& device, const std::string& options = "") {
  return std::string(CORVANE_BINARY) + " " + options + device + " -b 9600 -f 8N1 2>err; echo $? >status.tmp; mv status.tmp status";
}

class AgainstPeer : public ::testing::TestWithParam<Peer> {
 protected:
  TempDir dir;
  PseudoTerminal line;
};

TEST_P(AgainstPeer, CorvaneRefusesTheDeviceThePeerHoldsNamingIt) {
  const Peer& peer = GetParam();
  TmuxPane theirs(dir.path(), "exec " + peer.command(line.devicePath()));
  const pid_t peerPid = theirs.panePid();
  ASSERT_TRUE(waitFor([&] { return peerHolds(line, peerPid); })) << theirs.screen().dump();

  TempDir mine;
  const std::string before = defaultsFileBytes(settingsForDevice("/dev/ttyS7"));
  writeFile(mine / "corvane.def", before);
  TmuxPane pane(mine.path(), corvaneOn(line.devicePath()));
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(mine / "status"); })) << pane.screen().dump();
  EXPECT_EQ(readFile(mine / "status"), "1\n");
  EXPECT_EQ(readFile(mine / "err"), "corvane: " + line.devicePath() + " is in use by process " +
                                        std::to_string(peerPid) + " (" + peer.name + ")\n");
  EXPECT_TRUE(peerHolds(line, peerPid)) << "the refused program took the peer's lock";
  EXPECT_EQ(readFile(mine / "corvane.def"), before) << "a refused command-line device touched the settings";
  EXPECT_FALSE(std::filesystem::exists(mine / "corvane.bak"));
}

TEST_P(AgainstPeer, PeerRefusesTheDeviceCorvaneHolds) {
  const Peer& peer = GetParam();
  TmuxPane pane(dir.path(), "exec " + std::string(CORVANE_BINARY) + " " + line.devicePath() + " -b 9600 -f 8N1");
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  const pid_t corvane = pane.panePid();
  EXPECT_EQ(readFile(lockPathOf(line)), lockFileText(corvane));
  EXPECT_EQ(flockHolder(line.devicePath()), corvane);

  TempDir theirDir;
  TmuxPane theirs(theirDir.path(), peer.command(line.devicePath()) + "; echo $? >status.tmp; mv status.tmp status");
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(theirDir / "status"); }))
      << "the peer did not give up\n" << theirs.screen().dump();
  EXPECT_NE(readFile(theirDir / "status"), "0\n");
  EXPECT_TRUE(theirs.waitForText(peer.refusal)) << theirs.lastDump();
  // corvane still has its line.
  line.send("still here");
  EXPECT_TRUE(pane.waitForText("still here")) << pane.lastDump();
  EXPECT_EQ(readFile(lockPathOf(line)), lockFileText(corvane));
}

INSTANTIATE_TEST_SUITE_P(Peers, AgainstPeer, ::testing::ValuesIn(kPeers), peerName);

TEST(DeviceLock, SecondCorvaneIsRefusedNamingTheFirst) {
  TempDir dir, second;
  PseudoTerminal line;
  TmuxPane first(dir.path(), "exec " + std::string(CORVANE_BINARY) + " " + line.devicePath() + " -b 9600 -f 8N1");
  ASSERT_TRUE(first.waitForText(kProceed)) << first.lastDump();

  TmuxPane pane(second.path(), corvaneOn(line.devicePath()));
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(second / "status"); })) << pane.screen().dump();
  EXPECT_EQ(readFile(second / "status"), "1\n");
  EXPECT_EQ(readFile(second / "err"), "corvane: " + line.devicePath() + " is in use by process " +
                                          std::to_string(first.panePid()) + " (corvane)\n");
  // Every received byte still goes to the first.
  line.send("only to the first");
  EXPECT_TRUE(first.waitForText("only to the first")) << first.lastDump();
}

// A lock file left by a program that has ended does not stand in the way, and the
// lock goes with the program however it ends.
struct Ending {
  const char* name;
  std::function<void(TmuxPane&, pid_t)> end;
};

const Ending kEndings[] = {
    {"AltX",
     [](TmuxPane& pane, pid_t) {
       pane.keys({"M-x"});
       ASSERT_TRUE(pane.waitForText("Do you want to do this (y/n)?")) << pane.lastDump();
       pane.type("y");
     }},
    {"Sigterm", [](TmuxPane&, pid_t program) { kill(program, SIGTERM); }},
    {"Sighup", [](TmuxPane&, pid_t program) { kill(program, SIGHUP); }},
};

class LockEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(LockEnding, StaleLockIsReplacedAndTheLockGoesWithTheProgram) {
  TempDir dir;
  PseudoTerminal line;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  writeFile(lockPathOf(line), lockFileText(gone));

  TmuxPane pane(dir.path(), "exec " + std::string(CORVANE_BINARY) + " " + line.devicePath() + " -b 9600 -f 8N1");
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  const pid_t program = pane.panePid();
  EXPECT_EQ(readFile(lockPathOf(line)), lockFileText(program));

  GetParam().end(pane, program);
  ASSERT_TRUE(waitFor([&] { return !processAlive(program) || processState(program) == 'Z'; }))
      << pane.screen().dump();
  EXPECT_FALSE(std::filesystem::exists(lockPathOf(line)));
  EXPECT_FALSE(flockHolder(line.devicePath()).has_value());
}

std::string endingName(const ::testing::TestParamInfo<Ending>& ending) { return ending.param.name; }

INSTANTIATE_TEST_SUITE_P(Endings, LockEnding, ::testing::ValuesIn(kEndings), endingName);

TEST(DeviceLock, NoLockOpensADeviceAnotherProgramHoldsAndTakesNothing) {
  TempDir dir, mine;
  PseudoTerminal line;
  TmuxPane theirs(dir.path(), "exec picocom -b 9600 " + line.devicePath());
  const pid_t picocom = theirs.panePid();
  ASSERT_TRUE(waitFor([&] { return peerHolds(line, picocom); })) << theirs.screen().dump();

  // A lock file for this pseudo-terminal's number can only be a stale one, left by a
  // program killed in an earlier test on a pseudo-terminal of the same number.
  std::filesystem::remove(lockPathOf(line));
  TmuxPane pane(mine.path(), "exec " + std::string(CORVANE_BINARY) + " --no-lock " + line.devicePath() + " -b 9600 -f 8N1");
  ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
  EXPECT_FALSE(std::filesystem::exists(lockPathOf(line)));
  EXPECT_EQ(flockHolder(line.devicePath()), picocom);
}

// The line of corvane.def that another program holds is a line that cannot be opened,
// and the reason shown names the holder.
TEST(DeviceLock, SettingsLineInUseIsReportedNamingTheHolder) {
  TempDir dir;
  PseudoTerminal line;
  TmuxPane theirs(dir.path(), "exec picocom -b 9600 " + line.devicePath());
  const pid_t picocom = theirs.panePid();
  ASSERT_TRUE(waitFor([&] { return peerHolds(line, picocom); })) << theirs.screen().dump();

  TempDir mine;
  writeFile(mine / "corvane.def", defaultsFileBytes(settingsForDevice(line.devicePath())));
  TmuxPane pane(mine.path(), std::string(CORVANE_BINARY) + "; sleep 60");
  EXPECT_TRUE(pane.waitForText(line.devicePath() + " is in use by process " + std::to_string(picocom) + " (picocom)"))
      << pane.lastDump();
  EXPECT_EQ(flockHolder(line.devicePath()), picocom);
}

}  // namespace
}  // namespace corvane::e2e
