// The program started on the headless platform for the file commands: keys are typed
// into the terminal loop, files are real files in the test's directory ("B:" names
// the same directory).
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/program_fixture.h"
#include "session/status_line.h"

namespace corvane {

class TransferFixture : public ProgramFixture {
 protected:
  void SetUp() override { startQuietly(); }

  // A command key, then typed text; the loop runs until the script is used up (a
  // command still waiting for a key then is left there).
  void command(Key key, ByteView typed = {}) {
    keys().pressNow(key);
    keys().typeNow(typed);
    runLoop();
  }
  void eightDataBits() {
    const CommParams& p = state().commParams;
    state().commParams = CommParams(p.baud(), p.parity(), "8", p.stopBits());
  }
  std::size_t beeps() { return platform.bell().rings(); }
  bool screenHas(const std::string& text) { return rowWith(text) != 0; }
  // The last row holding `text`, 0 when none does.
  int lastRowWith(const std::string& text) {
    for (int r = Screen::kRows; r >= 1; --r)
      if (row(r).find(text) != std::string::npos) return r;
    return 0;
  }
  // What the program sent on the line, from the given virtual time on, before `until`.
  std::string sentBetween(Micros from, Micros until) {
    std::string out;
    for (const SentByte& b : remote().sent())
      if (b.time >= from && b.time < until) out += b.byte;
    return out;
  }
};

}  // namespace corvane
