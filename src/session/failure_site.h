// The step that was running when a platform operation failed. The value is the
// location number the non-recoverable message shows.
#pragma once

namespace corvane {

enum class FailureSite : int {
  EarlyStartup = 100,            // start-up steps 1 to 8
  DefaultsMarkerReading = 125,
  DefaultsFileWriting = 135,
  KeyStringsLoading = 140,
  LineOpeningAtStartup = 150,
  LineOpeningFactorySettings = 151,  // the second try, after the settings were rebuilt
  TerminalLoop = 200,
  IncomingData = 210,
  PrintBufferAppend = 220,
  PrinterOutput = 230,
  CommandKey = 240,
  HangUp = 250,
  LineRetry = 260,               // the terminal loop trying a lost line's device again
  LineReopenNewParameters = 500,
  CommParamsReopening = 510,     // the parameters menu switching the line
  LineReopenPreviousParameters = 520,  // the defaults editor cancelled after a refused line
  DirectoryListing = 310,
  FileSpecOpening = 320,
  ViewedFileReading = 330,
  ScreenDumpOpening = 340,
  ScreenDumpWriting = 345,
  Capture = 350,
  Transmission = 360,
  ProtocolReceive = 370,         // a file protocol (XMODEM) receiving
  ProtocolTransmit = 380,        // and sending
  KeyDirectory = 620,            // the key file opened, read or written by Alt-J/Alt-K
  AltKeysLoadOpening = 630,
  AltKeysSaveOpening = 640,
  AltKeysSaveWriting = 645,
  DirectoryFile = 700,           // corvane.dir opened by Alt-D
  DialingEntryLineOpening = 710,
  DialingEntryStripTable = 720,
};

inline int locationNumber(FailureSite site) { return static_cast<int>(site); }

}  // namespace corvane
