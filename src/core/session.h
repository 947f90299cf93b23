// A run of the program: the platform it runs on, the edition, the shared state,
// the settings and the shared file slots.
#pragma once
#include <functional>
#include <memory>

#include "core/session_state.h"
#include "editions/edition.h"
#include "platform/platform.h"
#include "settings/defaults_table.h"
#include "settings/setting_overrides.h"

namespace corvane {

struct Session {
  Session(Platform& p, const Edition& e) : platform(p), edition(e) {}
  ~Session() { platform.setBeforeDraw({}); }  // a hook may refer to the session
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Platform& platform;
  const Edition& edition;
  SessionState state;
  DefaultsTable defaults;
  // Settings the command line gave for this run.
  SettingOverrides commandLine;

  // The capture slot: the capture file, or a file a command borrows it for.
  std::unique_ptr<File> captureSlot;
  // The printer slot: the printer, or the file being transmitted.
  std::unique_ptr<PrinterOutput> printerSlot;
  std::unique_ptr<File> transmitSlot;

  // Why the line could not be opened at start-up: shown with the messages that follow
  // and reported when the program ends for it.
  Bytes lineFailureReason;
  // corvane.def was copied to corvane.bak in this run: later rewrites keep that copy.
  bool defaultsBackupKept = false;

  // Told each chunk of received text as it is shown (after stripping), for the commands
  // that wait for an answer while the terminal goes on (see WatchIncoming).
  std::function<void(ByteView)> incomingWatcher;

  Screen& screen() { return platform.screen(); }
  SerialLine& line() { return platform.line(); }
};

}  // namespace corvane
