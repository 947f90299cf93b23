#include "session/recovery_table.h"

#include <cerrno>

namespace corvane {

bool lineMayComeBack(const Failure& failure) {
  if (failure.condition() != ErrorCondition::DeviceUnavailable) return false;
  switch (failure.systemError()) {
    case 0:       // no errno: a refusal of the program's own
    case ENOENT:  // unplugged: the name is gone until the device is back
    case ENODEV:
    case ENXIO:   // the name is there, the hardware behind it not (yet)
    case EIO:
    case EBUSY:   // in use: held by another program, or locked by one
    case EACCES:  // not permitted (yet)
    case EPERM:
      return true;
    default:  // not a terminal, a name that cannot be a device
      return false;
  }
}


bool isEarlyStartupSite(FailureSite site) {
  switch (site) {
    case FailureSite::EarlyStartup:
    case FailureSite::DefaultsMarkerReading:
      return true;
    default:
      return false;
  }
}

namespace {

Recovery decide(ErrorCondition c, FailureSite site, const SessionState& state, bool deviceMayComeBack, bool lineLost) {
  using C = ErrorCondition;
  using S = FailureSite;
  using P = ResumePoint;

  // Rules 1-4 (the defaults file's opening, its pairs, the printer width) are not
  // failures here: reading the file answers an outcome, and a refused width is kept out.
  // corvane.def is there but cannot be read: the drive message, and it is read again
  // once the user has mended it (never rebuilt over the user's settings).
  if (site == S::DefaultsMarkerReading) return {20, P::RestartFromDefaults};
  // A device away for now is waited for with the settings as they are: they are not at
  // fault, and a rebuild would put the factory line in the place of the user's.
  if (site == S::LineOpeningAtStartup && deviceMayComeBack) return {kLineAwaitedRule, P::TerminalLoop};
  if (site == S::LineOpeningAtStartup) return {5, P::ReinitialiseDefaults};
  // The lost line's device tried again: still away, or now refusing for good.
  if (site == S::LineRetry) return {deviceMayComeBack ? kLineStillAwayRule : kLineNotReopenedRule, P::TerminalLoop};
  // The second opening, with the factory settings: a missing adapter is the
  // no-serial-port exit; anything else ends the program rather than rebuilding again.
  if (site == S::LineOpeningFactorySettings)
    return {5, c == C::DeviceUnavailable ? P::NoSerialPortExit : P::ProgramEnd};
  if (c == C::OutOfPaper) return {6, P::AbandonPrinting};
  if (site == S::LineReopenNewParameters) return {7, P::DefaultsEditorDisplay};
  if (c == C::BadFileName && site == S::DialingEntryLineOpening) return {8, P::DirectoryRevisePrompt};
  if (site == S::DialingEntryStripTable) return {9, P::DirectoryRevisePrompt};
  if (c == C::DeviceTimeout) return state.printoutActive ? Recovery{10, P::AbandonPrinting} : Recovery{11, P::TerminalLoop};
  // A line that is gone cannot carry a transfer either: whatever was running ends.
  if (lineLost) return {kLineLostRule, P::TerminalLoop};
  // Reading the line, the terminal writing a key to it (a transfer that met the read
  // fault first leaves a line whose writes fail), or a text transmission sending or
  // reading between its records: the line is lost.
  if (c == C::DeviceIoError && (site == S::IncomingData || site == S::TerminalLoop || site == S::Transmission) &&
      !state.protocolReceiving)
    return {kLineLostRule, P::TerminalLoop};
  if (c == C::DeviceIoError) return {12, state.protocolReceiving ? P::ProtocolReceiveGoesOn : P::TerminalLoop};
  if (c == C::CommBufferOverflow) return {13, P::TerminalLoop};
  if (c == C::StringTooLong && site == S::PrintBufferAppend) return {14, P::TerminalLoop};
  if (site == S::DirectoryListing) return {15, P::EndOfListing};
  // corvane.def that cannot be written is a matter of the drive, whatever the reason.
  if (site == S::DefaultsFileWriting && (c == C::DiskFull || c == C::DiskMediaError))
    return {20, P::RestartFromKeyStrings};
  if (c == C::DiskFull && state.protocolReceiving) return {16, P::ProtocolReceiveCancel};
  // A file the program writes on its own (the key file, an Alt-key set): its command
  // ends there, and the terminal goes on.
  if (c == C::DiskFull && (site == S::KeyStringsLoading || site == S::KeyDirectory || site == S::AltKeysSaveWriting ||
                            site == S::DirectoryFile))
    return {17, P::TerminalLoop};
  // A directory, a FIFO or a device where a file of the program's should be: said so,
  // and the program goes on without it (the editor with the settings in memory).
  if (c == C::BadFileName && site == S::DefaultsFileWriting) return {kFileRefusedRule, P::DefaultsEditorDisplay};
  if (c == C::BadFileName && (site == S::KeyDirectory || site == S::DirectoryFile))
    return {kFileRefusedRule, P::TerminalLoop};
  if (c == C::DiskFull) return {17, state.captureOn ? P::ReceiveCommandEndsCapture : P::EndOfScreenDump};
  if (site == S::ScreenDumpOpening) return {18, P::EndOfScreenDump};
  if (site == S::FileSpecOpening) return {19, P::FileSpecPrompt};
  if (c == C::TooManyFiles || c == C::DiskWriteProtected || c == C::DiskNotReady)
    return {20, isEarlyStartupSite(site) ? P::RestartFromDefaults : P::RestartFromKeyStrings};
  if (c == C::DeviceUnavailable && site == S::HangUp) return {kLineNotReopenedRule, P::TerminalLoop};
  // A device gone or refusing a speed the parameters menu chose: not a reason to end.
  if ((c == C::DeviceUnavailable || c == C::BadFileName) &&
      (site == S::CommParamsReopening || site == S::LineReopenPreviousParameters))
    return {kLineNotReopenedRule, P::TerminalLoop};
  if (c == C::DeviceUnavailable) return {21, P::NoSerialPortExit};
  if (c == C::InputPastEnd && site == S::ViewedFileReading) return {22, P::ViewEndOfFile};
  if (c == C::FileNotFound && site == S::AltKeysLoadOpening) return {23, P::AltKeysLoadPrompt};
  if (c == C::BadFileName && site == S::AltKeysLoadOpening) return {kBadAltKeysFileNameRule, P::AltKeysLoadPrompt};
  if (c == C::BadFileName && site == S::AltKeysSaveOpening) return {kBadAltKeysFileNameRule, P::AltKeysSavePrompt};
  if (c == C::FileNotFound && site == S::AltKeysSaveOpening) return {24, P::AltKeysSavePrompt};
  if (c == C::BadFileNumber && state.lineLost) return {kLineClosedRule, P::TerminalLoop};
  return {kNonRecoverableRule, P::ProgramEnd};
}

}  // namespace

Recovery decideRecovery(ErrorCondition condition, FailureSite site, const SessionState& state, bool deviceMayComeBack) {
  return decide(condition, site, state, deviceMayComeBack, false);
}

Recovery decideRecovery(const Failure& failure, FailureSite site, const SessionState& state) {
  return decide(failure.condition(), site, state, lineMayComeBack(failure), failure.lineLost());
}

}  // namespace corvane
