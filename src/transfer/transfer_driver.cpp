#include "transfer/transfer_driver.h"

#include <algorithm>
#include <string>

#include "platform/scan_codes.h"
#include "session/error_handler.h"
#include "session/screen_text.h"
#include "transfer/batch_files.h"
#include "transfer/transfer_files.h"
#include "transfer/transfer_progress.h"

namespace corvane {

namespace {

using Kind = TransferEvent::Kind;

enum class Direction { Receive, Send };

Bytes refusalText(BlockFault fault, long number) {
  switch (fault) {
    case BlockFault::Header: return "**Error in SOH";
    case BlockFault::Short: return "**Short Block in #" + numberText(number);
    case BlockFault::Long: return "**Long  Block in #" + numberText(number);
    case BlockFault::Number: return "**Block # Error in #" + numberText(number);
    case BlockFault::Complement: return "**Complement Error in #" + numberText(number);
    case BlockFault::Checksum: return "**Checksum Error in #" + numberText(number);
  }
  return {};
}

class Driver final : public ProtocolHost {
 public:
  Driver(Session& session, Direction direction, const ProtocolKind& kind, bool batch)
      : session_(session), direction_(direction), batch_(batch), progress_(session, kind.name),
        showsProgress_(kind.showsProgress) {}
  ~Driver() { progress_.finish(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  void send(ByteView bytes) override { session_.line().sendBytes(bytes); }
  void report(const TransferEvent& event) override;
  void discardWaiting() override;
  void discardUnsent() override { session_.line().discardUnsent(); }
  bool cancelPressed() override;

  TransferTime time() const {
    const Clock& clock = session_.platform.clock();
    return {clock.now(), secondsOfDay(clock)};
  }
  // Until the protocol has finished; a failure leaves it where it was.
  void run(TransferProtocol& protocol);
  // The transfer has come to its end, whole or cancelled: a failure now only ends it.
  bool ending() const { return ending_; }
  bool whole() const { return whole_; }

 private:
  void showReceiving(const TransferEvent& event);
  void showSending(const TransferEvent& event);
  void showProgress(const TransferEvent& event);

  Session& session_;
  const Direction direction_;
  const bool batch_;
  TransferProgress progress_;
  const bool showsProgress_;
  bool ending_ = false;
  bool whole_ = false;
};

void Driver::report(const TransferEvent& event) {
  const Kind over = batch_ ? Kind::BatchEnds : Kind::FileEnds;
  if (event.kind == over || event.kind == Kind::Cancelled || event.kind == Kind::Failed) ending_ = true;
  if (event.kind == over) whole_ = true;
  if (showsProgress_) showProgress(event);
  if (direction_ == Direction::Receive) {
    showReceiving(event);
  } else {
    showSending(event);
  }
}

void Driver::showProgress(const TransferEvent& event) {
  const Micros now = session_.platform.clock().now();
  switch (event.kind) {
    case Kind::FileBegins: return progress_.fileBegins(event.text, event.size, now, event.bytesDone);
    case Kind::Progress: return progress_.moved(event.bytesDone, event.size, now);
    case Kind::FileEnds: return progress_.fileEnds(now);
    case Kind::Cancelled:
    case Kind::Failed: return progress_.fileEnds(now, false);
    default: return;
  }
}

Bytes fileText(const TransferEvent& event) {
  Bytes text = event.text.empty() ? Bytes("a file") : event.text;
  if (event.size) text += ", " + std::to_string(*event.size) + " bytes";
  return text;
}

void Driver::showReceiving(const TransferEvent& event) {
  switch (event.kind) {
    case Kind::Holding: return printLine(session_, "***Holding for Start...");
    case Kind::FileBegins:
      if (batch_) printLine(session_, "***Receiving " + fileText(event));
      return;
    case Kind::BatchEnds: return printLine(session_, "***End of Batch");
    case Kind::BlockAccepted: return print(session_, "Received Block #" + numberText(event.number));
    case Kind::Acknowledged: return printLine(session_, "- verified");
    case Kind::BlockRefused: return printLine(session_, refusalText(event.fault, event.number));
    case Kind::BlockRepeated: return printLine(session_, "**Requesting Next Block");
    case Kind::Timeout: return printLine(session_, "***Timeout");
    case Kind::FileEnds: return printLine(session_, "***End of File - verified");
    case Kind::Cancelled:
      return printLine(session_, event.byPeer ? "***Cancelled by Transmitter" : "***Cancelled by Receiver");
    case Kind::Failed: return printLine(session_, event.text);
    default: return;
  }
}

void Driver::showSending(const TransferEvent& event) {
  switch (event.kind) {
    case Kind::Holding: return printLine(session_, "***Holding for Start...");
    case Kind::FileBegins:
      if (batch_) printLine(session_, "***Sending " + fileText(event));
      return;
    case Kind::BatchEnds: return printLine(session_, "***End of Batch");
    default: break;
  }
  // A batch's blocks are shown by the progress on row 25 alone.
  if (batch_ && (event.kind == Kind::BlockSending || event.kind == Kind::Acknowledged || event.kind == Kind::EndSending))
    return;
  if (batch_ && event.kind == Kind::Resending)
    return printLine(session_, "***Re-sending block #" + std::to_string(event.number));
  switch (event.kind) {
    case Kind::BlockSending: return print(session_, "Sending Block #" + numberText(event.number));
    case Kind::Acknowledged: return printLine(session_, "- verified ");
    case Kind::Resending:
      printLine(session_);
      return print(session_, "***Re-sending block...");
    case Kind::EndSending: return print(session_, "***Sending End Marker ");
    case Kind::Cancelled:
      printLine(session_);
      return printLine(session_, event.byPeer ? "***Cancelled by Receiver" : "***Cancelled by Transmitter");
    case Kind::Failed:
      printLine(session_);
      return printLine(session_, event.text);
    default: return;
  }
}

void Driver::discardWaiting() {
  SerialLine& line = session_.line();
  while (const std::size_t n = line.pendingCount()) line.receiveBytes(n);
}

bool Driver::cancelPressed() {
  const std::optional<Key> key = session_.platform.pollKey();
  return key && key->extended && (key->code == scan::AltR || key->code == scan::AltT);
}

// What waits on the line goes to the protocol as it comes; once nothing waits the
// protocol is told the time, once, and the driver sleeps until its deadline or until
// a byte or a key arrives.
void Driver::run(TransferProtocol& protocol) {
  SerialLine& line = session_.line();
  Platform& platform = session_.platform;
  bool told = false;  // the protocol has had the time since the last bytes or wake-up
  while (!protocol.finished()) {
    const std::size_t limit = protocol.readLimit();
    // Looked at even while the protocol takes nothing: a line lost meanwhile ends the
    // transfer at once.
    const std::size_t waiting = line.pendingCount();
    if (waiting > 0 && limit > 0) {
      protocol.receive(line.receiveBytes(std::min(waiting, limit)), time());
      told = false;
      continue;
    }
    if (!told) {
      protocol.tick(time());
      told = true;
      continue;
    }
    told = false;
    const std::optional<Micros> deadline = protocol.deadline();
    if (!deadline || platform.clock().now() < *deadline) platform.idle(deadline);
  }
}

// While a transfer runs, the line counts the loss of its connection (the built-in
// modem's carrier) as the line lost.
class CarrierWatch {
 public:
  explicit CarrierWatch(SerialLine& line) : line_(line) { line_.watchCarrier(true); }
  ~CarrierWatch() { line_.watchCarrier(false); }
  CarrierWatch(const CarrierWatch&) = delete;
  CarrierWatch& operator=(const CarrierWatch&) = delete;

 private:
  SerialLine& line_;
};

// The steps of a send; a failure goes to the error handler, and from there to where it
// says, except once the send is being cancelled: a line that cannot take the cancel
// must not bring the terminal loop back to cancel it again. Nor does a line that is
// lost: there is nobody left to tell, and the send stops there.
template <class Steps>
TransferEnd sending(Session& session, const Driver& driver, Steps&& steps) {
  try {
    steps();
  } catch (const Failure& failure) {
    const ResumePoint point = handleFailure(session, failure, FailureSite::ProtocolTransmit);
    const bool over = driver.ending() || session.state.lineLost;
    if (!over || point != ResumePoint::TerminalLoop) throw Resume{point};
  }
  return driver.whole() ? TransferEnd::Ended : TransferEnd::Stopped;
}

}  // namespace

namespace {

void receiving(Session& session, Driver& driver, TransferProtocol& protocol, FileSink& sink) {
  const CarrierWatch watch(session.line());
  // A fault on the line goes on with the wait for a block; a full disk cancels from
  // this side, so that the sender stops too. Anything that sends the program back to
  // the terminal ends the reception (a line that is lost, among others), so the capture
  // is ended rather than left half open. A file cut off is kept.
  enum class Next { Start, Resume, Cancel, Over };
  Next next = Next::Start;
  while (next != Next::Over) {
    try {
      const TransferTime at = driver.time();
      if (next == Next::Start) protocol.start(at);
      if (next == Next::Resume) protocol.resume(at);
      if (next == Next::Cancel) protocol.cancel(at);
      driver.run(protocol);
      next = Next::Over;
    } catch (const Failure& failure) {
      const ResumePoint point = handleFailure(session, failure, FailureSite::ProtocolReceive);
      if (point == ResumePoint::ProtocolReceiveGoesOn) {
        next = driver.ending() ? Next::Over : Next::Resume;
      } else if (point == ResumePoint::ProtocolReceiveCancel) {
        next = driver.ending() ? Next::Over : Next::Cancel;
      } else if (point == ResumePoint::TerminalLoop) {
        next = Next::Over;
      } else {
        sink.abandon();
        throw Resume{point};
      }
    }
  }
  sink.abandon();
}

}  // namespace

void receiveFile(Session& session, const ProtocolKind& kind) {
  Driver driver(session, Direction::Receive, kind, false);
  RecordFileSink sink(session.captureSlot);
  const std::unique_ptr<TransferProtocol> protocol =
      kind.receiver(driver, sink, session.state.commParams.speedOrSlowest());
  printLine(session, Bytes("===RECEIVE FILE WITH ") + kind.name + "===");
  printLine(session);
  receiving(session, driver, *protocol, sink);
}

void receiveBatch(Session& session, const ProtocolKind& kind, ByteView directory) {
  Driver driver(session, Direction::Receive, kind, true);
  std::optional<BatchFileSink> sink;
  if (!attempt(session, FailureSite::FileSpecOpening, ResumePoint::TerminalLoop,
               [&] { sink.emplace(batchDirectory(directory), [&](ByteView line) { printLine(session, line); }); }))
    return;
  const std::unique_ptr<TransferProtocol> protocol =
      kind.receiver(driver, *sink, session.state.commParams.speedOrSlowest());
  printLine(session, Bytes("===RECEIVE FILES WITH ") + kind.name + "===");
  printLine(session);
  receiving(session, driver, *protocol, *sink);
}

TransferEnd sendFile(Session& session, const ProtocolKind& kind) {
  Driver driver(session, Direction::Send, kind, false);
  RecordFileSource source(session.transmitSlot);
  const std::unique_ptr<TransferProtocol> protocol =
      kind.sender(driver, source, session.state.commParams.speedOrSlowest());
  const CarrierWatch watch(session.line());
  return sending(session, driver, [&] {
    printLine(session, Bytes("===TRANSMIT FILE WITH ") + kind.name + "===");
    printLine(session);
    protocol->start(driver.time());
    driver.run(*protocol);
  });
}

TransferEnd sendBatch(Session& session, const ProtocolKind& kind, ByteView names) {
  Driver driver(session, Direction::Send, kind, true);
  std::optional<BatchFileSource> source;
  const CarrierWatch watch(session.line());
  std::unique_ptr<TransferProtocol> protocol;
  return sending(session, driver, [&] {
    source.emplace(batchFiles(session.platform.files(), names));
    protocol = kind.sender(driver, *source, session.state.commParams.speedOrSlowest());
    printLine(session, Bytes("===TRANSMIT FILES WITH ") + kind.name + "===");
    printLine(session);
    protocol->start(driver.time());
    driver.run(*protocol);
  });
}

TransferEnd cancelSend(Session& session, const ProtocolKind& kind) {
  Driver driver(session, Direction::Send, kind, false);
  // Only the cancel goes out: no file is read.
  BatchFileSource source({});
  const std::unique_ptr<TransferProtocol> protocol =
      kind.sender(driver, source, session.state.commParams.speedOrSlowest());
  return sending(session, driver, [&] { protocol->cancel(driver.time()); });
}

}  // namespace corvane
