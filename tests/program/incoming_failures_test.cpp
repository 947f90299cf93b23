/*
 * Checks how the receive path recovers when the printer or the receive queue fails in the middle
 * of a pass. SetUp leaves printout on with an open LPT1 slot; each test then provokes one failure,
 * runs processIncoming through resumeAfter, and looks at the screen, the session state and the
 * printer or line. A thrown Resume means the pass was given up, nullopt that processIncoming
 * returned normally.
 */
#include <gtest/gtest.h>

#include "platform/control_codes.h"
#include "program/incoming.h"
#include "session/resume.h"
#include "session/session_fixture.h"

namespace corvane {
namespace {

class IncomingFailures : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    platform.printers().setPrinterWidth("LPT1:", 255);
    state().printoutActive = true;
    session().printerSlot = platform.printers().openPrinter("LPT1:");
  }
  bool shown(const std::string& text) { return screenDump().find(text) != std::string::npos; }
  // Runs the path and answers where the program was sent on (TerminalLoop when the path
  // returned by itself).
  std::optional<ResumePoint> resumeAfter(ByteView bytes) {
    remote().deliverNow(bytes);
    try {
      processIncoming(session());
    } catch (const Resume& r) {
      return r.point;
    }
    return std::nullopt;
  }
};

TEST_F(IncomingFailures, PrintBufferOverflowSwitchesPrintoutOff) {
  // 200 bytes held and 100 arriving make 300, more than the 255 the print buffer takes.
  state().printBuffer = std::string(200, 'p');
  EXPECT_EQ(resumeAfter(std::string(100, 'q')), ResumePoint::TerminalLoop);
  EXPECT_TRUE(shown("<<OVERFLOW--PRINTOUT OFF>>")) << screenDump();
  EXPECT_FALSE(state().printoutActive);
  EXPECT_EQ(state().printBuffer, "") << "stale text would fail or precede the next printout";
  EXPECT_EQ(session().printerSlot, nullptr);
  EXPECT_EQ(platform.printerLog().openCount(), 0);
}

TEST_F(IncomingFailures, OutOfPaperAbandonsOnlyThePrinting) {
  remote().deliverNow("more after the chunk");
  platform.printerLog().failNext(RecordingPrinters::Step::Print, ErrorCondition::OutOfPaper);
  // The CR matters: it completes a line, so the flush reaches the printer and meets the scripted
  // failure.
  EXPECT_EQ(resumeAfter("line\r"), std::nullopt);
  EXPECT_TRUE(shown("<<CHECK PRINTER>>")) << screenDump();
  EXPECT_FALSE(state().printoutActive);
  EXPECT_NE(session().printerSlot, nullptr) << "the slot stays open after running out of paper";
}

TEST_F(IncomingFailures, QueueOverflowSendsXoffAndLaterXon) {
  state().printoutActive = false;
  remote().failNextPending(ErrorCondition::CommBufferOverflow);
  EXPECT_EQ(resumeAfter("lost some"), ResumePoint::TerminalLoop);
  EXPECT_TRUE(shown("<<OVERFLOW>>")) << screenDump();
  EXPECT_EQ(remote().sentText(), Bytes(1, kXoff));
  EXPECT_TRUE(state().xoffSent);
  // The scripted failure is used up by now, so this pass empties the queue and can send the XON.
  EXPECT_EQ(resumeAfter(""), std::nullopt);
  EXPECT_EQ(remote().sentText(), Bytes({kXoff, kXon}));
  EXPECT_TRUE(shown("lost some"));
}

}  // namespace
}  // namespace corvane
