/*
 * Builds the two fixed descriptions that the rest of the program consults for wording and
 * features. The member defaults in Edition describe the current edition, so its maker fills in
 * only what has no default, while the earlier one's maker also switches features off and replaces
 * texts. Each description is built at its first use and then shared as a constant.
 */
#include "session/edition.h"

namespace corvane {

namespace {

// The earlier edition takes the first 8 lines, which leaves out the two about the split screen; a
// line added higher up would shift that cut.
const std::vector<Bytes> kBannerLines = {
    "      =====   CORVANE III    =====",
    "",
    "       Communications Program for",
    "       The IBM Personal Computer",
    "",
    " Press: <Home> for command summary",
    "        <Alt>-E if you can't see",
    "               your keyboard input",
    "        <Ctr>-Home for Split",
    "              Screen Operation",
};

// Row 4 begins with a space and the arrow glyph 24 before its text.
const std::vector<Bytes> kSummaryLines = {
    " \x18PrtSc =  print screen contents",
    " ^PrtSc =  contin. printout (or ^PgUp)",
    "  Alt-R =  Receive a file  (or PgDn)",
    "  Alt-T =  Transmit a file  (or PgUp)",
    " XMODEM '=x'  pacing '=p'  binary '=b'",
    "  Alt-H =  Hang up (Disconnect)",
    "  Alt-V =  View file   Alt-Y = delete",
    " Alt-D = Dial number  Alt-Q = Redial",
    "  Alt-I = Set Alt-1/0 from file",
    "  Alt-K =  set/clear Func keys (Alt-J)",
    "  Alt-=    set/clear temp Alt keys",
    " Alt-E = Echo toggle  Alt-M = Message",
    " Alt-S = Screendump   Alt-C = Clearsc",
    " Alt-P = Comm Parms Alt-F = Defaults",
    "  Alt-U = Unload Alt-1/0 to file",
    " Alt-L = Dflt. drive  Alt-Z = Time",
    " Alt-W = Margin bell Alt-A = Width",
    "  Alt-G = Get a new subdirectory",
    "  Alt-X =  eXit to DOS",
    "Ctrl-End = send sustained Break signal",
};

// Like the other summary it has 20 lines, one for each of rows 4 to 23, so a line added must
// replace another.
const std::vector<Bytes> kEarlierSummaryLines = {
    " \x18PrtSc =  print screen contents",
    " ^PrtSc =  contin. printout (or ^PgUp)",
    "  Alt-R =  Receive a file  (or PgDn)",
    "  Alt-T =  Transmit a file  (or PgUp)",
    " transmit: pacing '=p'  binary '=b'",
    "tran/recv: XMODEM '=x'",
    "  Alt-V =  View file   Alt-Y = delete",
    "  Alt-D =  Dialing directory",
    "  Alt-Q =  redial last number",
    "  Alt-K =  set/clear Func keys (Alt-J)",
    "  Alt-=    set/clear temp Alt keys",
    " Alt-E = Echo toggle  Alt-M = Message",
    " Alt-S = Screendump   Alt-C = Clearsc",
    "  Alt-P =  communications Parameters",
    "  Alt-F =  set program deFaults",
    "  Alt-L =  change Logged drive",
    "  Alt-W =  set margin Width alarm",
    "  Alt-Z =  elapsed time/current call",
    "  Alt-X =  eXit to DOS",
    "Ctrl-End = send sustained Break signal",
};

// A new member of Edition whose default suits this edition needs nothing here, but makeEarlier
// must then set it if the earlier one differs.
Edition makeCurrent() {
  Edition e;
  e.programName = "corvane";
  e.editionName = "current edition";
  e.version = "840120";
  e.proceed = "===Proceed...";
  e.printoutOnText = "===Printout ON ===";
  e.printoutOffText = "===Printout OFF===";
  e.bannerLines = kBannerLines;
  e.summaryLines = kSummaryLines;
  e.invalidCommParams = "*** Invalid communication parameter. Try again.";
  e.paramsKeptText = "(present parameters still in effect)";
  e.newParamsText = "New Parameters Are: ";
  return e;
}

Edition makeEarlier() {
  Edition e;
  e.programName = "corvane-lite";
  e.editionName = "earlier edition";
  // Ends the table before the terminal type, so factoryDefaults does not fill that entry and
  // applyDefaults settles on no terminal type.
  e.defaultsCount = 29;
  e.version = "830326";
  e.proceed = "===Proceed ...";
  e.printoutOnText = "===PRINTOUT ON===";
  e.printoutOffText = "===PRINTOUT OFF===";
  e.bannerLines.assign(kBannerLines.begin(), kBannerLines.begin() + 8);
  e.versionLineUnderBanner = false;
  e.summaryLines = kEarlierSummaryLines;
  e.invalidCommParams = "*** Invalid communications parameters. Try again.";
  // The error handler prints the refusal from this column of row 22. The 49 characters from column
  // 32 end at column 80, so a longer text needs a smaller column.
  e.invalidCommParamsColumn = 32;
  e.paramsKeptText = "(Present parameters still in effect)";
  e.newParamsText = "New parameters are: ";
  e.splitScreen = e.emulation = e.columnSwitch = e.changeDirectory = false;
  e.altKeySets = e.hangUp = e.cursorUpDownDelete = e.rate450 = false;
  e.moreProtocols = false;
  e.deleteNulsWhenStripping = false;
  // Makes wireSession choose the PlainDisplay engine in place of SwitchedTerminal.
  e.plainDisplay = true;
  e.upgradeShortDefaults = false;
  e.exitFirstToneTicks = 50;
  e.noCallStart = "--";
  e.altKeysAtFilePrompt = e.viewCopiesToPrinter = e.textSendShowsIncoming = false;
  e.viewPrompt = "  Hit <space> to continue  (Alt-V to terminate)";
  e.dumpStampOpen = "===CORVANE SCREENDUMP - ";
  e.dumpStampClose = "===";
  return e;
}

}  // namespace

const Edition& Edition::current() {
  // Built from the line tables above, which are set up when the program starts; a first call from
  // another file's static initialiser could come before them.
  static const Edition e = makeCurrent();
  return e;
}

const Edition& Edition::earlier() {
  static const Edition e = makeEarlier();
  return e;
}

}  // namespace corvane
