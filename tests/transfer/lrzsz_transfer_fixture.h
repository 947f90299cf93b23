// The program's transfers against lrzsz (and itself) over a pseudo-terminal, in process:
// a real line, the real clock, an in-memory screen; files in a fresh working directory.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>

#include "platform/linux_file_system.h"
#include "session/edition.h"
#include "session/session.h"
#include "temp_dir.h"
#include "transfer/transfer_driver.h"
#include "xmodem_line_platform.h"
#include "xmodem_peer.h"

namespace corvane {

// Bytes that look random, the same for the same seed.
inline std::string randomBytes(std::size_t n, unsigned seed = 7) {
  std::string out(n, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

class LrzszTransfer : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem files;
  LinePlatform platform{files};
  Session session{platform, Edition::current()};

  LrzszTransfer() {
    std::filesystem::create_directory(dir.path() / "in");
    std::filesystem::create_directory(dir.path() / "out");
  }
  void openLine(const std::string& device) {
    session.state.commParams = {"115200", "N", "8", "1"};
    platform.line().openLine(device + ":115200,N,8,1");
  }
  // A file of the directory, with a time of its own.
  void write(const std::string& name, const std::string& bytes, std::time_t mtime = 1'234'567'890) {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::time_t mtimeOf(const std::string& name) {
    struct stat st {};
    return ::stat((dir.path() / name).c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }
  // The files of a directory, but for the peer's own (peer.log, peer.pid).
  std::vector<std::string> entries(const std::string& sub) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / sub)) {
      const std::string name = e.path().filename();
      if (name.rfind("peer.", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string screen() {
    std::string out;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) out += static_cast<char>(platform.screen().cellChar(r, c));
      out.erase(out.find_last_not_of(' ') + 1);
      out += '\n';
    }
    return out;
  }
  void startSend(char letter) {
    session.state.transmitting = true;
    session.state.transmission.emplace();
    session.state.transmission->option = letter;
  }
};

}  // namespace corvane
