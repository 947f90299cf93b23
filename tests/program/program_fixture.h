// Runs start-up and the terminal loop of the program on the headless platform, with
// the session kept by the test so that its state can be looked at between runs.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "program/startup.h"
#include "program/terminal_loop.h"
#include "program/wiring.h"
#include "session/program_end.h"
#include "session/resume.h"
#include "session/session.h"
#include "settings/defaults_file.h"

namespace corvane {

// The settings file as the program writes it: the labels and factory values of the
// current edition, with some values changed, cut to `count` pairs.
inline std::string defaultsFileText(const std::map<int, std::string>& changed = {}, int count = 30) {
  DefaultsTable table = factoryDefaults(Edition::current());
  table.count = count;
  for (const auto& [k, value] : changed) table.values[k] = value;
  return defaultsFileBytes(table);
}

class ProgramFixture : public HeadlessFixture {
 protected:
  std::unique_ptr<Session> session;

  Session& make(const Edition& edition = Edition::current()) {
    session = std::make_unique<Session>(platform, edition);
    wireSession(*session);
    return *session;
  }
  SessionState& state() { return session->state; }

  // Start-up to the point where the terminal loop begins.
  void start(const Edition& edition = Edition::current()) {
    make(edition);
    runStartup(*session);
  }
  // Start-up, with what it sent and rang forgotten and the terminal area blank (the
  // banner gone), the cursor where start-up left it.
  void startQuietly(const Edition& edition = Edition::current()) {
    start(edition);
    remote().clearSent();
    platform.bell().clear();
    screen().clearRegion(1, 1, 24, Screen::kMaxColumns, screen().colours());
  }

  // The terminal loop until the script runs out.
  void runLoop() {
    ASSERT_TRUE(runUntilScriptEnds([&] { TerminalLoop(*session).run(); }));
  }
  // The terminal loop until the program ends; nothing when the script ran out first.
  std::optional<ProgramExit> runLoopToExit() {
    try {
      runLoop();
    } catch (const ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

  // Keys typed now, then the loop runs until they are all dealt with.
  void typeAndRun(ByteView text) {
    keys().typeNow(text);
    runLoop();
  }
  void pressAndRun(std::vector<Key> pressed) {
    for (const Key& k : pressed) keys().pressNow(k);
    runLoop();
  }

  // The row holding `text`, 0 when none does.
  int rowWith(const std::string& text) {
    for (int r = 1; r <= Screen::kRows; ++r)
      if (row(r).find(text) != std::string::npos) return r;
    return 0;
  }
};

}  // namespace corvane
