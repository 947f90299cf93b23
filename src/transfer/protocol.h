// A file-transfer protocol as a state machine that does no input or output of its own:
// it is given what arrives on the line and the time, and answers through its host with
// the bytes to send and what becomes of the transfer; it says when it wants to be
// called again. The transfer driver (transfer_driver.h) runs one on the session.
#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace corvane {

class FileSink;
class FileSource;

// The time a protocol is told: the monotonic clock, and the whole second of the time of
// day, by which XMODEM counts its 10-second waits.
struct TransferTime {
  Micros now = 0;
  int secondOfDay = 0;
};

// Why a received block was refused.
enum class BlockFault { Header, Short, Long, Number, Complement, Checksum };

// What a protocol tells of the transfer; the driver shows it.
struct TransferEvent {
  enum class Kind {
    Holding,        // waiting for the other side to start
    FileBegins,     // a file named `text` (empty: the protocol names none), of `size` when told
    BlockAccepted,  // receive: block `number` passed its checks; it is stored and acknowledged next
    BlockSending,   // send: block `number` goes out
    Acknowledged,   // receive: the block is stored and acknowledged; send: the other side took it
    BlockRefused,   // receive: `fault` in what was to be block `number`; it is asked for again
    BlockRepeated,  // receive: the last block came again and is acknowledged again
    Resending,      // send: the block goes again
    Timeout,        // receive: nothing came for a block; it is asked for again
    EndSending,     // send: the end of the file goes out
    Progress,       // the file's position moved to `bytesDone`, of `size` when known
    FileEnds,       // the file is whole
    BatchEnds,      // a batch protocol: no more files follow
    Cancelled,      // by the other side (`byPeer`) or by this one
    Failed,         // given up, for the reason in `text`
  };
  Kind kind;
  long number = 0;
  BlockFault fault = BlockFault::Header;
  bool byPeer = false;
  Bytes text{};
  std::optional<long> size{};
  long bytesDone = 0;
};

// What a protocol answers to: the driver that runs it.
class ProtocolHost {
 public:
  // Bytes for the line, in the order given.
  virtual void send(ByteView bytes) = 0;
  virtual void report(const TransferEvent& event) = 0;
  // Drops what has arrived on the line and not been given to the protocol yet.
  virtual void discardWaiting() = 0;
  // Drops what was sent and has not gone out on the line yet.
  virtual void discardUnsent() {}
  // One look at the keyboard: true for a cancel key. The protocol chooses when it looks;
  // each look takes one key, and any other key is dropped.
  virtual bool cancelPressed() = 0;

 protected:
  ~ProtocolHost() = default;
};

class TransferProtocol {
 public:
  virtual ~TransferProtocol() = default;

  virtual void start(TransferTime at) = 0;
  // All that has arrived since the last call, in one piece.
  virtual void receive(ByteView bytes, TransferTime at) = 0;
  // Nothing waits on the line: called at the deadline at the latest, and whenever the
  // driver wakes in between (for a key, say).
  virtual void tick(TransferTime at) = 0;
  // When tick is wanted next; none: only when bytes arrive.
  virtual std::optional<Micros> deadline() const = 0;
  // How many of the waiting bytes the protocol takes at once: all of them, or none while
  // it reads nothing (what arrives waits on the line), or one where each byte may end a
  // wait and what follows it is for the next step.
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  virtual std::size_t readLimit() const { return kAll; }
  // Gives up from this side, telling the other side so.
  virtual void cancel(TransferTime at) = 0;
  // A failure broke off the last call and the transfer goes on: it waits for the other
  // side again. (Only receptions go on; a send a failure breaks off is cancelled.)
  virtual void resume(TransferTime) {}
  virtual bool finished() const = 0;
};

// A protocol as the file options know it: its name in the titles, and a maker for each
// direction. `lineSpeed` (bit/s) is for waits counted in characters. A batch protocol
// (its option row says so) reports FileBegins and FileEnds for each file and BatchEnds
// at the end; a single-file one ends with FileEnds.
struct ProtocolKind {
  const char* name;
  std::unique_ptr<TransferProtocol> (*receiver)(ProtocolHost& host, FileSink& sink, long lineSpeed);
  std::unique_ptr<TransferProtocol> (*sender)(ProtocolHost& host, FileSource& source, long lineSpeed);
  bool showsProgress = true;  // on row 25 and in a line at each file's end
};

}  // namespace corvane
