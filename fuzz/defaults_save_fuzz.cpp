// corvane.def saved (the defaults editor's save) or rebuilt (start-up) on a disk that
// fails at any one operation, or fills up: afterwards corvane.def holds the old bytes or
// the new ones, never a part; corvane.bak is the older copy or, when the old file read
// back sound, the old file; a damaged old file goes to corvane.def.bak and nowhere else.
#include <optional>

#include "fuzz_input.h"
#include "memory_file_system.h"
#include "platform/failure.h"
#include "platform/fault_file_system.h"
#include "platform/headless/headless_platform.h"
#include "session/defaults_table.h"
#include "session/session.h"
#include "settings/defaults_file.h"

using namespace corvane;

namespace {

constexpr ErrorCondition kConditions[] = {ErrorCondition::DiskNotReady, ErrorCondition::DiskFull,
                                          ErrorCondition::DiskWriteProtected, ErrorCondition::DiskMediaError,
                                          ErrorCondition::TooManyFiles};

std::optional<Bytes> contents(fuzz::MemoryFileSystem& files, ByteView name) {
  if (!files.exists(name)) return std::nullopt;
  return files.contents(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t setup = input.byte();
  const std::uint8_t operation = input.byte();
  const std::uint8_t condition = input.byte();
  const long bytesLeft = long{input.byte()} * 8;
  const int edited = input.byte() % 31;  // entry whose value the save changes (0: none)
  const Bytes value = input.chunk().substr(0, 255);
  const Bytes oldBak = input.chunk();
  const Bytes oldDef = input.rest();

  fuzz::MemoryFileSystem files;
  if (setup & 1) files.put(kDefaultsFileName, oldDef);
  if (setup & 2) files.put(kDefaultsBackupName, oldBak);
  const std::optional<Bytes> defBefore = contents(files, kDefaultsFileName);
  const std::optional<Bytes> bakBefore = contents(files, kDefaultsBackupName);
  const std::optional<Bytes> damagedBefore = contents(files, kDamagedDefaultsName);

  FaultFileSystem faults(files);
  HeadlessPlatform platform(faults);
  Session session(platform, (setup & 4) ? Edition::earlier() : Edition::current());
  const bool rebuild = setup & 8;
  if (!rebuild) {
    try {
      if (readDefaultsFile(session) != DefaultsOutcome::Ok) session.defaults = factoryDefaults(session.edition);
    } catch (const Failure&) {
      return 0;
    }
    if (edited > 0 && edited <= session.defaults.count) session.defaults.values[edited] = value;
  }
  const Bytes expected = defaultsFileBytes(rebuild ? factoryDefaults(session.edition) : session.defaults);

  if (setup & 16) {
    faults.setDiskFull(bytesLeft);
  } else {
    faults.failOperation(operation % 16 + 1, kConditions[condition % std::size(kConditions)]);
  }
  bool failed = false;
  try {
    if (rebuild) {
      rebuildDefaults(session);
    } else {
      writeDefaultsFile(session);
    }
  } catch (const Failure&) {
    failed = true;
  }
  faults.clearFaults();

  const std::optional<Bytes> defAfter = contents(files, kDefaultsFileName);
  FUZZ_CHECK(defAfter == defBefore || defAfter == expected);
  FUZZ_CHECK(failed || defAfter == expected);
  const bool oldSound = defBefore && soundDefaultsFile(*defBefore);
  const std::optional<Bytes> bakAfter = contents(files, kDefaultsBackupName);
  FUZZ_CHECK(bakAfter == bakBefore || (oldSound && bakAfter == defBefore));
  // Once corvane.def is replaced, a sound old file of the user's is in corvane.bak.
  if (defAfter != defBefore && oldSound && *defBefore != defaultsFileBytes(factoryDefaults(session.edition)))
    FUZZ_CHECK(bakAfter == defBefore);
  const std::optional<Bytes> damagedAfter = contents(files, kDamagedDefaultsName);
  FUZZ_CHECK(damagedAfter == damagedBefore || (defBefore && !oldSound && damagedAfter == defBefore));
  return 0;
}
