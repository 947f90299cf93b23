// Runs one XMODEM transfer of the program over a serial device, for the benchmarks:
//   xmodem_driver receive|send DEVICE FILE
// The file is in the current directory. Prints the seconds the transfer took and the
// processor seconds the process used, and exits 0 when it ended as a whole transfer.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux_file_system.h"
#include "session/edition.h"
#include "session/session.h"
#include "transfer/xmodem_line_platform.h"
#include "transfer/transfer_driver.h"
#include "transfer/xmodem.h"

using namespace corvane;

namespace {

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool receivedWhole(const Screen& screen) {
  for (int r = 1; r <= 24; ++r) {
    std::string row;
    for (int c = 1; c <= screen.width(); ++c) row += static_cast<char>(screen.cellChar(r, c));
    if (row.find("***End of File - verified") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: xmodem_driver receive|send DEVICE FILE\n");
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
      session.captureSlot = files.open(name, OpenMode::Records);
      session.state.captureOn = true;
      session.state.protocolReceiving = true;
      receiveFile(session, kXmodem);
      session.captureSlot->close();
      whole = receivedWhole(platform.screen());
    } else {
      session.transmitSlot = files.open(name, OpenMode::Records);
      session.state.transmitting = true;
      session.state.transmission.emplace();
      session.state.transmission->option = 'X';
      whole = sendFile(session, kXmodem) == TransferEnd::Ended;
      session.transmitSlot->close();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xmodem_driver: %s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds %.3f cpu %.3f waits %ld\n", seconds, processorSeconds(), platform.idleCount());
  std::fflush(stdout);
  // Closing the line discards what the peer has not read yet (the last ACK, say);
  // leaving without it lets the descriptor close as the process ends.
  std::_Exit(whole ? 0 : 1);
}
