/*
 * Turns the text describing a serial line into a LineSpec, reading from left to right: the port up
 * to its colon, then the comma-separated settings. Each setting is normalised by trimmedUpper
 * before it is checked, and a bad one leaves through malformed, so the caller gets a complete
 * LineSpec or a failure.
 */
#include "platform/line_spec.h"

#include <cctype>
#include <vector>

#include "platform/failure.h"

namespace corvane {

namespace {

// N commas give N+1 fields, so even empty text yields one empty field and fields[0] can be read
// unchecked.
std::vector<Bytes> splitFields(ByteView text) {
  std::vector<Bytes> fields;
  Bytes field;
  for (char c : text) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

// Drops spaces inside the text as well as around it: "c om1" becomes "COM1".
Bytes trimmedUpper(ByteView text) {
  Bytes out;
  for (char c : text)
    if (c != ' ') out += c;
  return toUpper(out);
}

// Nine digits at most, so 999999999 still fits an int and std::stoi cannot overflow on accepted
// text.
bool allDigits(ByteView text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

[[noreturn]] void malformed(ByteView spec) { fail(ErrorCondition::BadFileName, "bad line specification: " + Bytes(spec)); }

}  // namespace

LineSpec parseLineSpec(ByteView spec) {
  LineSpec out;
  // The port ends at the last colon before the settings: device names such as
  // /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0 hold colons of their own.
  auto colon = spec.substr(0, spec.find(',')).rfind(':');
  // Refusing an empty port here also keeps port.front() below valid.
  if (colon == ByteView::npos || colon == 0) malformed(spec);
  out.portName = Bytes(spec.substr(0, colon + 1));
  ByteView port = spec.substr(0, colon);
  // A path is kept exactly as written, since Linux names are case-sensitive.
  if (port.front() == '/') {
    if (port.find('\0') != ByteView::npos) malformed(spec);
    out.devicePath = Bytes(port);
  } else if (trimmedUpper(port) == "MODEM") {
    out.builtInModem = true;
  } else {
    Bytes upper = trimmedUpper(port);
    if (upper.size() < 4 || upper.compare(0, 3, "COM") != 0 || !allDigits(upper.substr(3))) malformed(spec);
    int number = std::stoi(upper.substr(3));
    if (number < 1) malformed(spec);
    // COM ports count from 1, ttyS devices from 0: COM2 is /dev/ttyS1.
    out.devicePath = "/dev/ttyS" + std::to_string(number - 1);
  }

  std::vector<Bytes> fields = splitFields(spec.substr(colon + 1));
  Bytes baud = trimmedUpper(fields[0]);
  // Unlike the later fields, baud has no fallback: a blank one is malformed.
  if (!allDigits(baud) || std::stol(baud) <= 0) malformed(spec);
  out.baud = std::stol(baud);
  if (fields.size() > 1 && !trimmedUpper(fields[1]).empty()) {
    Bytes parity = trimmedUpper(fields[1]);
    if (parity.size() != 1 || Bytes("EONMS").find(parity[0]) == Bytes::npos) malformed(spec);
    out.parity = parity[0];
  }
  if (fields.size() > 2 && !trimmedUpper(fields[2]).empty()) {
    Bytes bits = trimmedUpper(fields[2]);
    if (bits.size() != 1 || bits[0] < '4' || bits[0] > '8') malformed(spec);
    out.dataBits = bits[0] - '0';
  }
  if (fields.size() > 3 && !trimmedUpper(fields[3]).empty()) {
    Bytes bits = trimmedUpper(fields[3]);
    if (bits != "1" && bits != "2") malformed(spec);
    out.stopBits = bits[0] - '0';
  }
  // Unknown options are skipped; of repeated ones the last wins. "CS" gives 0, "CS500" gives 500,
  // "CSX" is malformed.
  for (std::size_t i = 4; i < fields.size(); ++i) {
    Bytes option = trimmedUpper(fields[i]);
    for (auto [name, wait] : {std::pair{"CS", &out.ctsWaitMs}, std::pair{"DS", &out.dsrWaitMs}}) {
      if (option.compare(0, 2, name) != 0) continue;
      Bytes number = option.substr(2);
      if (number.empty()) {
        *wait = 0;
      } else if (allDigits(number)) {
        *wait = std::stoi(number);
      } else {
        malformed(spec);
      }
    }
  }
  return out;
}

}  // namespace corvane
