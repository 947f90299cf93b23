// The files of a batch protocol on a real directory: the names a sender gives, what is
// already there, resuming, lengths and times, a file cut off; and the files sent.
#include "transfer/batch_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/linux_file_system.h"
#include "temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Receiving {
  TempDir outside;
  std::string dir = outside.file("in");
  std::vector<Bytes> said;
  Receiving() { fs::create_directory(dir); }
  BatchFileSink sink() {
    return BatchFileSink(dir, [this](ByteView line) { said.emplace_back(line); });
  }
  // Every entry of the directory and around it, relative to the outer one.
  std::vector<std::string> entries() const {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(outside.path()))
      all.push_back(fs::relative(e.path(), outside.path()).string());
    std::sort(all.begin(), all.end());
    return all;
  }
};

struct NameCase {
  const char* sent;
  const char* stored;
};

TEST(BatchFileSink, NamesFromTheSenderStayInsideTheDirectory) {
  const NameCase cases[] = {
      {"report.TXT", "report.TXT"},      // as sent, not upper-cased
      {"../x", "x"},                     // no way up
      {"/etc/passwd", "passwd"},         // no absolute path
      {"sub/dir/a.bin", "a.bin"},        // the base name only
      {"dos\\path\\b.bin", "b.bin"},     // nor a DOS path
      {"a\x01\x1b[2Jb\x7f", "a[2Jb"},    // no control bytes
      {"..", "received"},                // a name left empty gets one of its own
      {"", "received"},
      {"/", "received"},
  };
  for (const NameCase& c : cases) {
    Receiving r;
    BatchFileSink sink = r.sink();
    ASSERT_EQ(sink.begin({.name = c.sent, .size = 3, .modified = {}, .mode = {}}, false), 0L) << c.sent;
    sink.write("abc");
    sink.end();
    EXPECT_EQ(sink.localName(), c.stored) << c.sent;
    EXPECT_EQ(r.entries(), (std::vector<std::string>{"in", "in/" + std::string(c.stored)})) << c.sent;
    EXPECT_EQ(readFile(r.dir + "/" + c.stored), "abc");
  }
}

TEST(BatchFileSink, AnExistingFileIsNeverOverwrittenButResumedWhenAsked) {
  Receiving r;
  writeFile(r.dir + "/data", "old");
  writeFile(r.dir + "/data.1", "older");
  {
    BatchFileSink sink = r.sink();
    ASSERT_EQ(sink.begin({.name = "data", .size = 3, .modified = {}, .mode = {}}, false), 0L);
    sink.write("new");
    sink.end();
    EXPECT_EQ(sink.localName(), "data.2");
  }
  EXPECT_EQ(readFile(r.dir + "/data"), "old");
  EXPECT_EQ(readFile(r.dir + "/data.1"), "older");
  EXPECT_EQ(readFile(r.dir + "/data.2"), "new");
  ASSERT_EQ(r.said.size(), 1u);
  EXPECT_NE(r.said[0].find("data.2"), Bytes::npos);

  // Resumed: a shorter file goes on from its length; one as long is skipped.
  BatchFileSink sink = r.sink();
  EXPECT_EQ(sink.begin({.name = "data", .size = 6, .modified = {}, .mode = {}}, true), 3L);
  sink.write("EST");
  sink.end();
  EXPECT_EQ(readFile(r.dir + "/data"), "oldEST");
  EXPECT_EQ(sink.begin({.name = "data", .size = 6, .modified = {}, .mode = {}}, true), std::nullopt);
  EXPECT_EQ(readFile(r.dir + "/data"), "oldEST");
}

TEST(BatchFileSink, ALinkInTheDirectoryIsNotFollowed) {
  Receiving r;
  writeFile(r.outside.file("target"), "keep");
  fs::create_symlink(r.outside.file("target"), r.dir + "/link");
  BatchFileSink sink = r.sink();
  ASSERT_EQ(sink.begin({.name = "link", .size = 1, .modified = {}, .mode = {}}, true), 0L);
  sink.write("x");
  sink.end();
  EXPECT_EQ(sink.localName(), "link.1");
  EXPECT_EQ(readFile(r.outside.file("target")), "keep");
}

TEST(BatchFileSink, TheLengthAndTimeAreTheSendersAndACutOffFileIsKept) {
  Receiving r;
  BatchFileSink sink = r.sink();
  ASSERT_TRUE(sink.begin({.name = "padded", .size = 5, .modified = 1'000'000'000, .mode = 0100644}, false));
  sink.write(Bytes(128, 'p'));  // a whole block, of which 5 bytes are the file
  sink.end();
  EXPECT_EQ(readFile(r.dir + "/padded"), "ppppp");
  struct stat st {};
  ASSERT_EQ(::stat((r.dir + "/padded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'000'000'000);

  ASSERT_TRUE(sink.begin({.name = "cut", .size = 1000, .modified = {}, .mode = {}}, false));
  sink.write("part");
  sink.abandon();
  EXPECT_EQ(readFile(r.dir + "/cut"), "part");
  ASSERT_EQ(r.said.size(), 1u);
  EXPECT_NE(r.said[0].find("cut"), Bytes::npos);
  EXPECT_NE(r.said[0].find("4 bytes"), Bytes::npos);
}

TEST(BatchFileSource, APatternSendsEveryMatchWithItsFacts) {
  TempDir dir(true);
  writeFile("one.bin", "1");
  writeFile("two.bin", std::string(300, 'b'));
  writeFile("other.txt", "no");
  ::chmod("two.bin", 0640);
  LinuxFileSystem files;
  BatchFileSource source(batchFiles(files, "A:*.BIN"));
  std::optional<FileFacts> first = source.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "one.bin");
  EXPECT_EQ(first->size, 1L);
  EXPECT_EQ(source.read(0, 4), Bytes("1\0\0\0", 4));
  std::optional<FileFacts> second = source.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "two.bin");
  EXPECT_EQ(second->size, 300L);
  EXPECT_EQ(second->mode.value_or(0) & 0777, 0640u);
  EXPECT_TRUE(second->modified);
  EXPECT_EQ(source.read(256, 44), std::string(44, 'b'));
  EXPECT_EQ(source.next(), std::nullopt);

  EXPECT_THROW(batchFiles(files, "A:*.NONE"), Failure);
  EXPECT_EQ(batchFiles(files, "A:OTHER.TXT").size(), 1u);
  EXPECT_EQ(batchDirectory("A:"), ".");
  EXPECT_THROW(batchDirectory("A:OTHER.TXT"), Failure);
}

// A directory the user may not write into is refused at the prompt, before the sender is
// asked to start, not at its first file. (Root writes anywhere: the look is taken as
// nobody then.)
TEST(BatchDirectory, OneThatCannotBeWrittenIntoIsRefused) {
  TempDir dir(true);
  ::chmod(dir.path().c_str(), 0755);
  fs::create_directory("ro");
  ::chmod("ro", 0555);
  const auto refused = [] {
    try {
      batchDirectory("A:RO");
      return 1;
    } catch (const Failure& f) {
      return f.condition() == ErrorCondition::FileNotFound ? 2 : 0;
    }
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(refused(), 0);
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(refused());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken, 2: not found, 3: no user to be";
  ::chmod("ro", 0755);
  EXPECT_NE(batchDirectory("A:RO"), "");
}

}  // namespace
}  // namespace corvane
