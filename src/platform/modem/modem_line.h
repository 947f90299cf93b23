// "MODEM:": the program's own Hayes-style modem behind the serial-line interface. Its
// commands dial telnet hosts; what the program sends and receives goes through at the
// line's speed, as between a real modem and its serial port. The modem outlives the
// line: closing the line drops DTR, which hangs up, and the modem says "NO CARRIER"
// once the line is open again, as a real one would into a port just reopened.
// A host that closes the connection: "NO CARRIER", and the modem is on-hook, taking
// commands again; while the carrier is watched (a transfer runs) the line is lost
// instead, and no text joins the data.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/line_spec.h"
#include "platform/modem/hayes_commands.h"
#include "platform/modem/name_lookup.h"
#include "platform/modem/paced_wire.h"
#include "platform/modem/telnet_codec.h"
#include "platform/receive_queue.h"
#include "platform/serial_line.h"

namespace corvane {

class ModemLine final : public SerialLine, private ModemActions {
 public:
  static constexpr int kDefaultPort = 23;
  static constexpr std::size_t kOutputLimit = 4096;
  // Bytes from the peer held for the wire; beyond this the socket is left unread, so
  // the peer is held back by TCP and nothing is lost. (Likewise when what waits for the
  // peer reaches TelnetCodec::kHeldForPeer.)
  static constexpr std::size_t kHeldFromPeer = 4096;
  static constexpr Micros kStalledOutput = 10'000'000;
  // As with a tty line, the peer is read only once fewer bytes than this wait in the
  // queue: a burst then costs one read per queueful, not one per look at the queue.
  static constexpr std::size_t kRefillBelow = 255;
  // While the program is busy, what it sends is gathered this long (or up to this many
  // bytes) before it goes to the peer: a TCP send costs far more than a write to a tty,
  // and a busy program sends small things often (its XOFF and XON for every queueful).
  // Once the program waits, everything goes at once. A socket that has refused a write
  // is tried again when it is writable (the idle wait watches for that), or by a busy
  // program every kGatherOutput.
  static constexpr Micros kGatherOutput = 2'000;
  static constexpr std::size_t kGatherAtMost = 1024;
  // Programs count the wait for a modem's answer in character times: the redial reads
  // what came twice, some 66 characters' time apart. Two seconds of S6 are ample for
  // that at 2400 bit/s but not at 300, where the answer would join the echo in one
  // reading and be taken for echo; a real modem's dial always took longer there.
  static constexpr Micros kAnswerAfterCharacters = 300;

  ModemLine(const Clock& clock, Idle& idle) : clock_(clock), idle_(idle) {}
  ~ModemLine() override;
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  void openLine(ByteView spec) override;
  void closeLine() override;
  bool isOpen() const override { return open_; }
  void sendBytes(ByteView bytes) override;
  std::size_t pendingCount() override;
  Bytes receiveBytes(std::size_t n) override;
  std::size_t freeSpace() override;
  bool transmitterEmpty() override;
  void sendBreak() override;
  void set450() override;
  void watchCarrier(bool on) override;

  int descriptor() const override;
  bool wantsInput() const override;
  bool wantsOutput() const override;
  void service() override;
  std::optional<Micros> serviceDeadline() const override;

  // For tests: connected to a peer (on line or in command mode after "+++").
  bool connected() const { return phase_ == Phase::Connected; }
  bool onLine() const { return connected() && online_; }
  // For tests: the bytes waiting for the peer.
  std::size_t heldForPeer() const { return telnet_.forPeer().size(); }

 private:
  // Answering: the dial's outcome is known (a connection, or a result) and is told once
  // the modem has taken as long as a real one takes to dial: S6 seconds after the dial
  // command's echo, and never less than kAnswerAfterCharacters characters' time at the
  // line's speed. Programs tell the echo from the answer by the time between them.
  enum class Phase : std::uint8_t { Idle, LookingUp, Connecting, Answering, Connected };

  // Everything the modem does of its own: the dial, the wires, the socket, the timers.
  void pump();
  void fromProgram(ByteView bytes, Micros now);
  void commandByte(char c);
  void onlineByte(char c, Micros now);
  void toProgram(ByteView bytes);
  void result(ModemResult r);
  void lookupDone(Micros now);
  void connectNext(Micros now);
  void connectDone(Micros now);
  void dialFailed(ModemResult r);
  void dialOutcome(ModemResult r);
  bool dialing() const { return phase_ == Phase::LookingUp || phase_ == Phase::Connecting || phase_ == Phase::Answering; }
  bool wantsPeer() const;
  void readPeer();
  void writePeer();
  void gatherForPeer(ByteView data, Micros now);
  bool peerOutputDue(Micros now) const;
  void peerGone();
  void dropConnection();
  void requireOpen(const char* operation) const;

  // ModemActions
  void dial(ByteView target) override;
  void hangUp() override;
  bool resumeConnection() override;

  const Clock& clock_;
  Idle& idle_;
  bool open_ = false;
  LineSpec spec_;
  char dataMask_ = '\xff';
  ReceiveQueue queue_;
  PacedWire fromProgram_;  // what the program sent, on its way to the modem
  PacedWire toProgram_;    // the modem's answers and the peer's data, on their way to the queue

  ModemSettings settings_;
  Bytes commandLine_;
  bool sawA_ = false;  // the command line starts after "AT"
  Bytes noCarrierOnOpen_;

  Phase phase_ = Phase::Idle;
  bool online_ = false;
  NameLookup lookup_;
  std::string host_, port_;
  std::vector<SocketAddress> addresses_;
  std::size_t nextAddress_ = 0;
  bool refused_ = false;
  Micros dialDeadline_ = 0;
  Micros answerAt_ = 0;
  ModemResult outcome_ = ModemResult::NoCarrier;
  int socket_ = -1;
  TelnetCodec telnet_;  // with what waits for the peer
  Micros forPeerSince_ = 0;
  bool peerBlocked_ = false;  // the socket refused the last write

  // The host closed the connection while the carrier was watched: not yet failed
  // (Untold), or failed by pendingCount (Told); sends fail either way.
  enum class CarrierLoss : std::uint8_t { None, Untold, Told };
  bool watchingCarrier_ = false;
  CarrierLoss carrierLoss_ = CarrierLoss::None;

  // "+++": the escape characters seen after a guard time of silence, and when.
  int escapeCount_ = 0;
  Micros lastFromProgram_ = 0;
  Micros escapeAt_ = 0;
};

}  // namespace corvane
