/*
 * Tracks one file at a time and shows its progress on the status row. fileBegins() sets the
 * starting point, moved() updates the count and redraws at intervals, and fileEnds() draws a last
 * time and prints the summary. finish() then gives the row back.
 */
#include "transfer/transfer_progress.h"

#include <cstdio>

#include <string>

#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

constexpr Micros kDrawEvery = 250'000;

Bytes count(long n) { return std::to_string(n); }

Bytes durationText(double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 gives "1:00" rather than "0:60"; 3725
  // gives "1:02:05".
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

void TransferProgress::fileBegins(ByteView name, std::optional<long> size, Micros now, long startsAt) {
  name_ = Bytes(name);
  size_ = size;
  began_ = now;
  startsAt_ = done_ = startsAt;
  open_ = true;
  // Forgetting the last drawing lets a new file appear at once, however recently the previous one
  // was drawn.
  lastDrawn_.reset();
  draw(now);
}

void TransferProgress::moved(long bytesDone, std::optional<long> size, Micros now) {
  // Progress without a beginning opens a nameless file counted from byte 0.
  if (!open_) fileBegins({}, size, now);
  done_ = bytesDone;
  if (size) size_ = size;
  // The count is already stored, so a skipped drawing loses nothing: the next one shows it.
  if (lastDrawn_ && now - *lastDrawn_ < kDrawEvery) return;
  draw(now);
}

Bytes TransferProgress::rowText(Micros now) const {
  const double seconds = static_cast<double>(now - began_) / 1e6;
  // Bytes present before a continuation don't count towards the rate: from 5000 to 9000 in 4
  // seconds is 1000 B/s.
  const long moved = done_ - startsAt_;
  const double rate = seconds > 0 ? static_cast<double>(moved) / seconds : 0;
  Bytes text = " " + protocol_ + " " + (name_.empty() ? Bytes() : name_ + " ") + count(done_);
  if (size_) {
    text += "/" + count(*size_);
    if (*size_ > 0) text += " " + count(static_cast<long>(100.0 * static_cast<double>(done_) / static_cast<double>(*size_))) + "%";
  }
  text += " " + count(static_cast<long>(rate)) + " B/s";
  // The time left needs a rate above zero to divide by, and is dropped once the count passes the
  // announced size.
  if (size_ && rate > 0 && *size_ >= done_) text += " " + durationText(static_cast<double>(*size_ - done_) / rate) + " left";
  return text;
}

void TransferProgress::draw(Micros now) {
  lastDrawn_ = now;
  drawn_ = true;
  Screen& screen = session_.screen();
  // The cursor is put back afterwards, so that messages go on where they stood.
  const int row = screen.cursorRow(), column = screen.cursorColumn();
  Bytes text = rowText(now);
  // Blanks wipe out the rest of a longer earlier text; anything too wide is cut.
  text.resize(static_cast<std::size_t>(std::max(0, screen.width() - 1)), ' ');
  reverseColours(session_);
  putOnStatusRow(session_, 1, text);
  normalColours(session_);
  screen.moveCursor(row, column);
}

void TransferProgress::fileEnds(Micros now, bool whole) {
  if (!open_) return;
  // Closing first means a cancellation after the file's end prints no second summary.
  open_ = false;
  draw(now);
  const double seconds = static_cast<double>(now - began_) / 1e6;
  const long moved = done_ - startsAt_;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", seconds > 0 ? static_cast<double>(moved) / seconds : 0.0);
  printLine(session_, "***" + (name_.empty() ? Bytes("File") : name_) + ": " + count(done_) + " bytes" +
                          (whole ? "" : " (cut off)") + " in " + durationText(seconds) + ", " + rate + " bytes/s");
}

void TransferProgress::finish() {
  if (drawn_) restoreStatusLine(session_);
  drawn_ = false;
}

}  // namespace corvane
