// ZMODEM against lrzsz over a pseudo-terminal: receiving from `sz` and sending to `rz`
// with their options, files compared byte for byte with their names, lengths and times;
// a receive cut off and taken up again with `sz -r`; names that try to leave the
// directory or overwrite; a line that spoils and drops bytes.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "eventually.h"
#include "platform/linux_file_system.h"
#include "platform/scan_codes.h"
#include "session/edition.h"
#include "session/session.h"
#include "temp_dir.h"
#include "transfer/transfer_driver.h"
#include "transfer/zmodem.h"
#include "xmodem_line_platform.h"
#include "xmodem_peer.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string content(std::size_t n, unsigned seed = 11) {
  std::string out(n, '\0');
  for (auto& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

constexpr time_t kTime = 1'500'000'000;

class ZmodemWithLrzsz : public ::testing::Test {
 protected:
  TempDir dir{true};
  LinuxFileSystem files;
  LinePlatform platform{files};
  Session session{platform, Edition::current()};
  const fs::path far = dir.path() / "far";  // lrzsz's side
  const fs::path in = dir.path() / "in";    // where the program receives

  ZmodemWithLrzsz() {
    fs::create_directory(far);
    fs::create_directory(in);
  }
  void openLine(const XmodemPeer& peer) {
    session.state.commParams = {"115200", "N", "8", "1"};
    platform.line().openLine(peer.device() + ":115200,N,8,1");
  }
  static void write(const fs::path& path, const std::string& bytes, time_t when = kTime) {
    std::ofstream(path, std::ios::binary) << bytes;
    const utimbuf times{when, when};
    ::utime(path.c_str(), &times);
  }
  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  static time_t modified(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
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
  // Every file under the test's directory but lrzsz's own, relative to it.
  std::vector<std::string> filesOutsideFar() const {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      const std::string rel = fs::relative(e.path(), dir.path()).string();
      if (rel.rfind("far", 0) != 0) all.push_back(rel);
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  // Receives into "in" what `command` (an sz in "far") sends.
  void receiveFrom(const std::string& command, std::optional<Noise> noise = std::nullopt) {
    XmodemPeer peer(far.string(), command, noise);
    openLine(peer);
    platform.keys().press(platform.clock().now() + 60'000'000, Key::scan(scan::AltR));  // not to hang
    receiveBatch(session, kZmodem, "IN");
    peerStatus = peer.wait();
    if (noise) {
      EXPECT_GT(peer.spoilt(), 0);
    }
  }
  // Sends the DOS name or pattern `names` to `command` (an rz in "far").
  TransferEnd sendTo(const std::string& names, const std::string& command, std::optional<Noise> noise = std::nullopt) {
    XmodemPeer peer(far.string(), command, noise);
    openLine(peer);
    platform.keys().press(platform.clock().now() + 60'000'000, Key::scan(scan::AltT));
    const TransferEnd end = sendBatch(session, kZmodem, names);
    peerStatus = peer.wait();
    if (noise) {
      EXPECT_GT(peer.spoilt(), 0);
    }
    return end;
  }
  int peerStatus = -1;
};

struct Case {
  const char* options;  // lrzsz's
  std::size_t size;
};
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.options;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return "opt" + name + "_" + std::to_string(info.param.size);
}
std::vector<Case> cases(std::initializer_list<const char*> options) {
  std::vector<Case> all;
  for (const char* option : options)
    for (const std::size_t size : {0, 1, 127, 128, 1024, 1025, 1 << 20}) all.push_back({option, size});
  return all;
}

class ZmodemFromSz : public ZmodemWithLrzsz, public ::testing::WithParamInterface<Case> {};

TEST_P(ZmodemFromSz, TheFileArrivesWithItsNameLengthAndTime) {
  const std::string file = content(GetParam().size);
  write(far / "Data.File", file);
  receiveFrom(std::string("sz -q ") + GetParam().options + " Data.File");
  EXPECT_EQ(peerStatus, 0) << read(far / "peer.log") << screen();
  ASSERT_TRUE(fs::exists(in / "Data.File")) << screen();
  EXPECT_TRUE(read(in / "Data.File") == file);
  EXPECT_EQ(fs::file_size(in / "Data.File"), file.size());
  EXPECT_EQ(modified(in / "Data.File"), kTime);
  EXPECT_THAT(screen(), ::testing::HasSubstr("***End of Batch"));
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, ZmodemFromSz, ::testing::ValuesIn(cases({"", "-e", "-o", "-w 4096"})), caseName);

class ZmodemToRz : public ZmodemWithLrzsz, public ::testing::WithParamInterface<Case> {};

TEST_P(ZmodemToRz, TheFileArrivesWithItsNameLengthAndTime) {
  const std::string file = content(GetParam().size);
  write(dir.path() / "data.file", file);
  EXPECT_EQ(sendTo("DATA.FILE", std::string("rz -q ") + GetParam().options), TransferEnd::Ended) << screen();
  EXPECT_EQ(peerStatus, 0) << read(far / "peer.log") << screen();
  ASSERT_TRUE(fs::exists(far / "data.file")) << screen();
  EXPECT_TRUE(read(far / "data.file") == file);
  EXPECT_EQ(modified(far / "data.file"), kTime);
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, ZmodemToRz, ::testing::ValuesIn(cases({"", "-e", "-w 4096", "-B 4096"})), caseName);

TEST_F(ZmodemWithLrzsz, ABatchOfThreeBothWays) {
  const std::vector<std::pair<std::string, std::string>> batch = {
      {"one.dat", content(3000, 1)}, {"two.dat", ""}, {"three.dat", content(70000, 3)}};
  for (const auto& [name, bytes] : batch) write(far / name, bytes, kTime + static_cast<time_t>(bytes.size()));
  receiveFrom("sz -q one.dat two.dat three.dat");
  EXPECT_EQ(peerStatus, 0) << read(far / "peer.log");
  for (const auto& [name, bytes] : batch) {
    EXPECT_TRUE(read(in / name) == bytes) << name;
    EXPECT_EQ(modified(in / name), kTime + static_cast<time_t>(bytes.size())) << name;
    fs::rename(in / name, dir.path() / name);
    fs::remove(far / name);
  }
  EXPECT_EQ(sendTo("*.DAT", "rz -q"), TransferEnd::Ended) << screen();
  EXPECT_EQ(peerStatus, 0) << read(far / "peer.log");
  for (const auto& [name, bytes] : batch) {
    EXPECT_TRUE(read(far / name) == bytes) << name;
    EXPECT_EQ(modified(far / name), kTime + static_cast<time_t>(bytes.size())) << name;
  }
}

// The sender dies halfway (its line with it); `sz -r` then continues the file from the
// length that arrived, and the file comes out whole.
TEST_F(ZmodemWithLrzsz, ACutReceiveIsCompletedBySzResume) {
  const std::string file = content(6 << 20, 5);
  write(far / "big.bin", file);
  {
    XmodemPeer peer(far.string(), "sz -q big.bin", std::nullopt, PtyOwner::Socat);
    openLine(peer);
    std::thread killer([&] {
      for (int i = 0; i < 20000; ++i) {
        std::error_code error;
        if (fs::file_size(in / "big.bin", error) >= (2u << 20) && !error) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::kill(peer.peerPid(), SIGKILL);
      peer.killSocat();
    });
    receiveBatch(session, kZmodem, "IN");
    killer.join();
  }
  const auto cut = fs::file_size(in / "big.bin");
  ASSERT_GE(cut, 2u << 20);
  ASSERT_LT(cut, file.size());
  EXPECT_TRUE(read(in / "big.bin") == file.substr(0, cut));
  EXPECT_THAT(screen(), ::testing::HasSubstr("big.bin kept incomplete"));
  platform.line().closeLine();
  receiveFrom("sz -q -r big.bin");
  EXPECT_EQ(peerStatus, 0) << read(far / "peer.log");
  EXPECT_TRUE(read(in / "big.bin") == file);
  EXPECT_FALSE(fs::exists(in / "big.bin.1"));
}

// Names that try to leave the directory or write over a file land inside it, beside
// what was there.
TEST_F(ZmodemWithLrzsz, NamesStayInTheDirectoryAndOverwriteNothing) {
  fs::create_directories(far / "sub");
  write(far / "up.txt", "up");
  write(far / "ctl\x01name", "ctl");
  write(far / "exists.txt", "new");
  write(in / "exists.txt", "old");
  const fs::path absolute = far / "abs.txt";
  write(absolute, "abs");
  XmodemPeer peer((far / "sub").string(), "sz -q -f ../up.txt ../ctl\x01name ../exists.txt " + absolute.string());
  openLine(peer);
  receiveBatch(session, kZmodem, "IN");
  EXPECT_EQ(peer.wait(), 0) << read(far / "sub" / "peer.log");
  EXPECT_THAT(filesOutsideFar(),
              ::testing::ElementsAre("in", "in/abs.txt", "in/ctlname", "in/exists.txt", "in/exists.txt.1", "in/up.txt"))
      << screen();
  EXPECT_EQ(read(in / "exists.txt"), "old");
  EXPECT_EQ(read(in / "exists.txt.1"), "new");
  EXPECT_EQ(read(in / "up.txt"), "up");
  EXPECT_EQ(read(in / "abs.txt"), "abs");
}

// Alt-R while sz sends, Alt-T while rz takes: the other side is told and ends, and the
// part received is kept and named.
TEST_F(ZmodemWithLrzsz, TheCancelKeysStopTheOtherSideAndKeepThePart) {
  const std::string file = content(96 << 20, 4);  // far more than goes by before the key
  write(far / "huge.bin", file);
  {
    XmodemPeer peer(far.string(), "sz -q huge.bin");
    openLine(peer);
    platform.keys().press(platform.clock().now() + 150'000, Key::scan(scan::AltR));
    receiveBatch(session, kZmodem, "IN");
    EXPECT_NE(peer.wait(), 0);
  }
  const auto kept = fs::file_size(in / "huge.bin");
  EXPECT_LT(kept, file.size());
  EXPECT_TRUE(read(in / "huge.bin") == file.substr(0, kept));
  EXPECT_THAT(screen(), ::testing::HasSubstr("huge.bin kept incomplete"));

  fs::rename(far / "huge.bin", dir.path() / "huge.bin");
  XmodemPeer peer(far.string(), "rz -q");
  openLine(peer);
  platform.keys().press(platform.clock().now() + 150'000, Key::scan(scan::AltT));
  EXPECT_EQ(sendBatch(session, kZmodem, "HUGE.BIN"), TransferEnd::Stopped) << screen();
  // The abort may still wait behind the data in the line's output: the terminal loop
  // would send it on, as this does.
  EXPECT_TRUE(eventually([&] {
    platform.idle(platform.clock().now() + 10'000);
    return platform.line().transmitterEmpty();
  }));
  EXPECT_NE(peer.wait(), 0);
  EXPECT_THAT(screen(), ::testing::HasSubstr("***Cancelled by Transmitter"));
}

struct NoisyCase {
  bool receiving;
  Noise noise;
};
class ZmodemNoisyLine : public ZmodemWithLrzsz, public ::testing::WithParamInterface<NoisyCase> {};

// Spoilt and dropped bytes either way: the file that is reported whole is the file sent.
TEST_P(ZmodemNoisyLine, AFileReportedWholeIsTheFileSent) {
  const std::string file = content(300000, 8);
  if (GetParam().receiving) {
    write(far / "noisy.bin", file);
    receiveFrom("sz -q noisy.bin", GetParam().noise);
    ASSERT_THAT(screen(), ::testing::HasSubstr("***End of Batch"));
    EXPECT_TRUE(read(in / "noisy.bin") == file);
  } else {
    write(dir.path() / "noisy.bin", file);
    ASSERT_EQ(sendTo("NOISY.BIN", "rz -q", GetParam().noise), TransferEnd::Ended) << screen();
    EXPECT_EQ(peerStatus, 0);
    EXPECT_TRUE(read(far / "noisy.bin") == file);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ZmodemNoisyLine,
                         ::testing::Values(NoisyCase{true, {true, 7000, 0}}, NoisyCase{true, {true, 0, 9000}},
                                           NoisyCase{false, {true, 0, 150}},
                                           NoisyCase{false, {false, 7000, 9001}}));

}  // namespace
}  // namespace corvane
