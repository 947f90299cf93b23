// A session of the program on the headless platform, its line open, for tests of the
// screen routines and the incoming data path.
#pragma once
#include <optional>
#include <string>

#include "headless_fixture.h"
#include "program/wiring.h"
#include "session/session.h"

namespace corvane {

class SessionFixture : public HeadlessFixture {
 protected:
  void SetUp() override { platform.line().openLine("COM1:9600,N,8,1"); }

  Session& useEdition(const Edition& edition) {
    session_.emplace(platform, edition);
    wireSession(*session_);
    return *session_;
  }
  Session& session() {
    if (!session_) useEdition(Edition::current());
    return *session_;
  }
  SessionState& state() { return session().state; }

  // Rings of the bell so far.
  std::size_t beeps() { return platform.bell().rings(); }
  // The cells of a row from a column on, as text.
  std::string cells(int r, int column, int count) { return rowText(screen(), r).substr(column - 1, count); }
  std::pair<int, int> cursor() { return {screen().cursorRow(), screen().cursorColumn()}; }

 private:
  std::optional<Session> session_;
};

}  // namespace corvane
