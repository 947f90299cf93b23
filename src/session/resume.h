// Where the program goes on after an interruption. These are thrown and caught at
// the few resume points (terminal loop, start-up, the prompt to show again) instead
// of threading results back through every caller.
#pragma once
#include <string>

#include "platform/keyboard.h"

namespace corvane {

// A key arrived while received data was being shown: the terminal loop acts on it
// at once (its step 4), abandoning whatever was running.
struct KeyInterrupt {
  Key key;
};

enum class ResumePoint {
  TerminalLoop,            // step 1 of the terminal loop
  RestartFromKeyStrings,   // clear the screen, start-up step 9 (the line is reopened)
  RestartFromDefaults,     // start-up step 5 from the opening
  ReinitialiseDefaults,    // start-up step 5.5
  NoSerialPortExit,
  ProgramEnd,              // the non-recoverable stop has been shown
  // Points inside commands of later parts.
  AbandonPrinting,
  DefaultsEditorDisplay,
  DirectoryRevisePrompt,
  EndOfListing,
  ProtocolReceiveGoesOn,  // a protocol receive waits for the sender again
  ProtocolReceiveCancel,  // a protocol receive cancels from this side
  ReceiveCommandEndsCapture,
  EndOfScreenDump,
  FileSpecPrompt,
  ViewEndOfFile,
  AltKeysLoadPrompt,
  AltKeysSavePrompt,
};

struct Resume {
  ResumePoint point;
};

// The program ends: exit status and the one-line report (empty for a normal exit).
struct ProgramExit {
  int status = 0;
  std::string report;
};

}  // namespace corvane
