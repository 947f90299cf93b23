#include "settings/comm_params_menu.h"

#include <algorithm>

#include "platform/failure.h"
#include "session/error_handler.h"
#include "session/screen_form.h"
#include "session/screen_text.h"
#include "session/status_line.h"

namespace corvane {

namespace {

struct LineOption {
  char key;
  const char* baud;
  const char* parity;
  const char* dataBits;
  const char* stopBits;
  bool at450;  // opened at 300, then switched to 450 bit/s
};

constexpr LineOption kOptions[] = {
    {'1', "300", "E", "7", "1", false}, {'2', "300", "N", "8", "1", false},
    {'3', "1200", "E", "7", "1", false}, {'4', "1200", "N", "8", "1", false},
    {'5', "300", "E", "7", "1", true},  {'6', "300", "N", "8", "1", true},
};

// Where the speed starts in the line specification: after the port text, whose
// length is not fixed ("COM1:", "/dev/ttyUSB0:").
std::size_t speedStart(const Session& session) {
  const Bytes& spec = session.state.lineSpec;
  const Bytes& port = session.defaults.commPort;
  if (!port.empty() && spec.starts_with(port)) return port.size();
  const std::size_t colon = spec.find(':');
  return colon == Bytes::npos ? std::min<std::size_t>(5, spec.size()) : colon + 1;
}

Bytes speedAndFormat(const Session& session) {
  const SessionState& st = session.state;
  if (st.rate450) {
    const CommParams& p = st.commParams;
    return "450," + p.parity() + "," + p.dataBits() + "," + p.stopBits();
  }
  // Ten characters ("300,E,7,1," with the comma of what follows), or as many as the
  // speed and the format take when a faster speed makes them longer ("115200,N,8,1").
  const Bytes rest = st.lineSpec.substr(speedStart(session));
  std::size_t end = 0;  // the comma after the stop bits, or the end of the text
  for (int commas = 0; end < rest.size(); ++end)
    if (rest[end] == ',' && ++commas == 4) break;
  return rest.substr(0, std::max<std::size_t>(10, end));
}

Bytes codeIn3Columns(int code) {
  Bytes digits = std::to_string(code);
  return Bytes(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits;
}

// The line reopened with the option's settings. When the device refuses them, the
// settings in effect before stay in effect (Alt-H reopens the line with them) and the
// handler reports the line as not reopened. False then.
bool switchLine(Session& session, const LineOption& option) {
  SessionState& st = session.state;
  const Bytes oldSpec = st.lineSpec;
  const CommParams oldParams = st.commParams;
  const bool old450 = st.rate450;

  st.rate450 = false;
  st.commParams = CommParams{option.baud, option.parity, option.dataBits, option.stopBits};
  session.screen().moveCursor({}, {}, true);
  st.lineSpec = session.defaults.commPort + option.baud + "," + option.parity + "," + option.dataBits + "," +
                option.stopBits + session.defaults.commInit;
  try {
    session.line().closeLine();
    session.line().openLine(st.lineSpec);
    st.lineLost = false;
    if (option.at450) {
      session.line().set450();
      st.rate450 = true;
    }
    return true;
  } catch (const Failure& failure) {
    st.lineSpec = oldSpec;
    st.commParams = oldParams;
    st.rate450 = old450;
    session.line().closeLine();
    recover(session, failure, FailureSite::CommParamsReopening, ResumePoint::TerminalLoop);
    return false;
  }
}

// From the present parameters on.
void runMenu(Session& session) {
  SessionState& st = session.state;
  const Edition& edition = session.edition;
  printLine(session);
  print(session, "Present parameters: ");
  showParams(session);
  printLine(session, "Options:");
  printLine(session, "   1 -  300,E,7,1  (text)      2 -  300,N,8,1  (binary)");
  printLine(session, "   3 - 1200,E,7,1  (text)      4 - 1200,N,8,1  (binary)");
  if (edition.rate450) printLine(session, "   5 -  450,E,7,1  (Text)      6 -  450,N,8,1  (Binary)");
  printLine(session, Bytes(15, ' ') + "F - reset params to defaults");
  printLine(session, Bytes(15, ' ') + "X - exit to terminal");
  print(session, "Choose: ");

  const char choice = chooseKey(session, edition.rate450 ? "XF123456" : "XF1234");
  if (choice == 'X') {
    printLine(session, "X");
    printLine(session);
    printLine(session, edition.paramsKeptText);
  } else if (choice == 'F') {
    printLine(session, "F");
    resetToDefaults(session);
    printLine(session);
    print(session, "Parameters reset to:");
    st.rate450 = false;
    showParams(session);
  } else {
    print(session, numberText(choice - '0'));
    printLine(session);
    if (!switchLine(session, kOptions[choice - '1'])) return;
    printLine(session);
    print(session, edition.newParamsText);
    showParams(session);
  }
  printProceed(session);
  drawStatusLine(session);
}

}  // namespace

void showParams(Session& session) {
  const SessionState& st = session.state;
  reverseColours(session);
  print(session, speedAndFormat(session));
  normalColours(session);
  printLine(session);
  printLine(session);

  const StripTable& strip = st.stripTable;
  printLine(session, Bytes("Echo-") + (st.echoOn ? "Y" : "N") + " Mesg-" + (st.messagesOn ? "Y" : "N") +
                         " Strip-" + (strip.count == 0 ? Bytes("N") : std::to_string(strip.count)) + " Pace-" +
                         (st.pacingText.empty() ? Bytes("N") : st.pacingText));
  // Shown only when the device does flow control of its own (--flow).
  if (const Bytes flow = session.line().flowControlText(); !flow.empty()) printLine(session, "Flow control: " + flow);
  for (int i = 0; i < strip.count; ++i) {
    const StripPair& pair = strip.pairs[static_cast<std::size_t>(i)];
    const Bytes replacement =
        pair.replacement.empty() ? Bytes("000") : codeIn3Columns(static_cast<unsigned char>(pair.replacement[0]));
    printLine(session, "Strip #" + std::to_string(i + 1) + " - /" +
                           codeIn3Columns(static_cast<unsigned char>(pair.strip)) + "/" + replacement + "/");
  }
  printLine(session);
}

void commParamsMenu(Session& session) {
  session.platform.speaker().beep();
  session.screen().clearScreen();
  printLine(session);
  printLine(session, "===COMMUNICATIONS PARAMETERS===");
  runMenu(session);
}

void commParamsMenuFromTransfer(Session& session) { runMenu(session); }

}  // namespace corvane
