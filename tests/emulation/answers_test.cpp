// The terminal's answers to identification and status requests: one of each kind for
// each run of received bytes the engine is given, however many requests the run holds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "session/session_fixture.h"

namespace corvane {
namespace {

struct AnswerCase {
  const char* name;
  TerminalType type;
  Bytes request;
  Bytes answer;  // with the cursor at row 1, column 1
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

const AnswerCase kRequests[] = {
    {"DeviceAttributes", TerminalType::Ansi, "\x1b[c", "\x1b[?1;11c"},
    {"DeviceAttributesZero", TerminalType::Ansi, "\x1b[0c", "\x1b[?1;11c"},
    {"IdentifyAnsi", TerminalType::Ansi, "\x1bZ", "\x1b[?1;11c"},
    {"StatusReport", TerminalType::Ansi, "\x1b[5n", "\x1b[0n"},
    {"PositionReport", TerminalType::Ansi, "\x1b[6n", "\x1b[1;1R"},
    {"IdentifyVt52", TerminalType::Vt52, "\x1bZ", "\x1b/Z"},
    {"PositionReportVt52", TerminalType::Vt52, "\x1br", "  "},
};

class Answers : public SessionFixture, public ::testing::WithParamInterface<AnswerCase> {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    state().terminalType = GetParam().type;
  }
  void receive(ByteView run) { session().emulation->receive(run); }
  // How many whole answers the line carried.
  std::size_t answers() {
    const Bytes sent = remote().sentText();
    const Bytes& one = GetParam().answer;
    EXPECT_EQ(sent.size() % one.size(), 0u);
    for (std::size_t at = 0; at < sent.size(); at += one.size()) EXPECT_EQ(sent.substr(at, one.size()), one);
    return sent.size() / one.size();
  }
};

TEST_P(Answers, OneForAThousandRequestsInOneRun) {
  Bytes run;
  for (int i = 0; i < 1000; ++i) run += GetParam().request;
  receive(run);
  EXPECT_EQ(answers(), 1u);
}

TEST_P(Answers, OneForEachOfAThousandRuns) {
  for (int i = 0; i < 1000; ++i) receive(GetParam().request);
  EXPECT_EQ(answers(), 1000u);
}

// A request split between two runs belongs to the run it ends in.
TEST_P(Answers, ARequestSplitAcrossRunsIsAnsweredInTheRunItEndsIn) {
  const Bytes& request = GetParam().request;
  receive(request + request.substr(0, 1));
  EXPECT_EQ(answers(), 1u);
  receive(request.substr(1) + request);
  EXPECT_EQ(answers(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Requests, Answers, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<AnswerCase>& param) { return param.param.name; });

// The kinds are counted apart: a run asking each of them twice gets every answer once.
class AnswerKinds : public SessionFixture {};

TEST_F(AnswerKinds, EachIsAnsweredOnceInARun) {
  state().terminalType = TerminalType::Ansi;
  const Bytes ansi = "\x1b[c\x1bZ\x1b[5n\x1b[6n";
  const Bytes vt52 = "\x1bZ\x1br";
  session().emulation->receive(ansi + ansi + "\x1b[?2l" + vt52 + vt52);  // CSI ? 2 l: VT52 from here
  EXPECT_EQ(remote().sentText(), "\x1b[?1;11c\x1b[?1;11c\x1b[0n\x1b[1;1R\x1b/Z  ");
}

}  // namespace
}  // namespace corvane
