// What tells the two programs apart: corvane and the earlier, smaller corvane-lite.
#pragma once
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace corvane {

struct Edition {
  Bytes programName;               // the program's command name, for reports
  Bytes editionName;               // for --version
  int defaultsCount = 30;          // entries of the defaults table
  Bytes version;                   // Shift-Tab
  Bytes proceed;                   // the ready marker
  Bytes printoutOnText, printoutOffText;
  std::vector<Bytes> bannerLines;  // 10 (5 + 5) or 8 (5 + 3) lines in the box
  bool versionLineUnderBanner = true;
  std::vector<Bytes> summaryLines; // rows 4-23 of the command summary, padded to 38 when drawn
  Bytes invalidCommParams;         // the settings editor's refusal of a line setting
  int invalidCommParamsColumn = 31;
  Bytes paramsKeptText;            // the parameters menu left with X
  Bytes newParamsText;             // before the parameters an option switched to
  // Features the earlier edition does not have.
  bool splitScreen = true, emulation = true, columnSwitch = true, changeDirectory = true,
       altKeySets = true, hangUp = true, cursorUpDownDelete = true, rate450 = true;
  bool deleteNulsWhenStripping = true;
  bool moreProtocols = true;  // transfers beside XMODEM-checksum (CRC, 1K, YMODEM, ...)
  // Received bytes shown as the earlier console shows them (LF dropped, ESC a glyph),
  // and Left and Right sending its own cursor codes (29, 28): the plain display.
  bool plainDisplay = false;
  bool upgradeShortDefaults = true;
  // The file commands.
  bool altKeysAtFilePrompt = true;     // Alt-1..Alt-0 give their strings at the file prompt
  bool viewCopiesToPrinter = true;     // viewed lines go to LPT1: while printout is on
  bool textSendShowsIncoming = true;   // received text is shown and captured during a text send
  Bytes viewPrompt = "  Press <space> to continue  (Alt-V to terminate)";
  Bytes dumpStampOpen = "*** CORVANE III SCREENDUMP - ", dumpStampClose = " ***";
  double exitFirstToneTicks = 1;   // the first of the two silent tones on exit
  Bytes noCallStart;               // the call start before any call: no call begun yet

  static const Edition& current();
  static const Edition& earlier();
};

}  // namespace corvane
