// How far a transfer has come, on row 25 while it runs: the protocol, the file, the
// bytes done (of how many, when known), the percentage, the rate and the time left, at
// most four times a second; and a line on the screen at each file's end with its size,
// the time it took and the rate.
#pragma once
#include <optional>

#include "platform/clock.h"
#include "session/session.h"

namespace corvane {

class TransferProgress {
 public:
  TransferProgress(Session& session, Bytes protocolName) : session_(session), protocol_(std::move(protocolName)) {}

  // `startsAt`: a file continued from there.
  void fileBegins(ByteView name, std::optional<long> size, Micros now, long startsAt = 0);
  void moved(long bytesDone, std::optional<long> size, Micros now);
  // The end line; `whole` false: the file was cut off where it stands.
  void fileEnds(Micros now, bool whole = true);
  // Row 25 as it was before the transfer.
  void finish();

  // The row as it stands now (for the tests of its wording).
  Bytes rowText(Micros now) const;

 private:
  void draw(Micros now);

  Session& session_;
  Bytes protocol_;
  Bytes name_;
  std::optional<long> size_;
  Micros began_ = 0;
  long startsAt_ = 0;
  long done_ = 0;
  std::optional<Micros> lastDrawn_;
  bool open_ = false;  // a file has begun and not ended
  bool drawn_ = false;
};

}  // namespace corvane
