#include "dialing/redial.h"

#include "session/defaults_table.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

enum class Answer { Connected, Failed, Stopped };

// A wait of n ticks: the silent tone, then the one-tick silence after it.
void waitTicks(Session& session, double ticks) {
  Speaker& speaker = session.platform.speaker();
  speaker.tone(kSilence, ticks);
  speaker.tone(kSilence, 1);
}

bool keyPressed(Session& session) { return session.platform.pollKey().has_value(); }

Bytes receiveAll(SerialLine& line) { return line.receiveBytes(line.pendingCount()); }

// The modem's answer to one attempt; its own echo of the dial command is waited past.
Answer awaitAnswer(Session& session) {
  SessionState& st = session.state;
  SerialLine& line = session.line();
  // A baud text that is no rate waits as long as the slowest line would.
  const double answerTicks = 12000.0 / static_cast<double>(st.commParams.speedOrSlowest());
  for (;;) {
    if (keyPressed(session)) return Answer::Stopped;
    waitTicks(session, answerTicks);
    if (line.pendingCount() == 0) continue;
    Bytes answer = receiveAll(line);
    waitTicks(session, answerTicks);
    if (line.pendingCount() > 0) answer += receiveAll(line);
    for (char& c : answer) c = static_cast<char>(c & 127);
    session.screen().writeText(answer);
    if (answer.find(st.dialing.modemCommand) != Bytes::npos) continue;
    return answer.find(session.defaults.connectPrompt) != Bytes::npos ? Answer::Connected : Answer::Failed;
  }
}

// The pause between attempts, delay - 1 waits of 20 ticks; false when a key stopped it.
// A delay of 1 or less is one wait: counted up to it exactly, the pause would never end
// and the redial would stop redialing without a word.
bool redialPause(Session& session) {
  const int delay = session.defaults.redialDelay;
  for (int count = 1;;) {
    waitTicks(session, 20);
    if (keyPressed(session)) return false;
    if (++count >= delay) return true;
  }
}

void connected(Session& session) {
  SessionState& st = session.state;
  Speaker& speaker = session.platform.speaker();
  st.dialing.callStart = timeText(session.platform.clock());
  st.statusMessage = " REMOTE COMPUTER ON LINE  *** HIT ANY KEY TO PROCEED ***";
  showStatusMessage(session);
  while (!keyPressed(session)) {
    speaker.tone(600, 4);
    speaker.tone(900, 4);
  }
  printLine(session);
  printLine(session, "===CONNECTED WITH " + st.dialing.lastName);
  drawStatusLine(session);
}

void stopped(Session& session) {
  session.line().sendLine("\r");
  session.screen().clearScreen();
  session.platform.speaker().beep();
  printLine(session, "===REDIAL TERMINATED...back in terminal mode");
  printProceed(session);
  drawStatusLine(session);
}

int minutesOfDay(ByteView time) {
  const auto digit = [&](std::size_t i) { return time[i] - '0'; };
  return (digit(0) * 10 + digit(1)) * 60 + digit(3) * 10 + digit(4);
}

bool isTimeText(ByteView text) {
  if (text.size() < 5 || text[2] != ':') return false;
  for (std::size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

void redial(Session& session) {
  SessionState& st = session.state;
  const Clock& clock = session.platform.clock();
  session.screen().clearScreen();
  st.statusMessage = " Redialing...  *** HIT ANY KEY TO TERMINATE ***  (redial started at " + timeText(clock) + ")";
  showStatusMessage(session);
  for (;;) {
    session.platform.speaker().tone(5000, 2);
    printLine(session, "===REDIALING " + st.dialing.lastName + " at " + timeText(clock));
    session.line().sendLine(st.dialing.modemCommand + st.redialNumber);
    const Answer answer = awaitAnswer(session);
    if (answer == Answer::Connected) return connected(session);
    if (answer == Answer::Stopped || !redialPause(session)) return stopped(session);
  }
}

int elapsedMinutes(ByteView start, ByteView now) {
  if (!isTimeText(start) || !isTimeText(now)) return 0;
  const int from = minutesOfDay(start), to = minutesOfDay(now);
  return to < from ? to - from + 1440 : to - from;
}

void showElapsedTime(Session& session) {
  Screen& screen = session.screen();
  const int minutes = elapsedMinutes(session.state.dialing.callStart, timeText(session.platform.clock()));
  normalColours(session);
  screen.moveCursor(1, 39);
  print(session, "\xd5" + Bytes(38, '\xcd') + "\xb8");
  screen.moveCursor(2, 39);
  print(session, "\xb3  Elapsed time this call = ");
  highlightColours(session);
  print(session, numberText(minutes) + " min     ");
  normalColours(session);
  screen.moveCursor(2, 78);
  print(session, "\xb3");
  screen.moveCursor(3, 39);
  print(session, "\xc0" + Bytes(38, '\xcd') + "\xd9");
  restoreCursor(session);
}

}  // namespace corvane
