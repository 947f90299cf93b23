// Capture of received text into a file, and the screen dump (Alt-S) appended to the
// dump file.
#pragma once
#include "session/resume.h"
#include "session/session.h"

namespace corvane {

// The receive file is open for appending in the capture slot; captureFileName names it.
// For a protocol (protocolReceiving): the file is made anew as 128-byte records first.
void startCapture(Session& session);
// The chunk as received (after stripping). It is on disk before the screen is drawn
// with it, and at the latest when the incoming path flushes the capture at the end of
// what it took (flushCapture). When the disk fills the capture ends; the program goes
// on showing the chunk.
void writeCapture(Session& session, ByteView chunk);
void flushCapture(Session& session);
void endCapture(Session& session);

void screenDump(Session& session);

// A full disk met by some other command goes on at the receive command (which ends the
// capture) or at the end of a screen dump: here that is the terminal loop, after the
// capture has ended. False for any other point.
bool goOnAfterFullDisk(Session& session, ResumePoint point);

}  // namespace corvane
