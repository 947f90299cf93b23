#include <gtest/gtest.h>

#include <cerrno>

#include "platform/failure.h"

namespace corvane {
namespace {

TEST(FileErrorCondition, ErrnoValuesMapToTheConditionsReported) {
  struct Case {
    int errnoValue;
    ErrorCondition condition;
  } cases[] = {
      {ENOENT, ErrorCondition::FileNotFound},        {ENOTDIR, ErrorCondition::FileNotFound},
      {ENAMETOOLONG, ErrorCondition::BadFileName},   {EINVAL, ErrorCondition::BadFileName},
      {EISDIR, ErrorCondition::BadFileName},         {ELOOP, ErrorCondition::BadFileName},
      {EEXIST, ErrorCondition::BadFileName},
      {ENOSPC, ErrorCondition::DiskFull},            {EDQUOT, ErrorCondition::DiskFull},
      {EFBIG, ErrorCondition::DiskFull},             {EROFS, ErrorCondition::DiskWriteProtected},
      {EACCES, ErrorCondition::DiskWriteProtected},  {EPERM, ErrorCondition::DiskWriteProtected},
      {EIO, ErrorCondition::DiskNotReady},           {EMFILE, ErrorCondition::TooManyFiles},
      {ENFILE, ErrorCondition::TooManyFiles},        {EBUSY, ErrorCondition::DeviceIoError},
      {ENXIO, ErrorCondition::DeviceIoError},        {0, ErrorCondition::DeviceIoError},
  };
  for (const Case& c : cases) EXPECT_EQ(fileErrorCondition(c.errnoValue), c.condition) << c.errnoValue;
}

}  // namespace
}  // namespace corvane
