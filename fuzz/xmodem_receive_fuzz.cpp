// The XMODEM receiver fed by a hostile sender: whenever the program answers (NAK, ACK,
// CAN), the sender sends the next chunk of the input after a pause the input chooses,
// whatever it is (broken blocks, wrong numbers, stray EOTs and CANs, nothing at all).
// The reception ends, and the file holds whole records, never more than the blocks sent.
#include "fuzz_input.h"
#include "memory_file_system.h"
#include "platform/failure.h"
#include "platform/headless/headless_platform.h"
#include "session/resume.h"
#include "session/session.h"
#include "transfer/transfer_driver.h"
#include "transfer/xmodem.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  fuzz::MemoryFileSystem files;
  HeadlessPlatform platform(files);
  platform.line().openLine("COM1:9600,N,8,1");
  Session session(platform, Edition::current());
  SessionState& state = session.state;
  state.commParams = {"9600", "N", "8", "1"};
  session.captureSlot = files.open("RECV.BIN", OpenMode::Records);
  state.captureFileName = "RECV.BIN";
  state.captureOn = true;
  state.protocolReceiving = true;

  std::size_t delivered = 0;
  auto sendNext = [&](Micros at) {
    if (input.empty()) return;
    const Micros pause = Micros{input.byte()} * 50'000;  // up to 12.75 s: past the receiver's time-outs
    Bytes chunk = input.chunk();
    delivered += chunk.size();
    platform.remote().deliver(at + pause, chunk);
  };
  platform.remote().setResponder([&](ByteView, Micros arrived) { sendNext(arrived); });
  try {
    receiveFile(session, kXmodem);
  } catch (const Resume&) {
  } catch (const HeadlessScriptEnded&) {
  }
  const Bytes& received = files.contents("RECV.BIN");
  FUZZ_CHECK(received.size() % kRecordSize == 0);
  FUZZ_CHECK(received.size() / kRecordSize <= delivered / 132);
  return 0;
}
