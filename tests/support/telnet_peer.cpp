// The loopback telnet server as a program, for the end-to-end tests:
//   telnet_peer PORT_FILE [--raw] [--listen-after MS] [--send FILE] [--received FILE]
//               [--reset-after BLOCKS]
// writes its port to PORT_FILE, refuses connections for MS milliseconds, then serves
// until SIGTERM; a file received by XMODEM is written to the --received file; with
// --reset-after the transfers reset the connection after that many blocks.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "loopback_telnet_server.h"

using corvane::testing::LoopbackTelnetServer;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s PORT_FILE [--raw] [--listen-after MS] [--send FILE] [--received FILE] [--reset-after BLOCKS]\n",
                 argv[0]);
    return 2;
  }
  LoopbackTelnetServer::Options options;
  int listenAfter = 0;
  std::string receivedFile;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--raw") options.negotiate = false;
    if (a == "--listen-after" && i + 1 < argc) listenAfter = std::stoi(argv[++i]);
    if (a == "--received" && i + 1 < argc) receivedFile = argv[++i];
    if (a == "--reset-after" && i + 1 < argc) options.resetAfterBlocks = std::stoi(argv[++i]);
    if (a == "--send" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      options.fileToSend.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  options.listenNow = listenAfter == 0;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  LoopbackTelnetServer server(options);
  {
    std::ofstream out(std::string(argv[1]) + ".tmp");
    out << server.port() << "\n";
  }
  std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]);
  if (listenAfter > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(listenAfter));
    server.listen();
  }
  server.start();
  std::thread saver([&] {
    if (receivedFile.empty()) return;
    while (server.waitFor([](const auto& s) { return s.receiveDone; }, 1000) == false) {
    }
    {
      std::ofstream out(receivedFile + ".tmp", std::ios::binary);
      out << server.seen().received;
    }
    std::rename((receivedFile + ".tmp").c_str(), receivedFile.c_str());
  });
  int signal = 0;
  sigwait(&set, &signal);
  server.stop();
  // The saver may still be waiting: leave without unwinding under it.
  std::_Exit(0);
}
