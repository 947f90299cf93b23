// The incoming path alone: received text through the emulation onto the screen, in
// process on the headless platform, with no terminal, line or kernel in the way.
// Prints the processor time per MB of each input file, the fastest and the median of
// its runs:  incoming_throughput [--runs N] [--scrollback ROWS] {tty|ansi}=FILE ...
// (the scrollback keeps 10,000 rows unless --scrollback says otherwise, as in corvane).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/linux_file_system.h"
#include "program/incoming.h"
#include "program/wiring.h"
#include "session/edition.h"
#include "session/session.h"

namespace {

using namespace corvane;

constexpr std::size_t kDelivery = 4096;  // what the line brings in one read

double processorMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Milliseconds per MB of each run of the text through a fresh session.
std::vector<double> measure(const std::string& text, TerminalType type, int runs,
                            std::optional<std::size_t> scrollbackRows) {
  LinuxFileSystem files;
  HeadlessPlatform platform(files);
  platform.setSpinLimit(~std::uint64_t{0});
  platform.line().openLine("COM1:9600,N,8,1");
  Session session(platform, Edition::current());
  session.commandLine.scrollbackRows = scrollbackRows;
  wireSession(session);
  session.state.terminalType = type;
  // As the terminal loop runs the path: looking for a remote sz's or rz's first header
  // (CORVANE_BENCH_NO_SPOT=1 leaves that out, to see what it costs).
  const bool spot = std::getenv("CORVANE_BENCH_NO_SPOT") == nullptr;
  std::vector<double> perMegabyte;
  for (int r = 0; r < runs; ++r) {
    const double start = processorMilliseconds();
    for (std::size_t at = 0; at < text.size(); at += kDelivery) {
      platform.remote().deliverNow(ByteView(text).substr(at, kDelivery));
      session.state.spotZmodem = spot;
      processIncoming(session);
    }
    perMegabyte.push_back((processorMilliseconds() - start) / (static_cast<double>(text.size()) / 1e6));
  }
  std::sort(perMegabyte.begin(), perMegabyte.end());
  return perMegabyte;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::optional<std::size_t> scrollbackRows;
  int first = 1;
  for (bool more = true; more && first + 1 < argc;) {
    const std::string option = argv[first];
    more = option == "--runs" || option == "--scrollback";
    if (option == "--runs") runs = std::max(1, std::atoi(argv[first + 1]));
    if (option == "--scrollback") scrollbackRows = static_cast<std::size_t>(std::atol(argv[first + 1]));
    if (more) first += 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: incoming_throughput [--runs N] [--scrollback ROWS] {tty|ansi}=FILE ...\n");
    return 2;
  }
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::size_t eq = arg.find('=');
    const std::string type = arg.substr(0, eq == std::string::npos ? 0 : eq);
    if (type != "tty" && type != "ansi") {
      std::fprintf(stderr, "incoming_throughput: %s: not tty=FILE or ansi=FILE\n", arg.c_str());
      return 2;
    }
    const std::string path = arg.substr(eq + 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "incoming_throughput: %s: cannot be read\n", path.c_str());
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) {
      std::fprintf(stderr, "incoming_throughput: %s: empty\n", path.c_str());
      return 1;
    }
    const auto times = measure(text, type == "ansi" ? TerminalType::Ansi : TerminalType::None, runs, scrollbackRows);
    std::printf("%s fastest %.3f median %.3f ms/MB\n", path.c_str(), times.front(), times[times.size() / 2]);
  }
  return 0;
}
