/*
 * Tests the decision of what the session does after a failure: which rule applies and at which
 * point the program resumes. The decision depends on the failure's condition, the site where it
 * happened, the session state and what is known of the line's device. One table drives the main
 * test, which asks both forms of the decision function where both can express the case. Another
 * test checks which failures suggest that the device may return, and the last one that the table
 * covers the rules.
 */
#include "session/recovery_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace corvane {
namespace {

using C = ErrorCondition;
using S = FailureSite;
using P = ResumePoint;

// What the failure says of the line: nothing, that it is gone (Failure::lineLost), or
// that its device is away for now (lineMayComeBack).
enum class Line { Stays, Gone, Away };

struct Case {
  const char* name;
  // A condition alone does not settle the rule. DeviceUnavailable gives rule 5 when the line is
  // opened at startup, 7 when it is reopened with new parameters and 21 when a dialing entry opens
  // it.
  C condition;
  S site;
  // Called on a fresh SessionState, so a row names only the fields that differ from the defaults.
  std::function<void(SessionState&)> given;  // the state the failure meets
  // Checked as well as the point, because many rules resume at the same one: rules 11, 12 and 13
  // can all lead to TerminalLoop, and only the number shows which of them matched.
  int rule;
  // One rule can also lead to several points. Rule 17, for a full disk, ends a capture at the
  // Capture site, ends the dump at ScreenDumpOpening and goes back to TerminalLoop from
  // KeyDirectory.
  P point;
  // Stays by default, so only the rows where the line matters name it. It can change the rule by
  // itself: DeviceUnavailable at LineOpeningAtStartup is rule 5, but with Away it is
  // kLineAwaitedRule. With factory settings, Away makes no difference and rule 5 still exits.
  Line line = Line::Stays;
};

void none(SessionState&) {}
// Decides what a timeout means: in TerminalLoop it is rule 10, which abandons printing, when
// printout is on, and rule 11 when it is off. At startup the site counts for more, and rule 5
// applies even while printing.
void printing(SessionState& s) { s.printoutActive = true; }
// Sets captureOn as well, so the DiskFull row for ProtocolReceive also shows that the transfer is
// cancelled by rule 16 and not handled as a capture by rule 17. For DeviceIoError at IncomingData,
// this state is what turns a lost line into rule 12, where the receiving goes on.
void xmodemReceiving(SessionState& s) {
  s.protocolReceiving = true;
  s.captureOn = true;
}
// Capture being on does not decide by itself. DiskFull at the Capture site is rule 17, but at
// DefaultsFileWriting it is rule 20 with the same state.
void capturing(SessionState& s) { s.captureOn = true; }
// The session's own record that the line was lost earlier, as distinct from a failure that reports
// the loss now. With it, BadFileNumber at CommandKey is kLineClosedRule; the row without it, in
// TerminalLoop, ends the program by rule 25.
void lineLost(SessionState& s) { s.lineLost = true; }

// Every rule at least once, with the cases where an earlier rule must win over a
// later one, and the conditions a site-bound rule must not catch elsewhere.
const Case kCases[] = {
    {"LineAtStartupNoAdapterRebuildsFirst", C::DeviceUnavailable, S::LineOpeningAtStartup, none, 5, P::ReinitialiseDefaults},
    {"LineAtStartupBadSpec", C::BadFileName, S::LineOpeningAtStartup, none, 5, P::ReinitialiseDefaults},
    {"LineAtStartupTimeout", C::DeviceTimeout, S::LineOpeningAtStartup, printing, 5, P::ReinitialiseDefaults},
    {"FactoryLineNoAdapter", C::DeviceUnavailable, S::LineOpeningFactorySettings, none, 5, P::NoSerialPortExit},
    {"FactoryLineOtherwiseEnds", C::BadFileName, S::LineOpeningFactorySettings, none, 5, P::ProgramEnd},
    {"FactoryLineTimeoutEnds", C::DeviceTimeout, S::LineOpeningFactorySettings, none, 5, P::ProgramEnd},
    {"OutOfPaperAnywhere", C::OutOfPaper, S::IncomingData, printing, 6, P::AbandonPrinting},
    {"OutOfPaperBeforeReopenRule", C::OutOfPaper, S::LineReopenNewParameters, none, 6, P::AbandonPrinting},
    {"ReopenWithNewParameters", C::DeviceUnavailable, S::LineReopenNewParameters, none, 7, P::DefaultsEditorDisplay},
    {"DialEntryBadParameters", C::BadFileName, S::DialingEntryLineOpening, none, 8, P::DirectoryRevisePrompt},
    {"DialEntryNoAdapterIsNotRule8", C::DeviceUnavailable, S::DialingEntryLineOpening, none, 21, P::NoSerialPortExit},
    {"DialEntryStripTable", C::IllegalFunctionCall, S::DialingEntryStripTable, none, 9, P::DirectoryRevisePrompt},
    {"TimeoutWhilePrinting", C::DeviceTimeout, S::TerminalLoop, printing, 10, P::AbandonPrinting},
    {"TimeoutPrintoutOff", C::DeviceTimeout, S::TerminalLoop, none, 11, P::TerminalLoop},
    {"IoErrorReceivingLosesTheLine", C::DeviceIoError, S::IncomingData, none, kLineLostRule, P::TerminalLoop},
    {"IoErrorWritingAKeyLosesTheLine", C::DeviceIoError, S::TerminalLoop, none, kLineLostRule, P::TerminalLoop},
    {"IoErrorInATransmissionLosesTheLine", C::DeviceIoError, S::Transmission, none, kLineLostRule, P::TerminalLoop},
    {"IoErrorSendingInACommand", C::DeviceIoError, S::CommandKey, none, 12, P::TerminalLoop},
    {"IoErrorReceivingXmodemGoesOn", C::DeviceIoError, S::IncomingData, xmodemReceiving, 12, P::ProtocolReceiveGoesOn},
    {"IoErrorDuringXmodemReceive", C::DeviceIoError, S::ProtocolReceive, xmodemReceiving, 12, P::ProtocolReceiveGoesOn},
    // A line that is gone ends a transfer as it ends the terminal's use of it.
    {"LineGoneDuringXmodemReceive", C::DeviceIoError, S::ProtocolReceive, xmodemReceiving, kLineLostRule, P::TerminalLoop, Line::Gone},
    {"LineGoneReadDuringXmodemReceive", C::DeviceIoError, S::IncomingData, xmodemReceiving, kLineLostRule, P::TerminalLoop, Line::Gone},
    {"LineGoneDuringXmodemSend", C::DeviceIoError, S::ProtocolTransmit, none, kLineLostRule, P::TerminalLoop, Line::Gone},
    {"LineGoneSendingTypedKeys", C::DeviceIoError, S::TerminalLoop, none, kLineLostRule, P::TerminalLoop, Line::Gone},
    {"LineGoneAtStartupIsStillRule5", C::DeviceIoError, S::LineOpeningAtStartup, none, 5, P::ReinitialiseDefaults, Line::Gone},
    {"QueueOverflow", C::CommBufferOverflow, S::IncomingData, printing, 13, P::TerminalLoop},
    {"PrintBufferTooLong", C::StringTooLong, S::PrintBufferAppend, printing, 14, P::TerminalLoop},
    {"TooLongElsewhereIsNotRecoverable", C::StringTooLong, S::TerminalLoop, none, 25, P::ProgramEnd},
    {"DirectoryListing", C::FileNotFound, S::DirectoryListing, none, 15, P::EndOfListing},
    {"DiskFullDuringXmodemReceive", C::DiskFull, S::ProtocolReceive, xmodemReceiving, 16, P::ProtocolReceiveCancel},
    {"DiskFullWhileCapturing", C::DiskFull, S::Capture, capturing, 17, P::ReceiveCommandEndsCapture},
    {"DiskFullInTheScreenDump", C::DiskFull, S::ScreenDumpOpening, none, 17, P::EndOfScreenDump},
    {"ScreenDumpOpening", C::BadFileName, S::ScreenDumpOpening, none, 18, P::EndOfScreenDump},
    {"FileSpecOpening", C::FileNotFound, S::FileSpecOpening, none, 19, P::FileSpecPrompt},
    {"FileSpecTooManyFilesIsRule19", C::TooManyFiles, S::FileSpecOpening, none, 19, P::FileSpecPrompt},
    {"DriveAtEarlyStartup", C::DiskNotReady, S::EarlyStartup, none, 20, P::RestartFromDefaults},
    {"DriveAtDefaultsMarker", C::TooManyFiles, S::DefaultsMarkerReading, none, 20, P::RestartFromDefaults},
    {"DriveWhileCapturing", C::DiskNotReady, S::Capture, capturing, 20, P::RestartFromKeyStrings},
    {"DriveWriteProtectedOnWrite", C::DiskWriteProtected, S::DefaultsFileWriting, none, 20, P::RestartFromKeyStrings},
    {"LineAtStartupAwayForNowIsWaitedFor", C::DeviceUnavailable, S::LineOpeningAtStartup, none, kLineAwaitedRule, P::TerminalLoop, Line::Away},
    {"FactoryLineAwayForNowIsStillTheExit", C::DeviceUnavailable, S::LineOpeningFactorySettings, none, 5, P::NoSerialPortExit, Line::Away},
    {"NoFileWhereTheEditorSaves", C::BadFileName, S::DefaultsFileWriting, none, kFileRefusedRule, P::DefaultsEditorDisplay},
    {"NoFileWhereTheDirectoryIs", C::BadFileName, S::DirectoryFile, none, kFileRefusedRule, P::TerminalLoop},
    {"NoFileWhereTheKeyDirectoryReads", C::BadFileName, S::KeyDirectory, none, kFileRefusedRule, P::TerminalLoop},
    {"LostLineStillAway", C::DeviceUnavailable, S::LineRetry, lineLost, kLineStillAwayRule, P::TerminalLoop, Line::Away},
    {"LostLineBackRefusingTheSettings", C::BadFileName, S::LineRetry, lineLost, kLineNotReopenedRule, P::TerminalLoop},
    {"NoAdapterOnHangUpKeepsTheLineClosed", C::DeviceUnavailable, S::HangUp, none, kLineNotReopenedRule, P::TerminalLoop},
    {"ParamsMenuDeviceGone", C::DeviceUnavailable, S::CommParamsReopening, none, kLineNotReopenedRule, P::TerminalLoop},
    {"DefaultsFileDiskFull", C::DiskFull, S::DefaultsFileWriting, capturing, 20, P::RestartFromKeyStrings},
    {"DefaultsFileMediaError", C::DiskMediaError, S::DefaultsFileWriting, none, 20, P::RestartFromKeyStrings},
    {"EditorCancelledOldLineGone", C::DeviceUnavailable, S::LineReopenPreviousParameters, none, kLineNotReopenedRule, P::TerminalLoop},
    {"ParamsMenuSpeedRefused", C::BadFileName, S::CommParamsReopening, none, kLineNotReopenedRule, P::TerminalLoop},
    {"LineUsedWhileClosed", C::BadFileNumber, S::CommandKey, lineLost, kLineClosedRule, P::TerminalLoop},
    {"ViewedFileEnds", C::InputPastEnd, S::ViewedFileReading, none, 22, P::ViewEndOfFile},
    {"PastEndElsewhere", C::InputPastEnd, S::Capture, none, 25, P::ProgramEnd},
    {"AltKeysLoadNotFound", C::FileNotFound, S::AltKeysLoadOpening, none, 23, P::AltKeysLoadPrompt},
    {"AltKeysSaveNotFound", C::FileNotFound, S::AltKeysSaveOpening, none, 24, P::AltKeysSavePrompt},
    {"AltKeysLoadBadName", C::BadFileName, S::AltKeysLoadOpening, none, kBadAltKeysFileNameRule, P::AltKeysLoadPrompt},
    {"AltKeysSaveBadName", C::BadFileName, S::AltKeysSaveOpening, none, kBadAltKeysFileNameRule, P::AltKeysSavePrompt},
    {"AltKeysLoadMediaError", C::DiskMediaError, S::AltKeysLoadOpening, none, 25, P::ProgramEnd},
    {"AltKeysSaveDiskFull", C::DiskFull, S::AltKeysSaveWriting, none, 17, P::TerminalLoop},
    {"KeyDirectoryDiskFull", C::DiskFull, S::KeyDirectory, none, 17, P::TerminalLoop},
    {"KeyFileLoadingDiskFull", C::DiskFull, S::KeyStringsLoading, none, 17, P::TerminalLoop},
    {"KeyDirectoryNotReady", C::DiskNotReady, S::KeyDirectory, none, 20, P::RestartFromKeyStrings},
    {"IllegalFunctionCall", C::IllegalFunctionCall, S::CommandKey, none, 25, P::ProgramEnd},
    {"BadFileNumberInTheLoop", C::BadFileNumber, S::TerminalLoop, none, 25, P::ProgramEnd},
};

class RecoveryTable : public ::testing::TestWithParam<Case> {};

TEST_P(RecoveryTable, RuleAndResumePoint) {
  const Case& c = GetParam();
  SessionState state;
  c.given(state);
  // That the line is gone can be said only by a Failure, so those rows use Failure::lineLost and
  // their condition column takes no part in the call. The other rows pass the bare condition, with
  // a flag for a device that may come back.
  const Recovery got = c.line == Line::Gone ? decideRecovery(Failure::lineLost("gone"), c.site, state)
                                             : decideRecovery(c.condition, c.site, state, c.line == Line::Away);
  EXPECT_EQ(got.rule, c.rule);
  EXPECT_EQ(got.point, c.point);
  // Rows with Gone have no second form to compare with, having gone through a Failure already.
  if (c.line != Line::Gone) {
    // The errno value has to carry what the flag said above. For DeviceUnavailable, ENOENT means
    // that the device may come back and ENOTTY that it will not. An errno of 0 would not do for
    // the rows with Stays, because with this condition it counts as a device that may come back.
    const Failure failure(c.condition, "failed", c.line == Line::Away ? ENOENT : ENOTTY);
    EXPECT_EQ(decideRecovery(failure, c.site, state), got) << "the failure as the condition";
  }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryRule, RecoveryTable, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Which failures to open the line say that its device may be there another time.
TEST(LineMayComeBack, ByTheErrnoValueOfAMissingDevice) {
  // For DeviceUnavailable the errno value decides: a device that is missing, busy or not permitted
  // may be there later, and so may one with no errno value at all, while a path that is no
  // terminal or cannot be followed is final. Other conditions give false whatever the errno value;
  // EIO, for example, gives true with DeviceUnavailable and false with DeviceIoError.
  const struct {
    ErrorCondition condition;
    int systemError;
    bool mayComeBack;
  } cases[] = {
      {C::DeviceUnavailable, ENOENT, true},  {C::DeviceUnavailable, ENODEV, true},
      {C::DeviceUnavailable, ENXIO, true},   {C::DeviceUnavailable, EIO, true},
      {C::DeviceUnavailable, EBUSY, true},   {C::DeviceUnavailable, EACCES, true},
      {C::DeviceUnavailable, EPERM, true},   {C::DeviceUnavailable, 0, true},
      {C::DeviceUnavailable, ENOTTY, false}, {C::DeviceUnavailable, ENOTDIR, false},
      {C::DeviceUnavailable, ELOOP, false},  {C::BadFileName, 0, false},
      {C::BadFileName, EINVAL, false},       {C::DeviceIoError, EIO, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lineMayComeBack(Failure(c.condition, "", c.systemError)), c.mayComeBack)
        << conditionNumber(c.condition) << " errno " << c.systemError;
}

TEST(RecoveryTableCoverage, EveryRuleHasACase) {
  // Indexed directly by rule number, hence one element more than kLastRule. The named rules share
  // this numbering, so kLastRule must be at least as large as each of them.
  bool seen[kLastRule + 1] = {};
  for (const Case& c : kCases) {
    // Stops the test before a number out of range could write outside the array.
    ASSERT_TRUE(c.rule >= 0 && c.rule <= kLastRule) << c.name;
    seen[c.rule] = true;
  }
  // The numbers below 5 are not asked for. Raising kLastRule for a new rule makes this test fail
  // until kCases has a row that expects it.
  for (int rule = 5; rule <= kLastRule; ++rule) EXPECT_TRUE(seen[rule]) << "rule " << rule;
}

}  // namespace
}  // namespace corvane
