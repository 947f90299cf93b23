#include "platform/session_log.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace corvane {
namespace {

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The local time of this process as UTC for the test's length.
class InUtc {
 public:
  InUtc() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~InUtc() {
    if (saved_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", saved_.c_str(), 1);
    ::tzset();
  }

 private:
  std::string saved_;
};

TEST(SessionLog, TimestampIsIsoLocalTimeToTheMillisecondWithABlank) {
  InUtc utc;
  struct Case {
    long seconds, nanoseconds;
    const char* text;
  };
  const Case cases[] = {
      {1798280102, 123'456'789, "2026-12-26T10:15:02.123 "},
      {1798280102, 0, "2026-12-26T10:15:02.000 "},
      {1798280102, 999'999'999, "2026-12-26T10:15:02.999 "},  // cut, never rounded into the next second
      {0, 5'000'000, "1970-01-01T00:00:00.005 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logTimestamp(timespec{c.seconds, c.nanoseconds}), c.text);
  }
}

TEST(SessionLog, RealTimeStampsHaveTheFormat) {
  TempDir dir;
  const auto file = dir.path() / "log";
  SessionLog log(file.string(), true);
  EXPECT_FALSE(log.write("a\r\nb\n"));
  const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} a\r\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} b\n)");
  EXPECT_TRUE(std::regex_match(contents(file), stamped)) << contents(file);
}

// Each line begins with the time its first byte arrived; a line split across chunks is
// stamped once; CR alone starts no line.
TEST(SessionLog, StampsBeginEachLineAcrossChunks) {
  InUtc utc;
  TempDir dir;
  const auto file = dir.path() / "log";
  SessionLog log(file.string(), true);
  long ms = 0;
  log.setTimeSource([&] { return timespec{1798280102, (ms += 1) * 1'000'000}; });
  for (const char* chunk : {"one\r", "\n", "two ", "halves\nthree\n\n", "four"}) EXPECT_FALSE(log.write(chunk));
  EXPECT_EQ(contents(file),
            "2026-12-26T10:15:02.001 one\r\n"
            "2026-12-26T10:15:02.003 two halves\n"
            "2026-12-26T10:15:02.004 three\n"
            "2026-12-26T10:15:02.004 \n"
            "2026-12-26T10:15:02.005 four");
}

// Without stamps the bytes go as they are, every value of them; an existing log is
// appended to; each chunk is on the disk as soon as write returns.
TEST(SessionLog, AppendsTheBytesUnchangedAndAtOnce) {
  TempDir dir;
  const auto file = dir.path() / "log";
  { std::ofstream(file, std::ios::binary) << "before\n"; }
  SessionLog log(file.string(), false);
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  EXPECT_FALSE(log.write(every));
  EXPECT_EQ(contents(file), "before\n" + every) << "not on the disk before the log is closed";
  EXPECT_FALSE(log.write("x"));
  EXPECT_EQ(contents(file), "before\n" + every + "x");
}

TEST(SessionLog, AFileThatCannotBeOpenedIsRefusedWithTheReason) {
  TempDir dir;
  struct Case {
    std::string path, reason;
  };
  const Case cases[] = {
      {(dir.path() / "none" / "log").string(), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      SessionLog log(c.path, false);
      ADD_FAILURE() << c.path << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "cannot open log '" + c.path + "': " + c.reason);
    }
  }
}

// A failing write is answered once with its reason; the log stops and says nothing more.
TEST(SessionLog, AWriteFailureIsToldOnceAndStopsTheLog) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SessionLog log("/dev/full", false);
  EXPECT_EQ(log.write("lost"), "write /dev/full: No space left on device");
  EXPECT_TRUE(log.stopped());
  EXPECT_FALSE(log.write("after"));
}

}  // namespace
}  // namespace corvane
