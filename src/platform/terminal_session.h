// The real terminal in raw mode for the run: no signals from the keyboard, no XON/XOFF
// of its own, no echo, no CR translation, so every key is a byte for the program. The
// mode found at the start is given back exactly, whatever way the program ends: by
// destruction, by exit() (an atexit hook), from a signal handler (restoreActive), and
// on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT are caught, the terminal
// restored, and the signal raised again).
//
// xterm sends Alt-x as a meta character (8-bit, or UTF-8) unless told otherwise: asked
// to (once the terminal is known to take escape sequences), the session saves xterm's
// "Alt sends ESC" mode (XTSAVE of DECSET 1036), turns it on, and gives the saved one back
// (XTRESTORE) with the terminal mode. Terminals that always send ESC, or that do not
// know the mode, ignore the three sequences.
//
// Make it before the renderer and let it outlive it: the renderer's end gives back the
// mode it found, which is this one's raw mode, and then this one gives back the user's.
#pragma once
#include <termios.h>

#include <atomic>
#include <csignal>
#include <iterator>

namespace corvane {

class TerminalSession {
 public:
  // Throws std::system_error when `fd` is not a terminal, std::logic_error when another
  // session is active.
  explicit TerminalSession(int fd);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  static constexpr const char* kAltSendsEscape = "\x1b[?1036s\x1b[?1036h";
  static constexpr const char* kAltRestored = "\x1b[?1036r";

  int descriptor() const { return fd_; }
  // Saves the terminal's Alt mode and asks for ESC-prefixed Alt keys.
  void askAltSendsEscape() noexcept;
  // Gives the terminal its saved mode (and Alt mode) back; later calls do nothing.
  // Async-signal-safe.
  void restore() noexcept;
  // restore() of the active session, if any: for signal handlers and atexit, which
  // cannot be handed the object. Async-signal-safe.
  static void restoreActive() noexcept;

 private:
  static void onCrash(int signal);

  int fd_;
  struct termios saved_ {};
  std::atomic<bool> restored_{false};
  std::atomic<bool> altAsked_{false};
  // The one session a signal handler or atexit can reach; a handler has no other way.
  static std::atomic<TerminalSession*> active_;
  static constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  struct sigaction previous_[std::size(kCrashSignals)] {};
};

}  // namespace corvane
