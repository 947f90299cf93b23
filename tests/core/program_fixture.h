// Runs start-up and the terminal loop of the program on the headless platform, with
// the session kept by the test so that its state can be looked at between runs.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program_end.h"
#include "core/resume.h"
#include "core/session.h"
#include "core/startup.h"
#include "core/terminal_loop.h"
#include "headless_fixture.h"

namespace corvane {

// The settings file as the program writes it: the labels and factory values of the
// current edition, with some values changed, cut to `count` pairs.
inline std::string defaultsFileText(const std::map<int, std::string>& changed = {}, int count = 30) {
  static const std::vector<std::pair<std::string, std::string>> factory = {
      {"Baud rate", "300"},       {"Parity", "E"},          {"Data bits", "7"},
      {"Stop bits", "1"},         {"Echo", "N"},            {"Messages", "N"},
      {"Strip #1", "0"},          {"Replace #1", "0"},      {"Strip #2", "0"},
      {"Replace #2", "0"},        {"Strip #3", "0"},        {"Replace #3", "0"},
      {"Pacing p=", ""},          {"Logged drive", "B:"},   {"Margin width", "70"},
      {"Screendump file", "B:SCRNDUMP.CVN"},                {"Redial delay", "20"},
      {"Connect prompt", "CONNECT"},                        {"Line 25 help", "Y"},
      {"Foreground", "7"},        {"Background", "0"},      {"High inten.", "15"},
      {"Print port", "LPT1:"},    {"Print init.", ""},      {"Print width", "80"},
      {"Comm. port", "COM1:"},    {"Comm. init.", ",CS,DS"}, {"Modem init.", ""},
      {"C/R subst.", "}"},        {"Term. type", "TTY"},
  };
  std::string out = "\"INITIALIII\"\r\n";
  for (int k = 1; k <= count; ++k) {
    auto it = changed.find(k);
    const std::string& value = it != changed.end() ? it->second : factory[k - 1].second;
    out += "\"" + factory[k - 1].first + "\",\"" + value + "\"\r\n";
  }
  return out + "\"INITIALIII\"\r\n\x1a";
}

class ProgramFixture : public HeadlessFixture {
 protected:
  std::unique_ptr<Session> session;

  Session& make(const Edition& edition = Edition::current()) {
    session = std::make_unique<Session>(platform, edition);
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
