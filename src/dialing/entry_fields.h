// Where an entry's fields stand on its row of the directory screen, and how the
// revision asks for each. The listing draws the row from this table and the revision
// writes each answer back into the same columns, so the two cannot drift apart.
#pragma once
#include "dialing/dial_entry.h"
#include "session/listing_pages.h"

namespace corvane {

inline constexpr ListingPages kDirectoryListing{kDirectoryPages, kEntriesPerPage};
inline constexpr int kFirstEntryRow = 5;
// The entry's number, right-aligned in the row's first columns, before the fields.
inline constexpr int kEntryNumberWidth = 2;

struct EntryField {
  int column;  // the first column of the field on the entry's row
  int width;   // the columns the field takes; the listing keeps the gaps between them
  char lead;   // what fills the row between the field before and this one
  const char* question;
  int answerLimit;
  bool upperCase;  // the answer is taken in capitals
};

struct EntryFieldTable {
  EntryField name, phone, baud, parity, dataBits, stopBits, echo, messages, strip, pacing;
};

// In the order of the row, which is also the order of the questions.
inline constexpr EntryFieldTable kEntryFields{
    // The name's columns take the blank after it, which the revision writes too.
    .name = {4, kNameWidth + 1, '-', "Name: ", kNameWidth, false},
    .phone = {30, 14, ' ', "Phone number: ", kPhoneWidth, false},  // the number's last 14
    // In capitals, as the short forms of the fast speeds are kept ("19K2", "115K").
    .baud = {47, kBaudWidth, ' ', "Baud rate: ", kBaudWidth, true},
    .parity = {52, 1, '-', "Parity: ", 1, true},
    .dataBits = {54, 1, '-', "# data bits: ", 1, false},
    .stopBits = {56, 1, '-', "# stop bits: ", 1, false},
    .echo = {61, 1, ' ', "Echo on (y/n)? ", 1, true},
    .messages = {66, 1, ' ', "Messages on (y/n)? ", 1, true},
    // The count with a blank on either side, as a number inside a line is shown.
    .strip = {70, 3, ' ', "Strip/convert characters (y/n)? ", 1, true},
    .pacing = {75, 2 + kPacingWidth, ' ', "Pacing? p=", kPacingWidth, false},  // "p=" and the characters
};

}  // namespace corvane
