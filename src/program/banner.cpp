/*
 * Draws two boxes of line characters, 40 columns wide, from column 39 to 78. Each row is built as
 * a string by rule or boxed, then printed at the box column. The banner runs down from the
 * cursor's current row; the summary takes fixed rows 1 to 24 and then restores the cursor.
 */
#include "program/banner.h"

#include "session/screen_text.h"

namespace corvane {

namespace {

constexpr int kBoxColumn = 39;
constexpr std::size_t kInnerWidth = 38;

constexpr char kVertical = '\xb3';          // 179
constexpr char kSingle = '\xc4';            // 196
constexpr char kDouble = '\xcd';            // 205
constexpr const char* kSummaryTitle = "  ===CORVANE III  COMMAND SUMMARY===  ";

Bytes rule(char left, char fill, char right) {
  Bytes line(1, left);
  line.append(kInnerWidth, fill);
  line += right;
  return line;
}

// Cuts text at 38 bytes or pads it with spaces, so that the right border lines up.
Bytes boxed(ByteView text) {
  Bytes line(1, kVertical);
  line += text.substr(0, kInnerWidth);
  line.resize(1 + kInnerWidth, ' ');
  line += kVertical;
  return line;
}

// At the box column of the current row, then a new line.
void bannerLine(Session& session, ByteView text) {
  session.screen().moveCursor({}, kBoxColumn);
  printLine(session, text);
}

void summaryLine(Session& session, int row, ByteView text) {
  session.screen().moveCursor(row, kBoxColumn);
  print(session, text);
}

}  // namespace

void drawBanner(Session& session) {
  const auto& lines = session.edition.bannerLines;
  // At most five lines go above the divider: 7 lines split into 5 and 2, while 3 leave nothing
  // below it.
  const std::size_t upper = lines.size() < 5 ? lines.size() : 5;
  bannerLine(session, rule('\xd5', kDouble, '\xb8'));  // 213 ... 184
  for (std::size_t i = 0; i < upper; ++i) bannerLine(session, boxed(lines[i]));
  bannerLine(session, rule(kVertical, kSingle, kVertical));
  for (std::size_t i = upper; i < lines.size(); ++i) bannerLine(session, boxed(lines[i]));
  bannerLine(session, rule('\xd4', kDouble, '\xbe'));  // 212 ... 190
  if (session.edition.versionLineUnderBanner) {
    session.screen().moveCursor({}, kBoxColumn + 1);
    printLine(session, "(DOS 2.1 Version - Requires 128K)");
  }
}

void showCommandSummary(Session& session) {
  if (!session.state.wideScreen) session.emulation->setColumns(80);  // redraws row 25 too
  summaryLine(session, 1, rule('\xd5', kDouble, '\xb8'));  // 213 ... 184
  summaryLine(session, 2, boxed(kSummaryTitle));
  summaryLine(session, 3, rule('\xc3', kSingle, '\xb4'));  // 195 ... 180
  const auto& lines = session.edition.summaryLines;
  for (int row = 4; row <= 23; ++row) {
    const std::size_t i = static_cast<std::size_t>(row - 4);
    // Row 4 shows lines[0] and row 23 lines[19]; rows without a line are still drawn blank to keep
    // the box closed, and lines past the twentieth are not shown.
    summaryLine(session, row, boxed(i < lines.size() ? ByteView(lines[i]) : ByteView()));
  }
  summaryLine(session, 24, rule('\xc0', kDouble, '\xd9'));  // 192 ... 217
  restoreCursor(session);
}

}  // namespace corvane
