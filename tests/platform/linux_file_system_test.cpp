/*
 * Runs LinuxFileSystem on real files and checks how DOS-style names find them and which error
 * condition each Linux failure becomes. The fixture gives each test a temporary directory and a
 * file system object, and relative names resolve in that directory. Situations that need a private
 * mount, another user or a low descriptor limit are set up in forked children by inChild(), which
 * brings a Failure back as an exit status. Where the system does not permit the set-up, the child
 * returns kSkip and the test is skipped.
 */
#include "platform/linux_file_system.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "failure_condition.h"
#include "platform/dos_path.h"
#include "platform/fault_file_system.h"
#include "temp_dir.h"

namespace corvane {
namespace {

// Both members are made anew for each test, the directory before the file system that works in it.
class LinuxFileSystemTest : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem fs;
};

// Runs `action` in a child process and gives its exit status; the child reports the
// condition it failed with as its status, 0 when nothing failed.
int inChild(const std::function<int()>& action) {
  // A separate process, because a changed user, mount namespace or descriptor limit could not be
  // undone in the test program; here it ends with the child.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves by _exit below, so it neither returns into the rest of the test nor runs
    // the exit handlers copied from the parent.
    int code = 0;
    try {
      code = action();
    } catch (const Failure& f) {
      code = f.number();
    } catch (...) {
      // Marks an exception other than Failure.
      code = 250;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit status carries only eight bits, so the numbers returned by an action must stay below
  // 256. 255 stands for a child that did not exit by itself, for example one ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Must differ from 250 and 255, which inChild() gives itself, and from each condition number, or a
// real failure would pass for a skipped test.
constexpr int kSkip = 249;

TEST_F(LinuxFileSystemTest, RecordsRoundTripPaddedWithHolesAndEnd) {
  auto file = fs.open("B:DATA.REC", OpenMode::Records);
  file->writeRecord(1, std::string(128, 'a'));
  // Record 2 is never written: the file still grows to three records, 384 bytes, and the hole
  // reads as NULs. "short" is filled up to 128 bytes.
  file->writeRecord(3, "short");
  EXPECT_EQ(file->recordCount(), 3);
  EXPECT_EQ(file->size(), 3 * 128);
  file->close();

  auto again = fs.open("data.rec", OpenMode::Records);
  EXPECT_EQ(again->readRecord(1), std::string(128, 'a'));
  EXPECT_EQ(again->readRecord(2), std::string(128, '\0'));
  EXPECT_EQ(again->readRecord(3), "short" + std::string(123, '\0'));
  // One record past the end is an error and not an empty record.
  EXPECT_EQ(conditionOf([&] { again->readRecord(4); }), ErrorCondition::InputPastEnd);
  again->writeRecord(1, "b");  // rewriting a record keeps the others
  EXPECT_EQ(again->readRecord(1), "b" + std::string(127, '\0'));
  EXPECT_EQ(again->readRecord(3).substr(0, 5), "short");
  // Several records in one write, the last padded; those around them stay.
  again->writeRecords(2, std::string(128, 'c') + "dd");
  // The 130 bytes just written fill record 2 and begin record 3. The rest of record 3 becomes
  // NULs, so nothing of the old "short" may show behind "dd".
  EXPECT_EQ(again->readRecord(1), "b" + std::string(127, '\0'));
  EXPECT_EQ(again->readRecord(2), std::string(128, 'c'));
  EXPECT_EQ(again->readRecord(3), "dd" + std::string(126, '\0'));
  EXPECT_EQ(again->recordCount(), 3);
  // Records are numbered from 1.
  EXPECT_EQ(conditionOf([&] { again->writeRecords(0, "x"); }), ErrorCondition::IllegalFunctionCall);
  again->close();
}

// Several records in one read, as the plain file and the default of a wrapping file
// give them: fewer where the file ends, the short last one padded.
TEST_F(LinuxFileSystemTest, RecordsReadTogetherStopAtTheEnd) {
  // 258 bytes, which makes two full records and a third with two bytes.
  writeFile("keys.rec", std::string(128, 'a') + std::string(128, 'b') + "cc");
  auto plain = fs.open("KEYS.REC", OpenMode::Records);
  FaultFileSystem faults(fs);
  auto wrapped = faults.open("KEYS.REC", OpenMode::Records);
  // The plain file and the wrapped one go through the same checks, so the two ways of reading
  // cannot drift apart.
  for (File* file : {plain.get(), wrapped.get()}) {
    EXPECT_EQ(file->readRecords(1, 2), std::string(128, 'a') + std::string(128, 'b'));
    // Of the 41 records asked for only two exist from record 2 on, so 256 bytes come back.
    EXPECT_EQ(file->readRecords(2, 41), std::string(128, 'b') + "cc" + std::string(126, '\0'));
    // Unlike readRecord(), a read that begins past the end gives an empty string and does not
    // throw.
    EXPECT_EQ(file->readRecords(4, 3), "");
    EXPECT_EQ(conditionOf([&] { file->readRecords(0, 1); }), ErrorCondition::IllegalFunctionCall);
  }
  // Set after the file was opened, so the fault has to reach files already open and not only later
  // calls of open().
  faults.setNotReady(true);
  EXPECT_EQ(conditionOf([&] { wrapped->readRecords(1, 2); }), ErrorCondition::DiskNotReady);
}

TEST_F(LinuxFileSystemTest, ShortLastRecordReadsPaddedWithNuls) {
  writeFile("odd.bin", std::string(128, 'x') + "yz");
  auto file = fs.open("ODD.BIN", OpenMode::Input);
  // 130 bytes count as two records: a partial one at the end is rounded up.
  EXPECT_EQ(file->recordCount(), 2);
  EXPECT_EQ(file->readRecord(2), "yz" + std::string(126, '\0'));
  EXPECT_EQ(conditionOf([&] { file->readRecord(3); }), ErrorCondition::InputPastEnd);
  EXPECT_EQ(file->read(100), std::string(100, 'x'));  // sequential reading is independent
  // The second read gets the 30 bytes left of 130, and the third an empty string, which is how
  // sequential reading shows the end.
  EXPECT_EQ(file->read(100), std::string(28, 'x') + "yz");
  EXPECT_EQ(file->read(100), "");
}

TEST_F(LinuxFileSystemTest, OutputTruncatesAppendAppendsInputNeedsTheFile) {
  EXPECT_EQ(conditionOf([&] { fs.open("LOG.TXT", OpenMode::Input); }), ErrorCondition::FileNotFound);
  auto out = fs.open("LOG.TXT", OpenMode::Output);
  out->write("first\r\n");
  out->close();
  auto more = fs.open("log.txt", OpenMode::Append);  // the existing file, whatever its case
  more->write("second\r\n");
  more->close();
  EXPECT_EQ(readFile("LOG.TXT"), "first\r\nsecond\r\n");
  // The host file system distinguishes case, so this proves that appending made no second file
  // beside LOG.TXT.
  EXPECT_FALSE(std::filesystem::exists("log.txt"));

  auto fresh = fs.open("b:log.txt", OpenMode::Output);
  fresh->write("new");
  fresh->close();
  EXPECT_EQ(readFile("LOG.TXT"), "new");
}

TEST_F(LinuxFileSystemTest, ExistingFilesFoundIgnoringCaseNewFilesNamedAsGiven) {
  std::filesystem::create_directories("Letters/Old");
  writeFile("Letters/Old/Draft.Txt", "hello");
  auto in = fs.open("B:LETTERS\\OLD\\DRAFT.TXT", OpenMode::Input);
  EXPECT_EQ(in->read(10), "hello");
  in->close();
  // A drive letter before an absolute path, with forward slashes, must lead to the same file.
  std::string absolute = "C:" + dir.path().string() + "/letters/old/draft.txt";
  EXPECT_EQ(fs.open(absolute, OpenMode::Input)->read(10), "hello");

  // The directory is matched ignoring case, so the file lands in the existing Letters; its own
  // name is new and keeps the case given.
  auto created = fs.open("letters\\New.Txt", OpenMode::Output);
  created->close();
  EXPECT_TRUE(std::filesystem::exists("Letters/New.Txt"));
  EXPECT_TRUE(fs.exists("LETTERS\\NEW.TXT"));
  EXPECT_FALSE(fs.exists("LETTERS"));  // a directory is no file
  EXPECT_FALSE(fs.exists("LETTERS\\NONE.TXT"));
  // A digit is no drive letter, and exists() answers such a name with false instead of throwing.
  EXPECT_FALSE(fs.exists("1:X"));
}

TEST_F(LinuxFileSystemTest, BadNamesAndMisuse) {
  std::filesystem::create_directory("sub");
  // SUB is here because it names a directory, and the lone backslash because it names the root.
  for (const char* name : {"", "B:", "1:FILE", "*.TXT", "LETTER?.TXT", "SUB", "\\"})
    EXPECT_EQ(conditionOf([&] { fs.open(name, OpenMode::Input); }), ErrorCondition::BadFileName) << name;
  EXPECT_EQ(conditionOf([&] { fs.open("SUB", OpenMode::Output); }), ErrorCondition::BadFileName);

  // The comma operator makes the file before it is opened, as Input does not create one.
  auto in = (writeFile("in.txt", "abc"), fs.open("IN.TXT", OpenMode::Input));
  EXPECT_EQ(conditionOf([&] { in->write("x"); }), ErrorCondition::IllegalFunctionCall);
  EXPECT_EQ(conditionOf([&] { in->readRecord(0); }), ErrorCondition::IllegalFunctionCall);
  auto records = fs.open("R.REC", OpenMode::Records);
  EXPECT_EQ(conditionOf([&] { records->writeRecord(1, std::string(129, 'x')); }), ErrorCondition::IllegalFunctionCall);
  // The record of 129 bytes is refused as a whole: its first 128 bytes are not written either.
  EXPECT_EQ(records->size(), 0);
  in->close();
  EXPECT_EQ(conditionOf([&] { in->read(1); }), ErrorCondition::BadFileNumber);
}

TEST_F(LinuxFileSystemTest, ListMatchesPatternsSorted) {
  for (const char* name : {"b.txt", "A.TXT", "c.doc", "readme", "Longer-Name.txt", ".hidden.txt"}) writeFile(name, "x");
  std::filesystem::create_directories("Sub.txt");  // a directory is not listed
  std::filesystem::create_directories("Data");
  writeFile("Data/Inner.DOC", "x");
  std::string here = dir.path().string();

  using Names = std::vector<Bytes>;
  // Names are expected sorted without regard to case, so Longer-Name.txt stands between c.doc and
  // readme; the hidden file and the directories are left out. As in DOS, "*" alone matches only
  // names without an extension, while "*.*" matches those as well.
  struct Case {
    std::string pattern;
    Names names;
  } cases[] = {
      {"B:*.TXT", {"A.TXT", "b.txt", "Longer-Name.txt"}},
      {"*.*", {"A.TXT", "b.txt", "c.doc", "Longer-Name.txt", "readme"}},
      {"*", {"readme"}},
      {"?.txt", {"A.TXT", "b.txt"}},
      {"LONGER*.*", {"Longer-Name.txt"}},
      {"C:" + here + "\\*.DOC", {"c.doc"}},
      {"b:DATA\\*.*", {"Inner.DOC"}},
      {"\\" + here.substr(1) + "/data/*.doc", {"Inner.DOC"}},
      {"readme", {"readme"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.list(c.pattern), c.names) << c.pattern;
  // A pattern without a match throws FileNotFound instead of giving an empty list. SUB.TXT does
  // exist, but as a directory.
  for (const char* none : {"*.XYZ", "NODIR\\*.*", "B:", "DATA\\", "SUB.TXT"})
    EXPECT_EQ(conditionOf([&] { fs.list(none); }), ErrorCondition::FileNotFound) << none;
}

TEST_F(LinuxFileSystemTest, RemoveDeletesTheFileFoundIgnoringCase) {
  writeFile("Old.Txt", "x");
  fs.remove("B:OLD.TXT");
  EXPECT_FALSE(std::filesystem::exists("Old.Txt"));
  EXPECT_EQ(conditionOf([&] { fs.remove("OLD.TXT"); }), ErrorCondition::FileNotFound);
  writeFile("keep.txt", "x");
  // A pattern is refused before anything is deleted, though keep.txt would match it.
  EXPECT_EQ(conditionOf([&] { fs.remove("*.TXT"); }), ErrorCondition::BadFileName);
  EXPECT_TRUE(std::filesystem::exists("keep.txt"));
}

TEST_F(LinuxFileSystemTest, DirectoriesChangedAndReadInDosForm) {
  std::filesystem::create_directories("Letters/Old");
  writeFile("plain.txt", "x");
  std::string here = dir.path().string();
  Bytes answer = "untouched";

  EXPECT_EQ(fs.currentDirectory("B:", answer), 0);
  EXPECT_EQ(answer, dosDirectoryText(here));
  EXPECT_EQ(fs.changeDirectory("\\"), 0);
  EXPECT_EQ(fs.currentDirectory("b", answer), 0);
  // The answer leaves out the leading backslash, so the root is the empty string; dosHere below
  // puts the backslash back in front to get an absolute path.
  EXPECT_EQ(answer, "");
  EXPECT_EQ(std::filesystem::current_path(), "/");

  std::string dosHere = "\\" + dosDirectoryText(here);
  EXPECT_EQ(fs.changeDirectory(dosHere + "\\LETTERS\\old"), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(here) / "Letters/Old");
  // Any drive letter stands for the one current directory, and the answer shows the names as they
  // are on disk, not as they were typed.
  EXPECT_EQ(fs.currentDirectory("Z:", answer), 0);
  EXPECT_EQ(answer, dosHere.substr(1) + "\\Letters\\Old");
  EXPECT_EQ(fs.changeDirectory("..\\.."), 0);
  EXPECT_EQ(std::filesystem::current_path(), here);

  struct Case {
    std::string path;
    int code;
  } changes[] = {{"\\NO\\SUCH\\DIR", 3}, {"plain.txt", 3}, {"", 3}, {"1:\\", 3}, {"B:LETTERS", 0}};
  for (const Case& c : changes) EXPECT_EQ(fs.changeDirectory(c.path), c.code) << c.path;

  answer = "untouched";
  // Each of these lacks a valid drive letter: the call reports 15 and must leave the caller's
  // string alone.
  for (const char* drive : {"", "1:", ":", "@"}) EXPECT_EQ(fs.currentDirectory(drive, answer), 15) << drive;
  EXPECT_EQ(answer, "untouched");
}

TEST_F(LinuxFileSystemTest, FullDiskIsDiskFull) {
  std::string here = dir.path().string();
  int code = inChild([&] {
    // A private mount namespace with a tmpfs of 8 KiB over this directory; needs privilege.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", here.c_str(), "tmpfs", 0, "size=8k") != 0 || ::chdir(here.c_str()) != 0)
      return kSkip;
    LinuxFileSystem inside;
    // The mount belongs to this outer child and disappears with its namespace. The writes run in
    // children of their own, so each condition arrives as a number that can be checked here.
    const int full = inChild([&] {
      auto out = inside.open("BIG.TXT", OpenMode::Output);
      for (int k = 0; k < 64; ++k) out->write(std::string(1024, 'x'));
      return 0;
    });
    // A result of 0, meaning that 64 KiB fitted into 8, also goes back from here and fails the
    // comparison at the end.
    if (full != conditionNumber(ErrorCondition::DiskFull)) return full;
    return inChild([&] {
      auto records = inside.open("BIG.TXT", OpenMode::Records);
      // The file left by the first child holds at most 8 KiB, which is 64 records. Rewriting those
      // needs no new space, so the loop runs far enough beyond them to make the file grow.
      for (long k = 1; k < 512; ++k) records->writeRecord(k, "data");
      return 0;
    });
  });
  // Skipping has to happen here in the parent, since the child can only hand over a status.
  if (code == kSkip) GTEST_SKIP() << "no privilege for a tmpfs mount";
  EXPECT_EQ(code, conditionNumber(ErrorCondition::DiskFull));
}

// A FIFO would block the open (and with it the whole program, its terminal raw), and a
// device such as /dev/zero never ends: what is not a regular file is refused in every
// mode, and nothing is truncated or created through a link to it.
TEST_F(LinuxFileSystemTest, WhatIsNotARegularFileIsRefused) {
  ASSERT_EQ(::mkfifo("pipe.def", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero.def");
  std::filesystem::create_directory("dir.def");
  for (const char* name : {"PIPE.DEF", "ZERO.DEF", "DIR.DEF"}) {
    for (OpenMode mode : {OpenMode::Input, OpenMode::Output, OpenMode::Append, OpenMode::Records}) {
      EXPECT_EQ(conditionOf([&] { fs.open(name, mode); }), ErrorCondition::BadFileName) << name;
    }
  }
  // Output could have replaced the FIFO with a plain file; it must still be one.
  EXPECT_TRUE(std::filesystem::is_fifo("pipe.def"));
}

TEST_F(LinuxFileSystemTest, ReadOnlyFileSystemIsWriteProtected) {
  writeFile("old.txt", "x");
  std::string here = dir.path().string();
  int code = inChild([&] {
    // A private mount namespace with this directory bound read-only; needs privilege.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, here.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      return kSkip;
    // Until this call the current directory is still the writable one beneath the mount, and
    // relative names would go there.
    if (::chdir(here.c_str()) != 0) return kSkip;  // into the read-only mount on top
    LinuxFileSystem inside;
    for (OpenMode mode : {OpenMode::Output, OpenMode::Append, OpenMode::Records}) {
      // The comma expression gives 0 when the open succeeds, so a mode that is wrongly allowed is
      // reported as 0 and fails the test.
      int failed = inChild([&] { return (inside.open("NEW.TXT", mode), 0); });
      if (failed != conditionNumber(ErrorCondition::DiskWriteProtected)) return failed;
    }
    return inChild([&] { return (inside.remove("OLD.TXT"), 0); });
  });
  if (code == kSkip) GTEST_SKIP() << "no privilege for a read-only bind mount";
  EXPECT_EQ(code, conditionNumber(ErrorCondition::DiskWriteProtected));
  EXPECT_TRUE(std::filesystem::exists("old.txt"));
}

TEST_F(LinuxFileSystemTest, DirectoryWithoutWritePermissionIsWriteProtected) {
  std::filesystem::create_directory("locked");
  writeFile("locked/old.txt", "x");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod("locked", 0555);
  // The mode 0755 lets the child pass through the temporary directory as another user, and 0555
  // lets it look names up in "locked" but not add or remove any.
  int code = inChild([&] {
    // Root writes through permission bits, so the child becomes an ordinary user.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kSkip;
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group.
    LinuxFileSystem asUser;
    int created = inChild([&] { return (asUser.open("LOCKED\\NEW.TXT", OpenMode::Output), 0); });
    if (created != conditionNumber(ErrorCondition::DiskWriteProtected)) return created;
    // Removing a file takes write permission on its directory, so the mode of old.txt itself plays
    // no part.
    return inChild([&] { return (asUser.remove("LOCKED\\OLD.TXT"), 0); });
  });
  ::chmod("locked", 0755);
  if (code == kSkip) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_EQ(code, conditionNumber(ErrorCondition::DiskWriteProtected));
  EXPECT_TRUE(std::filesystem::exists("locked/old.txt"));
}

// The names in the directory, sorted: nothing left beside the file after a replacement.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
  // The iterator gives hidden names too, so a leftover such as ".corvane.dir.new" would show. Its
  // order is unspecified, hence the sort, which compares bytes and puts NEW.DEF before
  // corvane.def.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LinuxFileSystemTest, ReplaceWholeCreatesOrReplacesAndLeavesNothingBeside) {
  fs.replaceWhole("B:NEW.DEF", "first");
  EXPECT_EQ(readFile("NEW.DEF"), "first");
  // An existing file is found ignoring case, and keeps its permissions.
  writeFile("corvane.def", std::string(5000, 'o'));
  ASSERT_EQ(::chmod("corvane.def", 0640), 0);
  // The old contents are 5000 bytes and the new ones five, so a tail of the old file would show.
  fs.replaceWhole("CORVANE.DEF", "short");
  EXPECT_EQ(readFile("corvane.def"), "short");
  EXPECT_EQ(std::filesystem::status("corvane.def").permissions(), static_cast<std::filesystem::perms>(0640));
  // Empty contents are valid and leave an empty file, not a missing one.
  fs.replaceWhole("corvane.def", "");
  EXPECT_EQ(readFile("corvane.def"), "");
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{"NEW.DEF", "corvane.def"}));
}

TEST_F(LinuxFileSystemTest, ReplaceWholeThroughALinkReplacesTheFileItNames) {
  std::filesystem::create_directory("kept");
  writeFile("kept/corvane.key", "old");
  std::filesystem::create_symlink("kept/corvane.key", "corvane.key");
  fs.replaceWhole("corvane.key", "new");
  // Renaming the new file over the link itself would leave a plain file here and the old contents
  // in "kept".
  EXPECT_TRUE(std::filesystem::is_symlink("corvane.key"));
  EXPECT_EQ(readFile("kept/corvane.key"), "new");
  EXPECT_EQ(namesIn("kept"), std::vector<std::string>{"corvane.key"});
}

TEST_F(LinuxFileSystemTest, ReplaceWholeRefusesWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo("pipe.def", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "zero.def");
  std::filesystem::create_directory("dir.def");
  // A link to itself can never be resolved, so it must end in an error and not in an endless
  // search.
  std::filesystem::create_symlink("loop.def", "loop.def");
  for (const char* name : {"PIPE.DEF", "ZERO.DEF", "DIR.DEF", "LOOP.DEF", "*.DEF"}) {
    EXPECT_EQ(conditionOf([&] { fs.replaceWhole(name, "bytes"); }), ErrorCondition::BadFileName) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo("pipe.def"));
  EXPECT_TRUE(std::filesystem::is_directory("dir.def"));
  // The same four names as before, so the refusals left no temporary file either.
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{"dir.def", "loop.def", "pipe.def", "zero.def"}));
}

// A save killed before its rename leaves ".NAME.new" behind: the next one removes it.
// One whose owner still holds its lock is another save under way: that one is refused
// and nothing changes.
TEST_F(LinuxFileSystemTest, ReplaceWholeTakesOverALeftTemporaryButNotOneInUse) {
  writeFile("corvane.dir", "old");
  writeFile(".corvane.dir.new", "half of a killed sav");
  fs.replaceWhole("corvane.dir", "new");
  EXPECT_EQ(readFile("corvane.dir"), "new");
  EXPECT_EQ(namesIn("."), std::vector<std::string>{"corvane.dir"});

  writeFile(".corvane.dir.new", "");
  // A flock lock belongs to the open file and not to the process, so this one also blocks a second
  // open of the same file within this test.
  const int held = ::open(".corvane.dir.new", O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  try {
    fs.replaceWhole("corvane.dir", "newer");
    ADD_FAILURE() << "replaced while another save held the file";
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), ErrorCondition::DiskNotReady);
    // The message names the file that the caller asked for, not the temporary one that was locked.
    EXPECT_STREQ(f.what(), "write corvane.dir: Device or resource busy");
  }
  ::close(held);
  EXPECT_EQ(readFile("corvane.dir"), "new");
}

// A full disk at any point of the write: the old file whole, nothing left beside it,
// and the failure names the user's file.
TEST_F(LinuxFileSystemTest, ReplaceWholeOnAFullDiskKeepsTheOldFile) {
  std::string here = dir.path().string();
  int code = inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", here.c_str(), "tmpfs", 0, "size=64k") != 0 || ::chdir(here.c_str()) != 0)
      return kSkip;
    LinuxFileSystem inside;
    const std::string old(3000, 'o');
    inside.replaceWhole("corvane.def", old);
    // The rest of the disk filled but for one page: a new file of two pages stops halfway.
    auto filler = inside.open("filler", OpenMode::Output);
    // With pages of 4096 bytes the disk has 16: the filler takes 14 and the old file one, which
    // leaves one free. The 5000 bytes tried below need two and the 40000 need ten, so one write
    // stops near its end and the other near its start.
    filler->write(std::string(64 * 1024 - 2 * 4096, 'f'));
    filler->close();
    for (std::size_t size : {std::size_t{5000}, std::size_t{40000}}) {
      try {
        inside.replaceWhole("corvane.def", std::string(size, 'n'));
        // Each step has its own number, so the status in the failure message tells which check did
        // not hold.
        return 1;  // it should not have fitted
      } catch (const Failure& f) {
        if (f.condition() != ErrorCondition::DiskFull) return 2;
        if (std::string(f.what()) != "write corvane.def: No space left on device") return 3;
      }
      if (readFile("corvane.def") != old) return 4;
      // This also guards the next round: a temporary file left by the first size would use up the
      // free page.
      if (namesIn(".") != std::vector<std::string>{"corvane.def", "filler"}) return 5;
    }
    return 0;
  });
  if (code == kSkip) GTEST_SKIP() << "no privilege for a tmpfs mount";
  EXPECT_EQ(code, 0);
}

// A user's own file in a directory the user may not write: it cannot be replaced (the
// new file needs a name there), and stays as it was.
TEST_F(LinuxFileSystemTest, ReplaceWholeInADirectoryWithoutWritePermissionIsWriteProtected) {
  std::filesystem::create_directory("locked");
  writeFile("locked/corvane.def", "old");
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(::chown("locked/corvane.def", 65534, 65534), 0);
  ::chmod("locked", 0555);
  int code = inChild([&] {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kSkip;
    LinuxFileSystem asUser;
    // Going by the file's owner alone, the write would be permitted; the refusal has to come from
    // the directory.
    return inChild([&] { return (asUser.replaceWhole("LOCKED\\CORVANE.DEF", "new"), 0); });
  });
  ::chmod("locked", 0755);
  if (code == kSkip) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_EQ(code, conditionNumber(ErrorCondition::DiskWriteProtected));
  EXPECT_EQ(readFile("locked/corvane.def"), "old");
  EXPECT_EQ(namesIn("locked"), std::vector<std::string>{"corvane.def"});
}

TEST_F(LinuxFileSystemTest, RunningOutOfDescriptorsIsTooManyFiles) {
  int code = inChild([&] {
    // Both the soft and the hard limit are lowered, and only the child is affected.
    rlimit few{16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return kSkip;
    // Keeps the files open. If each were closed at the end of its round, the descriptors would be
    // reused and the limit never reached.
    std::vector<std::unique_ptr<File>> open;
    for (int i = 0; i < 32; ++i) open.push_back(fs.open("F" + std::to_string(i), OpenMode::Output));
    // Reached only if all 32 files opened in spite of the limit of 16; the 0 then fails the
    // comparison below.
    return 0;
  });
  if (code == kSkip) GTEST_SKIP() << "cannot lower the descriptor limit";
  EXPECT_EQ(code, conditionNumber(ErrorCondition::TooManyFiles));
}

}  // namespace
}  // namespace corvane
