// A run of the program: the platform it runs on, the edition, the shared state,
// the settings and the shared file slots.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/session_log.h"
#include "session/defaults_table.h"
#include "session/edition.h"
#include "session/remote_printing.h"
#include "session/scrollback.h"
#include "session/session_state.h"
#include "session/setting_overrides.h"
#include "session/settings_folder.h"
#include "session/terminal_emulation.h"

namespace corvane {

struct Session {
  Session(Platform& p, const Edition& e) : platform(p), edition(e) {}
  ~Session() {  // a hook or listener may refer to the session
    platform.setBeforeDraw({});
    platform.screen().setScrolledOff({});
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  const Edition& edition;
  SessionState state;
  DefaultsTable defaults;
  // Settings the command line gave for this run.
  SettingOverrides commandLine;
  // Where corvane.def, corvane.dir and corvane.key are kept.
  SettingsFolder settingsFolder;
  // The session log of --log (owned by the caller of the run), or none.
  SessionLog* sessionLog = nullptr;
  // What the remote side has printed in this run, against its limit.
  RemotePrinting remotePrinting;
  // The rows that left the text area, when the edition keeps them and the run has not
  // turned it off (fed by the screen's scrolled-off listener); none otherwise.
  std::unique_ptr<Scrollback> scrollback;
  // What shows received text, made by the program for the edition (program/wiring.h).
  std::unique_ptr<TerminalEmulation> emulation;

  // The capture slot: the capture file, or a file a command borrows it for.
  std::unique_ptr<File> captureSlot;
  // The printer slot: the printer while printout is on. A transmission borrows it: the
  // printer is closed while transmitSlot holds the file being sent, and opened again
  // when the transmission ends (reopenPrinterSlot).
  std::unique_ptr<PrinterOutput> printerSlot;
  std::unique_ptr<File> transmitSlot;

  // Why the line could not be opened at start-up: shown with the messages that follow
  // and reported when the program ends for it.
  Bytes lineFailureReason;
  // corvane.def was copied to corvane.bak in this run: later rewrites keep that copy.
  bool defaultsBackupKept = false;
  // Lines for the start screen, under the banner: what start-up could not do with the
  // settings file (messages printed before the start screen are cleared with it).
  std::vector<Bytes> startupNotes;

  // Told each chunk of received text as it is shown (after stripping), for the commands
  // that wait for an answer while the terminal goes on (see WatchIncoming below).
  std::function<void(ByteView)> incomingWatcher;

  // The terminal's own steps, wired in by the program (program/wiring.h), for the
  // commands that keep the terminal going while they wait.
  struct TerminalSteps {
    // The incoming data path once; a key pressed between two chunks throws KeyInterrupt.
    std::function<void(Session&)> processIncoming;
    // An extended key as the terminal loop acts on it: the text it stands for, if any.
    std::function<std::optional<Bytes>(Session&, Key)> dispatchCommandKey;
  } terminalSteps;

  Screen& screen() { return platform.screen(); }
  SerialLine& line() { return platform.line(); }
};

// While it lives, `watcher` is told each chunk the path shows; the watcher before it
// comes back afterwards.
class WatchIncoming {
 public:
  WatchIncoming(Session& session, std::function<void(ByteView)> watcher)
      : session_(session), previous_(std::exchange(session.incomingWatcher, std::move(watcher))) {}
  ~WatchIncoming() { session_.incomingWatcher = std::move(previous_); }
  WatchIncoming(const WatchIncoming&) = delete;
  WatchIncoming& operator=(const WatchIncoming&) = delete;

 private:
  Session& session_;
  std::function<void(ByteView)> previous_;
};

}  // namespace corvane
