// Runs one transfer of the program over a serial device, by its option letter (C, K,
// Y, G, X), for the benchmarks and for the tests of the program against itself:
//   batch_driver receive|send DEVICE NAME LETTER
// NAME is the file (a directory to receive into, a name or pattern to send for a batch),
// as the file prompt takes it. Prints the seconds the transfer took and the processor
// seconds used, and exits 0 when it ended whole.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/linux_file_system.h"
#include "session/edition.h"
#include "session/session.h"
#include "transfer/transfer_driver.h"
#include "transfer/transfer_options.h"
#include "transfer/xmodem_line_platform.h"

using namespace corvane;

namespace {

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's own peak resident size (VmHWM: unlike getrusage's, not carried over
// from the process it was started by).
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> value) return value;
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

bool shown(const Screen& screen, const std::string& text) {
  for (int r = 1; r <= 24; ++r) {
    std::string row;
    for (int c = 1; c <= screen.width(); ++c) row += static_cast<char>(screen.cellChar(r, c));
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: batch_driver receive|send DEVICE NAME LETTER\n");
    return 2;
  }
  const std::string mode = argv[1], device = argv[2], name = argv[3];
  const TransferOption& option = transferOption(argv[4][0]);
  if (!option.protocol) {
    std::fprintf(stderr, "batch_driver: no protocol %s\n", argv[4]);
    return 2;
  }
  LinuxFileSystem files;
  LinePlatform platform(files);
  Session session(platform, Edition::current());
  session.state.commParams = {"115200", "N", "8", "1"};
  const auto start = std::chrono::steady_clock::now();
  bool whole = false;
  try {
    platform.line().openLine(device + ":115200,N,8,1");
    if (mode == "receive") {
      session.state.protocolReceiving = true;
      if (option.batch) {
        receiveBatch(session, *option.protocol, name);
        whole = shown(platform.screen(), "***End of Batch");
      } else {
        session.captureSlot = files.open(name, OpenMode::Records);
        session.state.captureOn = true;
        receiveFile(session, *option.protocol);
        session.captureSlot->close();
        whole = shown(platform.screen(), "***End of File - verified");
      }
    } else {
      session.state.transmitting = true;
      session.state.transmission.emplace();
      session.state.transmission->option = option.letter;
      if (option.batch) {
        whole = sendBatch(session, *option.protocol, name) == TransferEnd::Ended;
      } else {
        session.transmitSlot = files.open(name, OpenMode::Records);
        whole = sendFile(session, *option.protocol) == TransferEnd::Ended;
        session.transmitSlot->close();
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "batch_driver: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f cpu %.3f maxrss_kb %ld\n", seconds, processorSeconds(), peakResidentKb());
  std::fflush(stdout);
  std::_Exit(whole ? 0 : 1);
}
