/*
 * Shows the logged drive's current directory, then asks for a new one and changes to it. Only a
 * name without a leading backslash brings the question back; an empty answer, a change made and a
 * change refused each end the command.
 */
#include "transfer/directory_command.h"

#include "session/line_input.h"
#include "session/screen_text.h"

namespace corvane {

namespace {

constexpr int kNameLimit = 63;
constexpr int kPathNotFound = 3;

void showCurrent(Session& session, ByteView directory) {
  printLine(session);
  printLine(session, "Current Directory is: [" + session.state.loggedDrive + "]" + Bytes(directory));
}

void cancelled(Session& session) {
  session.platform.speaker().beep();
  printLine(session, "===CANCELLED===");
}

}  // namespace

void changeDirectory(Session& session) {
  FileSystem& files = session.platform.files();
  session.platform.speaker().beep();
  printLine(session, "=== SPECIFY DIRECTORY ===");
  Bytes answer;
  if (const int code = files.currentDirectory(session.state.loggedDrive, answer); code != 0) {
    printLine(session, "Return Code from GETDIR =" + numberText(code));
  } else {
    // The backslash is put in front here: with "C:" logged, an answer of "DOS" shows as [C:]\DOS.
    showCurrent(session, "\\" + answer);
  }
  for (;;) {
    print(session, "New  Directory  Name:");
    const Bytes name = readLine(session, kNameLimit);
    printLine(session);
    if (name.empty()) {
      cancelled(session);
      return;
    }
    // The empty answer has returned above, so there is a first character to test.
    if (name[0] != '\\') {
      printLine(session, "Directory Name must begin with \\");
      continue;
    }
    const int code = files.changeDirectory(name);
    if (code == 0) {
      showCurrent(session, name);
    } else if (code == kPathNotFound) {
      session.platform.speaker().beep();
      printLine(session, "PATH/DIRECTORY NOT FOUND");
      cancelled(session);
    } else {
      printLine(session, "Invalid Return Code from CHDIR =" + numberText(code));
      cancelled(session);
    }
    return;
  }
}

}  // namespace corvane
