// The program on the headless platform with a dialing directory the test writes.
#pragma once
#include <map>
#include <string>

#include "dialing/dial_entry.h"
#include "program/program_fixture.h"

namespace corvane {

// Builds the corvane.dir a dialing test starts from and drives the program over it. A test changes
// a few plain values in EntryValues, makeEntry fits them to a record's fixed widths, and
// writeDirectory joins the records into one file. directoryKeys then plays a key script to its
// end, after which recordInFile decodes what the file holds.
struct EntryValues {
  std::string name = "BOARD", number = "555-0100", baud = "1200", parity = "N", dataBits = "8", stopBits = "1",
              echo = "N", messages = "N";
  int stripCount = 0;
  std::string stripText = std::string(26, '/');
  std::string pacing;
};

inline DialEntry makeEntry(const EntryValues& v) {
  DialEntry e = freshEntry();
  e.name = leftAligned(v.name, kNameWidth);
  e.setNumber(v.number);
  e.baud = rightAligned(v.baud, kBaudWidth);
  e.parity = v.parity;
  e.dataBits = v.dataBits;
  e.stopBits = v.stopBits;
  e.echo = v.echo;
  e.messages = v.messages;
  e.stripCount = static_cast<std::int16_t>(v.stripCount);
  e.stripText = leftAligned(v.stripText, kStripTextWidth);
  e.pacing = leftAligned(v.pacing, kPacingWidth);
  // Counted from the unpadded text: "#" has length 1 although the field itself is filled to its
  // full width.
  e.pacingLength = static_cast<std::int16_t>(v.pacing.size());
  return e;
}

template <typename Change>
DialEntry entryWith(Change change) {
  EntryValues v;
  change(v);
  return makeEntry(v);
}

class DialingFixture : public ProgramFixture {
 protected:
  // corvane.dir as the program writes it, with these entries and header texts.
  void writeDirectory(const std::map<int, DialEntry>& entries, const std::string& modemCommand = "ATDT",
                      const std::string& plus = "", const std::string& minus = "") {
    std::string file = encodeRecord(headerRecord()) + encodeRecord(textRecord(modemCommand)) +
                       encodeRecord(textRecord(plus)) + encodeRecord(textRecord(minus));
    // Entries are numbered from 1 and follow the four header records, so entry 7 is record 11. A
    // number missing from the map gets a fresh entry, which keeps the file at its full length.
    for (int n = 1; n <= kDirectoryEntries; ++n) {
      const auto it = entries.find(n);
      file += encodeRecord(it == entries.end() ? freshEntry() : it->second);
    }
    writeFile("corvane.dir", file);
  }
  // Records count from 1: record 2 starts at byte 128.
  DialEntry recordInFile(long record) { return decodeRecord(readFile("corvane.dir").substr((record - 1) * 128, 128)); }

  // Alt-D, then the keys, then the loop until the script ends.
  void directoryKeys(const std::string& typed) {
    keys().pressNow(pckeys::alt('D'));
    keys().typeNow(typed);
    runLoop();
  }
  std::pair<int, int> cursor() { return {screen().cursorRow(), screen().cursorColumn()}; }
  std::size_t beeps() { return platform.bell().rings(); }
};

}  // namespace corvane
