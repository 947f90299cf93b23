// The program's own files under faults, with the real program in a real terminal:
// every save killed (SIGKILL) or failed (EIO) at each of its writes, its flush and its
// rename by strace, and made on a full file system, leaves the old file or the new one,
// whole; and every start-up that cannot read or write its files, as an ordinary user,
// either runs with a note or waits in a way that Alt-X leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dialing/dial_entry.h"
#include "e2e/program_harness.h"
#include "macros/key_file.h"

namespace corvane::e2e {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "'" + text + "'"; }

bool haveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// What stays on the screen once the program has written a file, one way or the other.
const std::vector<std::string> kAfterAFailure = {"Correct and hit any key to resume..", "===DISK IS FULL===",
                                                 "Not a file the program can use."};

// One file the program writes whole: what the directory holds before, what makes the
// program write it, and the file's bytes afterwards when the save went through.
struct Save {
  const char* name;
  std::string file;                                  // the file written
  std::function<void(const fs::path&)> prepare;      // the files before (corvane.def aside)
  std::function<void(TmuxPane&)> act;                // the keys that save it, once ready
  std::string done;                                  // on the screen when the save went through
  std::function<std::optional<std::string>()> old;   // the file before (none: not there)
  std::function<std::string(const std::string&)> updated;  // the file after, for the line's device
  std::string kept = "";  // the copy of the old file the save writes first, if any
};

void PrintTo(const Save& save, std::ostream* out) { *out << save.name; }

std::string damagedDirectory() { return std::string(8192, 'x'); }
std::string initialDirectory() {
  Bytes out = encodeRecord(headerRecord()) + encodeRecord(textRecord("ATDT")) + encodeRecord(textRecord("")) +
              encodeRecord(textRecord(""));
  for (int k = 1; k <= kDirectoryEntries; ++k) out += encodeRecord(freshEntry());
  return out;
}
std::string oldSet() {
  std::string out;
  for (int k = 1; k <= 10; ++k) out += "\"old " + std::to_string(k) + "\"\r\n";
  return out + "\x1a";
}
std::string emptySet() {
  std::string out;
  for (int k = 1; k <= 10; ++k) out += "\"\"\r\n";
  return out + "\x1a";
}

void saveSettings(TmuxPane& pane) {
  pane.keys({"M-f"});
  ASSERT_TRUE(pane.waitForText("*** Enter new values")) << pane.lastDump();
  pane.type("1200");
  pane.keys({"Enter"});
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.waitForScreen([](const PaneScreen& s) { return s.row(6).find("\u2190") != std::string::npos; }))
      << pane.lastDump();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.waitForText("*** New values ok (y/n)?")) << pane.lastDump();
  pane.type("y");
  ASSERT_TRUE(pane.waitForText("*** Make these changes permanent (y/n)?")) << pane.lastDump();
  pane.type("y");
}

std::vector<Save> saves() {
  return {
      {"Settings", "corvane.def", [](const fs::path&) {}, saveSettings, "===Proceed...",
       [] { return std::nullopt; },  // filled in by the test: the settings for its line
       [](const std::string& device) {
         Settings s = settingsForDevice(device);
         setValue(s, "Baud rate", "1200");
         return defaultsFileBytes(s);
       },
       "corvane.bak"},
      {"AltKeySet", "keys.alt", [](const fs::path& dir) { writeFile(dir / "keys.alt", oldSet()); },
       [](TmuxPane& pane) {
         pane.keys({"M-u"});
         ASSERT_TRUE(pane.waitForText("SPECIFY FILENAME TO SAVE INTO===")) << pane.lastDump();
         pane.type("keys.alt");
         pane.keys({"Enter"});
       },
       "SAVED INTO:keys.alt", [] { return std::optional<std::string>(oldSet()); },
       [](const std::string&) { return emptySet(); }},
      {"DialingDirectory", "corvane.dir",
       [](const fs::path& dir) { writeFile(dir / "corvane.dir", damagedDirectory()); },
       [](TmuxPane& pane) { pane.keys({"M-d"}); }, "===DIALING DIRECTORY",
       [] { return std::optional<std::string>(damagedDirectory()); },
       [](const std::string&) { return initialDirectory(); }, "corvane.dir.bak"},
      {"KeyFile", "corvane.key",
       [](const fs::path& dir) { writeFile(dir / "corvane.key", std::string(5248, 'k')); },
       [](TmuxPane&) {},  // written at start-up
       "corvane.key was damaged", [] { return std::optional<std::string>(std::string(5248, 'k')); },
       [](const std::string&) { return initialKeyFileBytes(); }, "corvane.key.bak"},
  };
}

class SavedWhole : public ::testing::TestWithParam<Save> {
 protected:
  ProgramOnLine run;
  TempDir traces;  // strace's log, out of the program's directory

  std::string settingsBytes() { return defaultsFileBytes(settingsForDevice(run.line.devicePath())); }
  std::optional<std::string> oldBytes() {
    return std::string(GetParam().file) == "corvane.def" ? std::optional<std::string>(settingsBytes())
                                                         : GetParam().old();
  }
  std::string newBytes() { return GetParam().updated(run.line.devicePath()); }

  void prepare() {
    fs::remove_all(run.dir.path());
    fs::create_directory(run.dir.path());
    writeFile(run.dir / "corvane.def", settingsBytes());
    GetParam().prepare(run.dir.path());
  }

  // Runs the program under strace, the fault `inject` given for the syscalls on the new
  // copies (".NAME.new") of the file and of the copy of the old one kept first, and
  // makes it save; the log of those syscalls.
  std::string saveUnder(const std::string& inject) {
    prepare();
    const std::string log = (traces / "trace.log").string();
    // LeakSanitizer cannot look at a traced process (a sanitizer build's program).
    std::string command = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 exec strace -f -qq -o " + quoted(log);
    for (const std::string& name : {GetParam().file, GetParam().kept}) {
      if (name.empty()) continue;
      const std::string copy = "." + name + ".new";
      command += " -P " + quoted((run.dir / copy).string()) + " -P " + quoted(copy);
    }
    command += " -e trace=write,fsync,rename";
    if (!inject.empty()) command += " -e inject=" + inject;
    command += " " + quoted(CORVANE_BINARY);
    run.pane.emplace(run.dir.path(), command);
    TmuxPane& pane = *run.pane;
    if (GetParam().done != "corvane.key was damaged") {
      EXPECT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
      GetParam().act(pane);
    }
    // The save has ended: the program was killed, said it failed, or went on.
    EXPECT_TRUE(pane.waitForScreen([&](const PaneScreen& s) {
      if (s.contains(GetParam().done)) return true;
      for (const std::string& t : kAfterAFailure)
        if (s.contains(t)) return true;
      return pane.paneDead();
    })) << pane.lastDump();
    run.pane.reset();
    return readFile(log).value_or("");
  }

  std::optional<std::string> fileNow() { return readFile(run.dir / GetParam().file); }
  // The copy kept first: not made, or whole (the old file's bytes).
  void expectKeptWholeOrNone() {
    if (GetParam().kept.empty()) return;
    const std::optional<std::string> kept = readFile(run.dir / GetParam().kept);
    if (kept) {
      EXPECT_EQ(kept, oldBytes()) << GetParam().kept;
    }
  }
};

int countOf(const std::string& log, const std::string& call) {
  int n = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(" " + call + "(") != std::string::npos) ++n;
  return n;
}

TEST_P(SavedWhole, KilledOrFailedAtEachWriteItIsTheOldFileOrTheNew) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
  // The save as it runs untouched: how many writes and flushes it makes.
  const std::string clean = saveUnder("");
  EXPECT_EQ(fileNow(), newBytes()) << clean;
  const int writes = countOf(clean, "write"), flushes = countOf(clean, "fsync");
  const int copies = GetParam().kept.empty() ? 1 : 2;
  ASSERT_GE(writes, copies) << clean;
  ASSERT_EQ(countOf(clean, "rename"), copies) << clean;
  expectKeptWholeOrNone();
  if (copies == 2) {
    EXPECT_EQ(readFile(run.dir / GetParam().kept), oldBytes());
  }
  EXPECT_FALSE(fs::exists(run.dir / ("." + GetParam().file + ".new")));

  std::vector<std::string> faults;
  for (const char* how : {"error=EIO", "signal=SIGKILL"}) {
    for (int n = 1; n <= writes; ++n) faults.push_back("write:" + std::string(how) + ":when=" + std::to_string(n));
    for (int n = 1; n <= flushes; ++n) faults.push_back("fsync:" + std::string(how) + ":when=" + std::to_string(n));
    for (int n = 1; n <= copies; ++n) faults.push_back("rename:" + std::string(how) + ":when=" + std::to_string(n));
  }
  for (const std::string& fault : faults) {
    SCOPED_TRACE(fault);
    const std::string log = saveUnder(fault);
    const bool reached = log.find("(INJECTED)") != std::string::npos || log.find("+++ killed by SIGKILL +++") != std::string::npos;
    ASSERT_TRUE(reached) << "the fault did not reach the save:\n" << log;
    // The fault came before the rename took effect: the old file, whole, and the new
    // copy gone or (after a kill) left to be taken over by the next save.
    EXPECT_EQ(fileNow(), oldBytes());
    expectKeptWholeOrNone();
    if (fault.find("EIO") != std::string::npos) {
      EXPECT_FALSE(fs::exists(run.dir / ("." + GetParam().file + ".new")));
    }
  }
}

// The file system itself full: the save fails with the message for a full disk and the
// old file stays whole; with room again the same save goes through.
TEST_P(SavedWhole, OnAFullFileSystemItIsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  prepare();
  const std::string here = run.dir.path().string();
  if (::mount("tmpfs", here.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs mount here";
  struct Unmount {
    ProgramOnLine& run;
    std::string where;
    ~Unmount() {
      run.pane.reset();
      ::umount2(where.c_str(), MNT_DETACH);
    }
  } unmount{run, here};
  ::chmod(here.c_str(), 0700);
  writeFile(run.dir / "corvane.def", settingsBytes());
  GetParam().prepare(run.dir.path());
  // Every block taken.
  {
    const int fd = ::open((run.dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }
  run.pane.emplace(run.dir.path(), "exec " + quoted(CORVANE_BINARY));
  TmuxPane& pane = *run.pane;
  if (GetParam().done != "corvane.key was damaged") {
    ASSERT_TRUE(pane.waitForText(kProceed)) << pane.lastDump();
    GetParam().act(pane);
  }
  ASSERT_TRUE(pane.waitForScreen([&](const PaneScreen& s) {
    for (const std::string& t : kAfterAFailure)
      if (s.contains(t)) return true;
    return false;
  })) << pane.lastDump();
  EXPECT_FALSE(pane.screen().contains(GetParam().done)) << pane.lastDump();
  EXPECT_EQ(fileNow(), oldBytes());
  expectKeptWholeOrNone();
  EXPECT_FALSE(fs::exists(run.dir / ("." + GetParam().file + ".new")));
  // Room again: the next save goes through.
  run.pane.reset();
  fs::remove(run.dir / "filler");
  run.pane.emplace(run.dir.path(), "exec " + quoted(CORVANE_BINARY));
  if (GetParam().done != "corvane.key was damaged") {
    ASSERT_TRUE(run.pane->waitForText(kProceed)) << run.pane->lastDump();
    GetParam().act(*run.pane);
  }
  ASSERT_TRUE(run.pane->waitForText(GetParam().done)) << run.pane->lastDump();
  EXPECT_EQ(fileNow(), newBytes());
}

INSTANTIATE_TEST_SUITE_P(Files, SavedWhole, ::testing::ValuesIn(saves()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Start-up as an ordinary user -------------------------------------------------

constexpr uid_t kNobody = 65534;

// The program run as the user nobody in a directory of root's, which that user may
// enter and read but not write; the line given on the command line.
class AsUser : public ::testing::Test {
 protected:
  ProgramOnLine run;
  TempDir ended;  // the program's exit status, written by the shell around it

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
    if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    ::chmod(run.dir.path().c_str(), 0755);
    ::chmod(run.line.devicePath().c_str(), 0666);
  }
  // `options` go before the device, as given (quoted by the caller).
  void startAsUser(const std::string& options = "") {
    const std::string status = (ended / "status").string();
    std::filesystem::remove(status);
    run.pane.emplace(run.dir.path(), "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" +
                                         std::to_string(kNobody) + " --clear-groups " + quoted(CORVANE_BINARY) +
                                         " " + options + " " + quoted(run.line.devicePath()) + "; echo $? >" + quoted(status + ".tmp") +
                                         "; mv " + quoted(status + ".tmp") + " " + quoted(status));
  }
  TmuxPane& pane() { return *run.pane; }
  // The program's exit status once it has ended.
  std::optional<std::string> exitStatus() {
    waitFor([&] { return fs::exists(ended / "status"); });
    return readFile(ended / "status");
  }

  // Alt-X, then "y": the program ends as the exit command ends it.
  void leaveWithAltX() {
    pane().keys({"M-x"});
    ASSERT_TRUE(pane().waitForText("Do you want to do this (y/n)?")) << pane().lastDump();
    pane().type("y");
    EXPECT_EQ(exitStatus(), "0\n") << pane().lastDump();
  }
};

// A folder the user may not write, chosen with -C: corvane.key cannot be made there, nor
// corvane.def; the program runs with the settings in memory and says that changes are
// not saved.
TEST_F(AsUser, AFolderThatCannotBeWrittenGivesANoteAndTheProgramRuns) {
  startAsUser("-C " + quoted(run.dir.path().string()));
  ASSERT_TRUE(pane().waitForText(kProceed)) << pane().lastDump();
  const PaneScreen s = pane().screen();
  EXPECT_TRUE(s.contains("*** corvane.def cannot be written: changes to the settings will not be saved.")) << s.dump();
  EXPECT_TRUE(s.contains("(write corvane.def: Permission denied)")) << s.dump();
  EXPECT_TRUE(s.contains("*** corvane.key cannot be written: changes to the keys will not be saved.")) << s.dump();
  EXPECT_TRUE(s.contains("(write corvane.key: Permission denied)")) << s.dump();
  EXPECT_FALSE(s.contains("Correct and hit any key")) << s.dump();
  EXPECT_EQ(std::vector<std::string>{}, [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(run.dir.path())) names.push_back(e.path().filename());
    return names;
  }());
  leaveWithAltX();
}

// corvane.key that the user may read but not write: loaded, and nothing said.
TEST_F(AsUser, AKeyFileThatMayOnlyBeReadLoads) {
  writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath())));
  std::string keys = "INITIALIII" + std::string(118, ' ');
  std::string f1 = "from F1";
  f1.resize(126, ' ');
  keys += f1 + std::string("\x07\x00", 2);
  for (int k = 2; k <= 40; ++k) keys += std::string(126, ' ') + std::string(2, '\0');
  writeFile(run.dir / "corvane.key", keys);
  ::chmod((run.dir / "corvane.key").c_str(), 0444);
  startAsUser();
  ASSERT_TRUE(pane().waitForText(kProceed)) << pane().lastDump();
  EXPECT_FALSE(pane().screen().contains("corvane.key")) << pane().lastDump();
  pane().keys({"F1"});
  EXPECT_NE(run.line.receiveUntil("from F1").find("from F1"), std::string::npos);
  EXPECT_EQ(readFile(run.dir / "corvane.key"), keys);
  leaveWithAltX();
}

// Something that is no file where corvane.def or corvane.key should be: a clear note,
// nothing opened that would block, nothing replaced, and the program runs.
TEST_F(AsUser, ASettingsFileThatIsNoFileIsSaidSo) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
  } kinds[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
  };
  for (const char* file : {"corvane.def", "corvane.key"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(file) + " " + kind.name);
      run.pane.reset();
      for (const char* name : {"corvane.def", "corvane.key"}) {
        std::error_code ignored;
        fs::remove_all(run.dir / name, ignored);
      }
      writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath())));
      writeFile(run.dir / "corvane.key", initialKeyFileBytes());
      fs::remove(run.dir / file);
      kind.make(run.dir / file);
      startAsUser();
      ASSERT_TRUE(pane().waitForText(kProceed)) << pane().lastDump();
      const std::string note = std::string("*** ") + file + " is not a file: the " +
                               (file == std::string("corvane.def") ? "factory settings are used" : "function keys are empty") +
                               " and not saved.";
      EXPECT_TRUE(pane().screen().contains(note)) << pane().lastDump();
      EXPECT_FALSE(pane().screen().contains("NON-RECOVERABLE")) << pane().lastDump();
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(run.dir / file))) << "replaced";
      leaveWithAltX();
    }
  }
}

// A corvane.def the user may not read: the drive message waits for the user to mend it.
// A key tries again (and waits again); Alt-X leaves.
TEST_F(AsUser, TheDriveMessageAtStartUpIsLeftWithAltX) {
  writeFile(run.dir / "corvane.def", defaultsFileBytes(settingsForDevice(run.line.devicePath())));
  ::chmod((run.dir / "corvane.def").c_str(), 0600);
  startAsUser();
  ASSERT_TRUE(pane().waitForText("Correct and hit any key to resume..")) << pane().lastDump();
  EXPECT_TRUE(pane().screen().contains("(open corvane.def: Permission denied)")) << pane().lastDump();
  EXPECT_TRUE(pane().screen().contains("(Alt-X leaves the program)")) << pane().lastDump();
  const int at = pane().screen().rowWith("Correct and hit any key to resume..");
  pane().type("x");
  ASSERT_TRUE(pane().waitForScreen([&](const PaneScreen& s) {
    return s.row(at + 4) == "Correct and hit any key to resume..";  // the message once more
  })) << pane().lastDump();
  pane().keys({"M-x"});
  EXPECT_EQ(exitStatus(), "0\n") << pane().lastDump();
  EXPECT_TRUE(pane().screen().contains("(returning to DOS)")) << pane().lastDump();
}

}  // namespace
}  // namespace corvane::e2e
