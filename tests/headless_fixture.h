// The fixture for tests of the program on the headless platform: a fresh temporary
// directory as the current directory, a file system over it, and a HeadlessPlatform,
// with helpers to script keys and line bytes and to read the screen.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc_keys.h"
#include "platform/headless/headless_platform.h"
#include "screen_text.h"

#include "platform/linux_file_system.h"
#include "temp_dir.h"

namespace corvane {

// Passes everything on to another file system that can be changed at any time, so a
// test can put a fault-making wrapper between the program and the files. Test file
// systems that change one operation derive from it and pass the rest on.
class SwitchableFileSystem : public FileSystem {
 public:
  explicit SwitchableFileSystem(FileSystem& target) : target_(&target) {}
  void setTarget(FileSystem& target) { target_ = &target; }
  FileSystem& target() const { return *target_; }

  std::unique_ptr<File> open(ByteView dosName, OpenMode mode) override { return target_->open(dosName, mode); }
  void replaceWhole(ByteView dosName, ByteView bytes) override { target_->replaceWhole(dosName, bytes); }
  void remove(ByteView dosName) override { target_->remove(dosName); }
  bool exists(ByteView dosName) override { return target_->exists(dosName); }
  std::vector<Bytes> list(ByteView pattern) override { return target_->list(pattern); }
  int changeDirectory(ByteView path) override { return target_->changeDirectory(path); }
  int currentDirectory(ByteView drive, Bytes& answer) override { return target_->currentDirectory(drive, answer); }

 private:
  FileSystem* target_;
};

inline constexpr Micros seconds(double s) { return static_cast<Micros>(s * 1'000'000); }
inline constexpr Micros millis(double ms) { return static_cast<Micros>(ms * 1'000); }

class HeadlessFixture : public ::testing::Test {
 protected:
  // Members in this order: the directory is current before the file system is used.
  TempDir dir{true};
  LinuxFileSystem realFiles;
  SwitchableFileSystem files{realFiles};
  HeadlessPlatform platform{files};

  // Files go through `fs` from now on (a fault wrapper around realFiles, say).
  void useFileSystem(FileSystem& fs) { files.setTarget(fs); }

  VirtualClock& clock() { return platform.virtualClock(); }
  Micros now() { return platform.virtualClock().now(); }
  ScriptedSerialLine& remote() { return platform.remote(); }
  ScriptedKeyboard& keys() { return platform.keys(); }
  Screen& screen() { return platform.screen(); }

  // Keys and line bytes at a time counted from now.
  void typeIn(Micros after, ByteView text) { keys().type(now() + after, text); }
  void pressIn(Micros after, Key key) { keys().press(now() + after, key); }
  void deliverIn(Micros after, ByteView bytes) { remote().deliver(now() + after, bytes); }

  // All 25 rows, trailing blanks removed (for EXPECT_THAT(screenRows(), ...)).
  std::vector<std::string> screenRows() {
    std::vector<std::string> rows;
    for (int r = 1; r <= Screen::kRows; ++r) rows.push_back(rowTrimmed(screen(), r));
    return rows;
  }
  std::string row(int r) { return rowTrimmed(screen(), r); }
  // The rows as one text, a row a line, for a readable failure message.
  std::string screenDump() {
    std::string out;
    for (const auto& r : screenRows()) out += r + "\n";
    return out;
  }

  // Files in the temporary directory, by their Linux names.
  std::string readFile(const std::string& name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path() / name, std::ios::binary) << bytes;
  }
  bool fileExists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }

  // Runs `body` (the program, a command) until the script ends: true when it ended by
  // running out of script, false when it returned by itself.
  template <typename Body>
  bool runUntilScriptEnds(Body&& body) {
    try {
      body();
      return false;
    } catch (const HeadlessScriptEnded&) {
      return true;
    }
  }
};

}  // namespace corvane
