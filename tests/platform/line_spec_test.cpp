/*
 * Checks parseLineSpec() from both sides: a table of device texts that it must accept, compared
 * field by field, and a list that it must refuse with BadFileName.
 */
#include "platform/line_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"

namespace corvane {
namespace {

// A device text and what it must parse to. The waits are in milliseconds: 1000 where the text has
// no option for them, 0 where CS or DS stands without a number.
struct GoodSpec {
  const char* text;
  const char* devicePath;
  const char* portName;
  long baud;
  char parity;
  int dataBits;
  int stopBits;
  int ctsWaitMs;
  int dsrWaitMs;
};

TEST(LineSpec, ParsesPortSettingsAndHandshakeOptions) {
  // COMn maps to ttyS with n - 1, so com3 is /dev/ttyS2. The port name keeps the case as typed and
  // ends with the colon, while parity becomes upper case. The by-path row has colons inside its
  // path, so the settings begin only after the last one.
  const GoodSpec cases[] = {
      {"COM1:300,E,7,1,CS,DS", "/dev/ttyS0", "COM1:", 300, 'E', 7, 1, 0, 0},
      {"COM2:1200,N,8,1", "/dev/ttyS1", "COM2:", 1200, 'N', 8, 1, 1000, 1000},
      {"com3:9600,o,8,2,cs500", "/dev/ttyS2", "com3:", 9600, 'O', 8, 2, 500, 1000},
      {"/dev/ttyUSB0:19200,M,5,1,DS", "/dev/ttyUSB0", "/dev/ttyUSB0:", 19200, 'M', 5, 1, 1000, 0},
      {"/dev/pts/7:31250,S,6,2,RS,CS,LF,DS0", "/dev/pts/7", "/dev/pts/7:", 31250, 'S', 6, 2, 0, 0},
      // Empty parity, data and stop fields take E, 7, 1.
      {"COM1:2400,,,", "/dev/ttyS0", "COM1:", 2400, 'E', 7, 1, 1000, 1000},
      {"COM1:2400", "/dev/ttyS0", "COM1:", 2400, 'E', 7, 1, 1000, 1000},
      // Four data bits are a valid specification; the device refuses them when opened.
      {"COM1:300,E,4,1", "/dev/ttyS0", "COM1:", 300, 'E', 4, 1, 1000, 1000},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:9600,N,8,1,CS,DS",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:", 9600, 'N', 8, 1, 0, 0},
      // The built-in modem has no device.
      {"MODEM:2400,N,8,1,CS,DS", "", "MODEM:", 2400, 'N', 8, 1, 0, 0},
      {"modem:115200", "", "modem:", 115200, 'E', 7, 1, 1000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LineSpec spec = parseLineSpec(c.text);
    EXPECT_EQ(spec.devicePath, c.devicePath);
    // Derived from the port name, in the two spellings that the table uses; a row with another mix
    // of case would need this line changed.
    EXPECT_EQ(spec.builtInModem, std::string(c.portName).starts_with("MODEM") || std::string(c.portName).starts_with("modem"));
    EXPECT_EQ(spec.portName, c.portName);
    EXPECT_EQ(spec.baud, c.baud);
    EXPECT_EQ(spec.parity, c.parity);
    EXPECT_EQ(spec.dataBits, c.dataBits);
    EXPECT_EQ(spec.stopBits, c.stopBits);
    EXPECT_EQ(spec.ctsWaitMs, c.ctsWaitMs);
    EXPECT_EQ(spec.dsrWaitMs, c.dsrWaitMs);
  }
}

TEST(LineSpec, MalformedSpecificationsAreBadFileName) {
  // Held as std::string because the last entry contains a NUL, where a C string would end.
  const std::string cases[] = {
      "COM1:300,X,7,1", "COM1:300,E,9,1", "COM1:300,E,3,1", "COM1:300,E,7,3", "COM1:300,EE,7,1",
      "COM1:",          "COM1:abc,E,7,1", "COM1:0,E,7,1",   "COM1:-300,E,7,1", "COM1",
      ":300,E,7,1",     "COM0:300,E,7,1", "LPT1:300,E,7,1", "COMX:300,E,7,1", "/dev/ttyUSB0:",
      "COM1:300,E,7,1,CSX", "MODEMS:300", "MODEM2:300",
      // A NUL would end the path early where the system reads it: another device.
      std::string("/dev/ttyUSB0\0/x:300", 18),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Caught by hand rather than with EXPECT_THROW, so that the condition inside the Failure can
    // be checked too.
    try {
      parseLineSpec(text);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.condition(), ErrorCondition::BadFileName);
    }
  }
}

}  // namespace
}  // namespace corvane
