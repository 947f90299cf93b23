// Runs one ZMODEM transfer of the program over a serial device, for the benchmarks:
//   zmodem_driver receive DEVICE DIRECTORY   (the DOS name of a directory; "" for here)
//   zmodem_driver send DEVICE NAMES          (a DOS name or pattern)
// Prints the seconds the transfer took, the processor seconds and the peak resident
// memory (kB) of the program, and exits 0 when it ended as a whole batch.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux_file_system.h"
#include "session/edition.h"
#include "session/session.h"
#include "transfer/transfer_driver.h"
#include "transfer/xmodem_line_platform.h"
#include "transfer/zmodem.h"

using namespace corvane;

namespace {

double processorSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peak of this program's own memory (getrusage's counts what the parent had at the
// fork as well).
long peakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

bool batchEnded(const Screen& screen) {
  for (int r = 1; r <= 24; ++r) {
    std::string row;
    for (int c = 1; c <= screen.width(); ++c) row += static_cast<char>(screen.cellChar(r, c));
    if (row.find("***End of Batch") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zmodem_driver receive|send DEVICE DIRECTORY|NAMES\n");
    return 2;
  }
  const std::string mode = argv[1], device = argv[2], name = argv[3];
  LinuxFileSystem files;
  LinePlatform platform(files);
  Session session(platform, Edition::current());
  session.state.commParams = {"115200", "N", "8", "1"};
  const auto start = std::chrono::steady_clock::now();
  bool whole = false;
  try {
    platform.line().openLine(device + ":115200,N,8,1");
    if (mode == "receive") {
      receiveBatch(session, kZmodem, name);
      whole = batchEnded(platform.screen());
    } else {
      session.state.transmitting = true;
      session.state.transmission.emplace();
      session.state.transmission->option = 'Z';
      whole = sendBatch(session, kZmodem, name) == TransferEnd::Ended;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zmodem_driver: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds %.3f cpu %.3f maxrss %ld\n", seconds, processorSeconds(usage), peakResident());
  std::fflush(stdout);
  std::_Exit(whole ? 0 : 1);
}
