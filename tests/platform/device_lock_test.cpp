// Exclusive use of a serial device: the lock file's name, contents and staleness in a
// directory of the test's own, and the line's lock file, flock and TIOCEXCL on a real
// pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/counting_idle.h"
#include "platform/device_in_use.h"
#include "platform/device_lock_file.h"
#include "platform/linux_clock.h"
#include "platform/termios_serial_line.h"
#include "eventually.h"
#include "temp_dir.h"

namespace corvane {
namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A process that runs until the test ends it, under a name of its own ("sleep"),
// with the test's descriptors (the pseudo-terminal's among them) or without them.
class Sleeper {
 public:
  explicit Sleeper(bool withDescriptors = true) {
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!withDescriptors)
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      ::execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Its name is the one to see once it has started the program.
    if (!eventually([&] { return processName(pid_) == "sleep"; })) throw std::runtime_error("sleep did not start");
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// The id of a process that has ended and been reaped.
pid_t goneProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class Pty {
 public:
  Pty() {
    char name[128];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    path_ = name;
  }
  ~Pty() {
    ::close(master_);
    ::close(slave_);
  }
  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  // The name the lock file of this pseudo-terminal has: /dev/pts/N gives LCK..pts_N.
  std::string lockName() const { return "LCK..pts_" + path_.substr(std::strlen("/dev/pts/")); }

 private:
  int master_ = -1, slave_ = -1;
  std::string path_;
};

TEST(DeviceLockFile, NameComesFromTheRealPath) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "LCK..ttyUSB0"},
      {"/dev/ttyS0", "LCK..ttyS0"},
      {"/dev/pts/3", "LCK..pts_3"},  // as minicom writes it: no '/' in a lock file's name
      {"/dev/serial/x", "LCK..serial_x"},
      {"/tmp/boards/ttyX", "LCK..ttyX"},
  };
  for (const Case& c : cases) EXPECT_EQ(lockFileName(c.path), c.name) << c.path;
}

TEST(DeviceLockFile, TextIsTheProcessIdInTenColumnsAndANewline) {
  EXPECT_EQ(lockFileText(1234), "      1234\n");
  EXPECT_EQ(lockFileText(1), "         1\n");
  EXPECT_EQ(lockFileText(2147483647), "2147483647\n");
}

TEST(DeviceLockFile, ProcessIdIsReadFromEveryFormInUse) {
  std::int32_t binary = 4321;
  const std::string binaryText(reinterpret_cast<const char*>(&binary), sizeof binary);
  struct Case {
    std::string contents;
    std::optional<pid_t> pid;
  };
  const Case cases[] = {
      {"      1234\n", 1234},
      {"1234", 1234},
      {"  77 \n", 77},
      {binaryText, 4321},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"abc\n", std::nullopt},
      {"12x\n", std::nullopt},
      {"         0\n", std::nullopt},
      {"99999999999\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lockFilePid(c.contents), c.pid) << '"' << c.contents << '"';
}

// A process that has ended and not yet been reaped holds nothing: its lock is stale.
TEST(ProcessRuns, NotOnceItHasEndedThoughItIsStillListed) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_TRUE(eventually([&] {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    return all.find(") Z") != std::string::npos;
  }));
  EXPECT_FALSE(processRuns(child));
  EXPECT_TRUE(processRuns(::getpid()));
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(processRuns(child));
}

class LockDirectory : public ::testing::Test {
 protected:
  std::string lockPath() const { return dir.file(pty.lockName()); }
  TempDir dir;
  Pty pty;
};

TEST_F(LockDirectory, TakenLockNamesThisProcessAndGoesOnRelease) {
  {
    DeviceLockFile lock(dir.path().string());
    lock.take(pty.path());
    EXPECT_EQ(lock.held(), lockPath());
    EXPECT_EQ(contentsOf(lockPath()), lockFileText(::getpid()));
    struct stat st {};
    ASSERT_EQ(::stat(lockPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "every program must be able to read it";
    lock.release();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
    lock.take(pty.path());
    EXPECT_TRUE(std::filesystem::exists(lockPath()));
  }
  EXPECT_FALSE(std::filesystem::exists(lockPath())) << "the lock outlived its holder";
}

// A link to the device (such as /dev/serial/by-id/...) locks the device itself.
TEST_F(LockDirectory, LinkToTheDeviceTakesTheDevicesLock) {
  const std::string link = dir.file("link-to-line");
  std::filesystem::create_symlink(pty.path(), link);
  DeviceLockFile lock(dir.path().string());
  lock.take(link);
  EXPECT_EQ(lock.held(), lockPath());
}

void makeOld(const std::string& path) {
  // Older than the grace a lock file being made has.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
}

TEST_F(LockDirectory, LockOfARunningProcessIsRefusedNamingIt) {
  Sleeper holder;  // has the device open
  const std::string theirs = lockFileText(holder.pid());
  writeText(lockPath(), theirs);
  makeOld(lockPath());
  DeviceLockFile lock(dir.path().string());
  try {
    lock.take(pty.path());
    FAIL() << "the lock was taken from a running process";
  } catch (const DeviceInUse& refusal) {
    EXPECT_EQ(refusal.condition(), ErrorCondition::DeviceUnavailable);
    EXPECT_EQ(refusal.holder(), holder.pid());
    EXPECT_STREQ(refusal.what(),
                 (pty.path() + " is in use by process " + std::to_string(holder.pid()) + " (sleep)").c_str());
  }
  EXPECT_TRUE(lock.held().empty());
  lock.release();
  EXPECT_EQ(contentsOf(lockPath()), theirs) << "another process's lock was touched";
}

TEST_F(LockDirectory, StaleLocksAreReplaced) {
  std::int32_t gone = goneProcess();
  Sleeper numberTakenSince(false);  // runs, but does not have the device open
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"a process that has ended", lockFileText(gone)},
      {"a number another process has been given since", lockFileText(numberTakenSince.pid())},
      {"in the binary form", std::string(reinterpret_cast<const char*>(&gone), sizeof gone)},
      {"naming no process, made long ago", "garbage\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(lockPath(), c.contents);
    makeOld(lockPath());
    DeviceLockFile lock(dir.path().string());
    lock.take(pty.path());
    EXPECT_EQ(lock.held(), lockPath());
    EXPECT_EQ(contentsOf(lockPath()), lockFileText(::getpid()));
  }
}

// A program makes its lock file, then opens the device: a new lock of a running
// process is held even before the device is open.
TEST_F(LockDirectory, NewLockOfARunningProcessIsHeldBeforeItOpensTheDevice) {
  Sleeper opening(false);
  writeText(lockPath(), lockFileText(opening.pid()));
  DeviceLockFile lock(dir.path().string());
  EXPECT_THROW(lock.take(pty.path()), DeviceInUse);
  EXPECT_EQ(contentsOf(lockPath()), lockFileText(opening.pid()));
}

// Another program may have made its lock file this moment and not yet written its
// process id: not stale yet.
TEST_F(LockDirectory, FreshLockWithoutAProcessIdCountsAsHeld) {
  writeText(lockPath(), "");
  DeviceLockFile lock(dir.path().string());
  try {
    lock.take(pty.path());
    FAIL() << "a lock being written was taken over";
  } catch (const DeviceInUse& refusal) {
    EXPECT_FALSE(refusal.holder().has_value());
    EXPECT_EQ(std::string(refusal.what()), pty.path() + " is in use by another program");
  }
  EXPECT_TRUE(std::filesystem::exists(lockPath()));
}

TEST_F(LockDirectory, ReleaseLeavesALockAnotherProcessHasTakenSince) {
  Sleeper other;
  DeviceLockFile lock(dir.path().string());
  lock.take(pty.path());
  writeText(lockPath(), lockFileText(other.pid()));
  lock.release();
  EXPECT_EQ(contentsOf(lockPath()), lockFileText(other.pid()));
}

TEST_F(LockDirectory, DirectoryThatCannotBeUsedIsPassedOverQuietly) {
  for (const std::string& where : {dir.file("missing"), dir.file("a-file")}) {
    SCOPED_TRACE(where);
    writeText(dir.file("a-file"), "x");
    DeviceLockFile lock(where);
    EXPECT_NO_THROW(lock.take(pty.path()));
    EXPECT_TRUE(lock.held().empty());
  }
}

// As a user who may not write the lock directory (as /var/lock is on systems that
// keep it for group uucp): the line opens without a lock file.
TEST_F(LockDirectory, DirectoryTheUserMayNotWriteIsPassedOverQuietly) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  if (::geteuid() != 0) std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                                     std::filesystem::perm_options::remove);
  const pid_t child = ::fork();
  if (child == 0) {
    // Root writes anywhere: the child becomes nobody.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    try {
      DeviceLockFile lock(dir.path().string());
      lock.take(pty.path());
      ::_exit(lock.held().empty() ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a lock file was made, 2: it refused, 3: could not become nobody";
  EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

class LockedLine : public LockDirectory {
 protected:
  void open(TermiosSerialLine& which) { which.openLine(pty.path() + ":9600,N,8,1,CS,DS"); }
  bool exclusive() const {
    int on = 0;
    return ::ioctl(pty.slave(), TIOCGEXCL, &on) == 0 && on != 0;
  }
  // Whether another descriptor of the device could take its flock now.
  bool flockFree() const {
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  }

  LinuxClock clock;
  CountingIdle idle{clock};
  TermiosSerialLine line{clock, idle, dir.path().string()};
};

TEST_F(LockedLine, OpenLineHoldsTheDeviceUntilClosed) {
  open(line);
  EXPECT_EQ(contentsOf(lockPath()), lockFileText(::getpid()));
  EXPECT_TRUE(exclusive());
  EXPECT_FALSE(flockFree());
  line.closeLine();
  EXPECT_FALSE(std::filesystem::exists(lockPath()));
  EXPECT_FALSE(exclusive());
  EXPECT_TRUE(flockFree());
  // Opened again, as the parameters menu and a hang-up do.
  open(line);
  open(line);
  EXPECT_TRUE(std::filesystem::exists(lockPath()));
  EXPECT_TRUE(exclusive());
}

TEST_F(LockedLine, SecondLineOnTheDeviceIsRefusedNamingTheHolder) {
  open(line);
  TermiosSerialLine second(clock, idle, dir.path().string());
  const std::string expected =
      pty.path() + " is in use by process " + std::to_string(::getpid()) + " (" + processName(::getpid()) + ")";
  try {
    open(second);
    FAIL() << "the second line opened";
  } catch (const DeviceInUse& refusal) {
    EXPECT_EQ(std::string(refusal.what()), expected);
  }
  EXPECT_FALSE(second.isOpen());
  // The first keeps everything it holds.
  EXPECT_EQ(contentsOf(lockPath()), lockFileText(::getpid()));
  EXPECT_TRUE(exclusive());
  line.sendBytes("still mine");
}

// A program that takes flock only (picocom, tio): found through /proc/locks.
TEST_F(LockedLine, FlockOfAnotherDescriptorIsRefusedAndLeavesNoLockFile) {
  const int theirs = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(::flock(theirs, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(flockHolder(pty.path()), ::getpid());
  try {
    open(line);
    FAIL() << "opened a device another descriptor has locked";
  } catch (const DeviceInUse& refusal) {
    EXPECT_EQ(refusal.holder(), ::getpid());
  }
  EXPECT_FALSE(line.isOpen());
  EXPECT_FALSE(std::filesystem::exists(lockPath()));
  EXPECT_FALSE(exclusive()) << "the refused open set TIOCEXCL on another program's device";
  ::close(theirs);
  EXPECT_NO_THROW(open(line));
}

TEST_F(LockedLine, FailedOpenLeavesNoLockFile) {
  const std::string notATty = dir.file("not-a-tty");
  writeText(notATty, "x");
  EXPECT_THROW(line.openLine(notATty + ":9600,N,8,1"), Failure);
  EXPECT_FALSE(std::filesystem::exists(dir.file("LCK..not-a-tty")));
  EXPECT_FALSE(line.isOpen());
}

TEST_F(LockedLine, LineWithoutLocksOpensBesideItAndTakesNothing) {
  TermiosSerialLine unlocked(clock, idle);
  open(unlocked);
  EXPECT_FALSE(std::filesystem::exists(lockPath()));
  EXPECT_FALSE(exclusive());
  EXPECT_TRUE(flockFree());
  open(line);  // the unlocked line holds nothing that stops it
  unlocked.closeLine();
  EXPECT_TRUE(std::filesystem::exists(lockPath())) << "the unlocked line removed another's lock";
}

}  // namespace
}  // namespace corvane
