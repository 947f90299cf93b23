// The platform of the tests: an in-memory screen, scripted keys and remote side,
// recorded bell and printers, and virtual time that jumps to the next scripted event
// whenever the program waits, so long waits take no real time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/headless/recording_bell.h"
#include "platform/headless/recording_printers.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/headless/scripted_serial_line.h"
#include "platform/headless/virtual_clock.h"
#include "platform/platform.h"

namespace corvane {

// Thrown out of a wait when nothing is left to wait for (no key, no line bytes that
// could arrive, no deadline), or when the program polls without ever waiting. This is
// how a headless run of the program ends. Deliberately no std::exception, so the
// program's own handlers let it through.
struct HeadlessScriptEnded {
  std::string reason;
  Micros time = 0;
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(FileSystem& files);

  SerialLine& line() override { return line_; }
  Screen& screen() override { return screen_; }
  Keyboard& keyboard() override { return keys_; }
  Printers& printers() override { return printers_; }
  Speaker& speaker() override { return speaker_; }
  Clock& clock() override { return clock_; }
  FileSystem& files() override { return files_; }

  // A wait is where the real platform draws a frame: the bell the screen asked for
  // since the last wait rings first, once. The next event is the earliest of: a
  // scripted key still to come, scripted line bytes that can enter the queue, the
  // deadline. Time moves to it (a deadline already
  // past returns at once) and due line bytes enter the queue. Line bytes that could
  // enter at once end the wait at once. Nothing to wait for: HeadlessScriptEnded; so
  // too when nothing scripted is left and the program has waited longer than
  // aloneLimit() on deadlines of its own (a timer that keeps going, as a lost line's
  // retry does).
  void idle(std::optional<Micros> deadline) override;
  // The first key whose time has come; never waits, never moves time.
  // More than spinLimit() polls without a wait in between: HeadlessScriptEnded.
  std::optional<Key> pollKey() override;

  VirtualClock& virtualClock() { return clock_; }
  // The line's own waits (a break, a handshake wait, a send waiting for the line) go
  // through idle(); responders, byte timing and paced bytes are set up here.
  ScriptedSerialLine& remote() { return line_; }
  ScriptedKeyboard& keys() { return keys_; }
  RecordingBell& bell() { return bell_; }
  RecordingPrinters& printerLog() { return printers_; }

  std::uint64_t idleCount() const { return idleCount_; }
  std::uint64_t spinLimit() const { return spinLimit_; }
  void setSpinLimit(std::uint64_t polls) { spinLimit_ = polls; }
  Micros aloneLimit() const { return aloneLimit_; }
  void setAloneLimit(Micros limit) { aloneLimit_ = limit; }

 private:
  VirtualClock clock_;
  RecordingBell bell_{clock_};
  ScriptedSerialLine line_{clock_, this};
  ScriptedKeyboard keys_{clock_};
  RecordingPrinters printers_{clock_};
  Speaker speaker_{bell_, clock_, *this};
  Screen screen_;
  FileSystem& files_;
  std::uint64_t idleCount_ = 0;
  std::uint64_t pollsSinceIdle_ = 0;
  std::uint64_t spinLimit_ = 10'000'000;
  Micros aloneLimit_ = 3600'000'000;  // an hour of virtual time
  std::optional<Micros> aloneSince_;  // since when only the program's deadlines were left
};

}  // namespace corvane
