// Settings given for one run (on the command line). They stand in the defaults table as
// if typed into the defaults editor and not saved: the editor shows them, and they reach
// corvane.def only when the user saves there. The remote side's print limit is for the
// run alone.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

namespace corvane {

struct DefaultsTable;

struct SettingOverrides {
  std::optional<Bytes> commPort;  // "Comm. port", with its colon: "/dev/ttyUSB0:", "COM2:"
  std::optional<Bytes> baud;      // "Baud rate"
  std::optional<Bytes> parity, dataBits, stopBits;
  std::optional<Bytes> termType;  // "Term. type" (-e): "TTY", "VT52", "ANSI" or "VT220"
  // --no-lock: the device is opened without a lock file, flock or TIOCEXCL. Not a
  // setting of the table, and not a line of its own: any() leaves it out.
  bool noLock = false;
  // --no-autostart: a remote sz or rz starts no ZMODEM transfer by itself. Not a
  // setting of the table either.
  bool noAutostart = false;
  // No setting of the table: how many bytes the remote side may print in this run
  // (RemotePrinting; 0: no limit).
  std::optional<std::uint64_t> remotePrintLimit;
  // No setting of the table: how many rows the scrollback keeps (0: none kept).
  std::optional<std::size_t> scrollbackRows;

  // Any of the line's settings: the line of this run is the one the command line asked
  // for.
  bool any() const { return commPort || baud || parity || dataBits || stopBits; }
};

// Writes the given values into the table's entries; the rest stay as they are.
void overrideSettings(DefaultsTable& table, const SettingOverrides& overrides);

}  // namespace corvane
