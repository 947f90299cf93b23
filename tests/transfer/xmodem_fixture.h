// XMODEM on the headless platform: a session with a capture file open for records
// (as a reception starts) or a transmission file open (as a transmission starts),
// blocks to script, and the bytes the program answered.
#pragma once
#include <string>
#include <vector>

#include "session/session_fixture.h"
#include "transfer/xmodem_block.h"

namespace corvane {

class XmodemFixture : public SessionFixture {
 protected:
  static constexpr char SOH = xmodem::kSoh, EOT = xmodem::kEot, ACK = xmodem::kAck, NAK = xmodem::kNak,
                        CAN = xmodem::kCan;

  void SetUp() override {
    SessionFixture::SetUp();
    state().commParams = {"9600", "N", "8", "1"};
  }

  // As the capture start leaves a reception: the file recreated empty for records.
  void startReception(const std::string& name = "RECV.BIN") {
    session().captureSlot = platform.files().open(name, OpenMode::Records);
    state().captureFileName = name;
    state().captureOn = true;
    state().protocolReceiving = true;
  }
  // As the transmission start leaves one: the file written, then open for records.
  void startTransmission(const std::string& content, const std::string& name = "SEND.BIN") {
    writeFile(name, content);
    session().transmitSlot = platform.files().open(name, OpenMode::Records);
    state().transferFileName = name;
    state().transmitting = true;
    state().transmission.emplace();
    state().transmission->option = 'X';
  }

 public:
  // The blocks of a test file, also for tables of cases outside the fixture.
  // The data of block n of a test file: distinct bytes per block and position.
  static std::string blockData(long n) {
    std::string data(xmodem::kDataSize, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((n * 7 + i * 13) & 0xFF);
    return data;
  }
  static std::string block(long n) { return xmodem::makeBlock(n, blockData(n)); }
  static std::string blocks(long count) {
    std::string out;
    for (long n = 1; n <= count; ++n) out += blockData(n);
    return out;
  }

 protected:
  static std::string seq(std::initializer_list<char> bytes) { return std::string(bytes); }
  std::string sent() { return remote().sentText(); }
  // The times (in seconds) at which the program sent `byte`.
  std::vector<double> sendTimes(char byte) {
    std::vector<double> out;
    for (const auto& s : remote().sent())
      if (s.byte == byte) out.push_back(static_cast<double>(s.time) / 1e6);
    return out;
  }
  std::string screenText() { return screenDump(); }
};

}  // namespace corvane
