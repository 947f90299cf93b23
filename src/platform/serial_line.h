// The asynchronous serial line that carries all traffic, with its receive queue.
#pragma once
#include <cstddef>
#include <optional>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace corvane {

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // DTR raised, queue empty. BadFileName for a malformed spec or refused settings,
  // DeviceUnavailable for a device that does not exist.
  virtual void openLine(ByteView spec) = 0;
  // DTR dropped, queue discarded. Harmless when not open.
  virtual void closeLine() = 0;
  virtual bool isOpen() const = 0;
  // Sent in order, nothing added; DeviceTimeout when a CTS/DSR wait runs out. A line
  // that is gone fails as lost (Failure::lineLost).
  virtual void sendBytes(ByteView bytes) = 0;
  void sendLine(ByteView bytes) {
    sendBytes(bytes);
    sendBytes("\r");
  }
  // Number of queued bytes (the queue is topped up from the device first).
  // DeviceIoError for a receive fault (Failure::lineLost when the line is gone, once
  // the bytes that came before it are taken), CommBufferOverflow when received bytes
  // were lost.
  virtual std::size_t pendingCount() = 0;
  // The n oldest bytes, removed from the queue.
  virtual Bytes receiveBytes(std::size_t n) = 0;
  virtual std::size_t freeSpace() = 0;
  virtual bool transmitterEmpty() = 0;
  // Drops what was sent and has not gone out yet (the line's queue and the device's):
  // for a protocol that starts again from elsewhere. A line that cannot tell whole
  // bytes from part of its framing (the built-in modem) keeps its queue.
  virtual void discardUnsent() {}
  virtual void sendBreak() = 0;
  virtual void set450() = 0;

  // On while a file transfer runs: the loss of the connection behind the line (the
  // built-in modem's carrier) is then the line lost, never the modem's result among the
  // data. Turned off with a loss not told yet, the line tells it as it does outside a
  // transfer. A line without such a connection ignores it.
  virtual void watchCarrier(bool) {}

  // For the platform's idle wait: the descriptor to watch (-1: none), whether the
  // queue has room for more input, whether output is still waiting to be written,
  // and the work to do when the descriptor is ready (fill the queue, write output).
  virtual int descriptor() const = 0;
  virtual bool wantsInput() const = 0;
  virtual bool wantsOutput() const = 0;
  virtual void service() = 0;
  // When the line next has work to do of its own accord (bytes due at its speed, a
  // timer), so that the idle wait wakes for it; none: only when the descriptor is ready.
  virtual std::optional<Micros> serviceDeadline() const { return std::nullopt; }
  // The flow control the device driver does on the open line, for the parameters
  // display ("RTS/CTS"); empty when it does none (nor any the user asked for).
  virtual Bytes flowControlText() const { return {}; }
};

}  // namespace corvane
