// Placing a call through a Hayes-style modem: an entry of the directory with its line
// settings, or a number typed by hand with the default settings.
#pragma once
#include "dialing/dial_entry.h"
#include "session/session.h"

namespace corvane {

// The line settings an entry asks for: commParams, its speed in bit/s (a " 300" baud
// field gives "300", "19K2" gives "19200"; see entrySpeed).
CommParams entryCommParams(const DialEntry& entry);
// The strip table of an entry: its count (0 to 3), then its pairs from the strip text
// (a code above 255 counts as 0). A negative code fails (the count already set).
void applyEntryStripping(StripTable& table, const DialEntry& entry);
// "=P" and the pacing characters in use, or empty.
Bytes entryPacingText(const DialEntry& entry);

// Dials entry `entry` of the open directory (`typed` as the user gave it, without the
// prefix signs, names it in a failure), the prefixes in front of its number as asked,
// and leaves the directory for the terminal. False when the line refused the
// entry's settings or its stripping: the error handler has shown why, the directory
// screen is still shown, and the revision prompt is next.
bool dialEntry(Session& session, int entry, ByteView typed, bool plus, bool minus);
// "===DIAL PHONE #:" and a number typed by hand ("+" or "-" in front for a prefix),
// dialled with the default settings; an empty answer cancels.
void manualDial(Session& session);
// Sends the dial command with the number and starts the call.
void placeCall(Session& session, ByteView number);

}  // namespace corvane
