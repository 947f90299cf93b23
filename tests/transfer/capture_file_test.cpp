/*
 * Writes through a CaptureFile and reads the real file back between calls, which shows what has
 * reached the disk and what is still held in memory.
 */
#include "transfer/capture_file.h"

#include "platform/fault_file_system.h"
#include "transfer_fixture.h"

namespace corvane {
namespace {

class CaptureFileTest : public HeadlessFixture {};

TEST_F(CaptureFileTest, GathersUntil64KbOrAFlushAndClosesWithAllOfIt) {
  CaptureFile file(realFiles.open("CAP.TXT", OpenMode::Append));
  file.write(std::string(65000, 'a'));
  EXPECT_EQ(readFile("CAP.TXT"), "");
  // 65000 + 536 is exactly 65536, so this write reaches the limit and all of it goes out without a
  // flush.
  file.write(std::string(536, 'b'));
  EXPECT_EQ(readFile("CAP.TXT").size(), 65536u);
  file.write("tail");
  file.flush();
  EXPECT_EQ(readFile("CAP.TXT"), std::string(65000, 'a') + std::string(536, 'b') + "tail");
  file.write("last");
  file.close();
  // 65536 + 4 for "tail" is 65540, where the bytes written by close begin.
  EXPECT_EQ(readFile("CAP.TXT").substr(65540), "last");
}

TEST_F(CaptureFileTest, AFailureBeforeDrawingIsReportedByTheNextFlush) {
  FaultFileSystem disk{realFiles};
  CaptureFile file(disk.open("CAP.TXT", OpenMode::Append));
  file.write("12345678");
  disk.setDiskFull(3);
  file.flushQuietly();
  EXPECT_EQ(readFile("CAP.TXT"), "123");
  try {
    file.flush();
    ADD_FAILURE() << "the full disk was not reported";
  } catch (const Failure& f) {
    EXPECT_EQ(f.condition(), ErrorCondition::DiskFull);
  }
  file.flush();  // reported once
}

}  // namespace
}  // namespace corvane
