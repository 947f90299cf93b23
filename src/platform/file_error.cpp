#include <cerrno>

#include "platform/failure.h"

namespace corvane {

// ELOOP (a name that cannot be resolved) counts as a bad name and EFBIG (a file larger
// than the disk takes) as a full disk. Anything not listed is a fault of the device
// rather than of the name or the disk's state: a device I/O error.
ErrorCondition fileErrorCondition(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCondition::FileNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
    case EEXIST:  // something else stands where a file was to be made
      return ErrorCondition::BadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCondition::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
      return ErrorCondition::DiskWriteProtected;
    case EIO:
      return ErrorCondition::DiskNotReady;
    case EMFILE:
    case ENFILE:
      return ErrorCondition::TooManyFiles;
    default:
      return ErrorCondition::DeviceIoError;
  }
}

}  // namespace corvane
