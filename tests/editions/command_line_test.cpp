/*
 * Checks how the arguments of both editions become a CommandLine, and what the usage and version
 * texts say. Most cases are rows of one table; each row runs as a test of its own, which fills in
 * placeholders, parses, and compares the settings, directory, exit status and first message line.
 * The tests after it cover options the table has no columns for, and cases that need preparation,
 * such as a removed working directory. An empty exit status stands for a run that goes on, 0 for
 * an answer such as the help text, and 2 for a refusal.
 */
#include "editions/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "temp_dir.h"

namespace corvane {
namespace {

// One command line and what it reaches. In the arguments and the expected texts,
// {dir} is an existing directory, {file} an existing plain file and {cwd} the directory
// the parse runs in.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  std::string name;
  std::vector<std::string> args;  // after the program's name
  // Empty means the command line left the setting alone. Values are in the form the parser stores,
  // not as typed: com3 is expected as COM3: with its colon, 09600 as 9600, and 7e2 as parity E,
  // data bits 7 and stop bits 2.
  std::optional<std::string> device, speed, parity, dataBits, stopBits;
  // Stays empty when no -C is given.
  std::string directory;
  std::optional<int> exitStatus;
  std::string message;  // the whole stderr line; for status 0 the first line of stdout
  // Runs the row as corvane-lite with the earlier edition; the message must then carry that name
  // too.
  bool lite = false;
  // The defaults of the last three fields let a row stop after its message. Absent and 0 are
  // different results: --remote-print-limit=0 must give a present 0, while a row without the
  // option must give no value.
  std::optional<std::uint64_t> remotePrintLimit = {};
  std::optional<std::size_t> scrollbackRows = {};
};

// GoogleTest finds this function through the argument's namespace and prints a failing row by its
// name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Works on its own copy, so the shared table keeps its placeholders for the next row. It only
// builds the path for {file}; the test has to create the file itself before parsing.
std::string filled(std::string text, const TempDir& dir) {
  // {cwd} is read at each call, so the working directory must not change between the parse and the
  // filling of the expected device.
  const std::pair<std::string, std::string> names[] = {
      {"{dir}", dir.path().string()},
      {"{file}", (dir.path() / "plain").string()},
      {"{cwd}", std::filesystem::current_path().string()},
  };
  // Each search starts again at the front of the text until the placeholder is gone, so a
  // placeholder may occur several times, but its value must never contain the placeholder itself,
  // or the loop would not end.
  for (const auto& [name, value] : names)
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
      text.replace(at, name.size(), value);
  return text;
}

// Keeps an absent value absent, so that "no device given" is not compared as an empty device name.
// A present value goes to the overload for plain strings.
std::optional<std::string> filled(const std::optional<std::string>& text, const TempDir& dir) {
  if (!text) return text;
  return filled(*text, dir);
}

// Builds the whole refusal line of the current edition: "the device name is empty" becomes
// "corvane: the device name is empty; try 'corvane --help'". Rows for corvane-lite spell their
// line out, because the program's name occurs in it twice.
std::string refusal(const std::string& what) { return "corvane: " + what + "; try 'corvane --help'"; }

// Has to be defined above the table: objects in one source file are initialized in the order of
// their definitions, and a row copies this text.
const std::string kTerminfoFirstLine = "# corvane's terminal emulations, for the programs on the far side of the line.";

// Fields: name, args, device, speed, parity, data bits, stop bits, directory, exit status, message.
const Case kCases[] = {
    // What a run reaches.
    {"Nothing", {}, {}, {}, {}, {}, {}, "", {}, ""},
    {"DevicePath", {"/dev/ttyUSB0"}, "/dev/ttyUSB0:", {}, {}, {}, {}, "", {}, ""},
    {"DevicePathWithItsColon", {"/dev/pts/7:"}, "/dev/pts/7:", {}, {}, {}, {}, "", {}, ""},
    {"DeviceWithColonsInItsName", {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"},
     "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:", {}, {}, {}, {}, "", {}, ""},
    {"ComPort", {"COM2:"}, "COM2:", {}, {}, {}, {}, "", {}, ""},
    {"ComPortInLowerCaseWithoutColon", {"com3"}, "COM3:", {}, {}, {}, {}, "", {}, ""},
    {"DosPortNameLeftToTheProgram", {"MODEM:"}, "MODEM:", {}, {}, {}, {}, "", {}, ""},
    {"RelativePathFromTheStartingDirectory", {"pts/3"}, "{cwd}/pts/3:", {}, {}, {}, {}, "", {}, ""},
    {"OptionsAfterTheDevice", {"/dev/pts/3", "-b", "9600"}, "/dev/pts/3:", "9600", {}, {}, {}, "", {}, ""},
    {"SpeedJoined", {"-b9600"}, {}, "9600", {}, {}, {}, "", {}, ""},
    {"SpeedLong", {"--baud=115200"}, {}, "115200", {}, {}, {}, "", {}, ""},
    {"SpeedLongSeparate", {"--baud", "300"}, {}, "300", {}, {}, {}, "", {}, ""},
    {"SpeedAbbreviated", {"--bau=1200"}, {}, "1200", {}, {}, {}, "", {}, ""},
    {"SpeedWithoutLeadingZeros", {"-b", "09600"}, {}, "9600", {}, {}, {}, "", {}, ""},
    {"LastSpeedCounts", {"-b", "9600", "-b", "19200"}, {}, "19200", {}, {}, {}, "", {}, ""},
    {"Format8N1", {"-f", "8N1"}, {}, {}, "N", "8", "1", "", {}, ""},
    {"FormatLowerCaseParity", {"--format=7e2"}, {}, {}, "E", "7", "2", "", {}, ""},
    {"FormatMarkAndSpace", {"-f5S1", "-f", "6m2"}, {}, {}, "M", "6", "2", "", {}, ""},
    {"Directory", {"-C", "{dir}"}, {}, {}, {}, {}, {}, "{dir}", {}, ""},
    {"DirectoryLong", {"--directory={dir}"}, {}, {}, {}, {}, {}, "{dir}", {}, ""},
    {"Everything", {"-C", "{dir}", "/dev/ttyUSB1", "--baud", "57600", "-f", "8O1"},
     "/dev/ttyUSB1:", "57600", "O", "8", "1", "{dir}", {}, ""},
    {"DeviceAfterDoubleDash", {"-b", "2400", "--", "-odd-name"}, "{cwd}/-odd-name:", "2400", {}, {}, {}, "", {}, ""},
    {"RemotePrintLimit", {"--remote-print-limit=5000"}, {}, {}, {}, {}, {}, "", {}, "", false, 5000},
    {"RemotePrintLimitSeparate", {"--remote-print-limit", "65536", "COM1"}, "COM1:", {}, {}, {}, {}, "", {}, "", false,
     65536},
    {"RemotePrintLimitOff", {"--remote-print-limit=0"}, {}, {}, {}, {}, {}, "", {}, "", false, 0},
    {"RemotePrintLimitAbbreviated", {"--remote=100"}, {}, {}, {}, {}, {}, "", {}, "", false, 100},
    {"RemotePrintLimitLargest", {"--remote-print-limit=999999999999999999"}, {}, {}, {}, {}, {}, "", {}, "", false,
     999999999999999999u},
    {"RemotePrintLimitInTheEarlierEdition", {"--remote-print-limit=1"}, {}, {}, {}, {}, {}, "", {}, "", true, 1},
    {"Scrollback", {"--scrollback=500"}, {}, {}, {}, {}, {}, "", {}, "", false, {}, 500},
    {"ScrollbackOff", {"--scrollback", "0"}, {}, {}, {}, {}, {}, "", {}, "", false, {}, 0},
    {"ScrollbackLargest", {"--scrollback=1000000"}, {}, {}, {}, {}, {}, "", {}, "", false, {}, 1'000'000},

    // Answers without running.
    {"Help", {"--help"}, {}, {}, {}, {}, {}, "", 0, "Usage: corvane [OPTION]... [DEVICE]"},
    {"HelpShort", {"/dev/pts/3", "-h"}, {}, {}, {}, {}, {}, "", 0, "Usage: corvane [OPTION]... [DEVICE]"},
    {"HelpBeforeABadOption", {"--help", "--bogus"}, {}, {}, {}, {}, {}, "", 0, "Usage: corvane [OPTION]... [DEVICE]"},
    {"Version", {"--version"}, {}, {}, {}, {}, {}, "", 0, std::string("corvane ") + kProgramVersion},
    {"VersionShort", {"-V"}, {}, {}, {}, {}, {}, "", 0, std::string("corvane ") + kProgramVersion},
    {"VersionOfTheEarlierEdition", {"--version"}, {}, {}, {}, {}, {}, "", 0,
     std::string("corvane-lite ") + kProgramVersion, true},
    {"Terminfo", {"/dev/pts/3", "--terminfo"}, {}, {}, {}, {}, {}, "", 0, kTerminfoFirstLine},
    {"TerminfoInTheEarlierEdition", {"--terminfo"}, {}, {}, {}, {}, {}, "", 2,
     "corvane-lite: --terminfo: this edition reads no escape sequences (TERM=dumb fits it); try 'corvane-lite --help'",
     true},

    // Refused.
    {"UnknownLongOption", {"--bogus"}, {}, {}, {}, {}, {}, "", 2, refusal("unrecognized option '--bogus'")},
    {"UnknownLongOptionWithValue", {"--bogus=1"}, {}, {}, {}, {}, {}, "", 2, refusal("unrecognized option '--bogus'")},
    {"UnknownShortOption", {"-x"}, {}, {}, {}, {}, {}, "", 2, refusal("unrecognized option '-x'")},
    {"UnknownShortOptionInACluster", {"--baud=9600", "-xb", "300"}, {}, {}, {}, {}, {}, "", 2,
     refusal("unrecognized option '-x'")},
    {"UnknownOptionInTheEarlierEdition", {"-q"}, {}, {}, {}, {}, {}, "", 2,
     "corvane-lite: unrecognized option '-q'; try 'corvane-lite --help'", true},
    {"SpeedMissing", {"-b"}, {}, {}, {}, {}, {}, "", 2, refusal("option '-b' requires a value")},
    {"SpeedMissingLong", {"/dev/pts/3", "--baud"}, {}, {}, {}, {}, {}, "", 2, refusal("option '--baud' requires a value")},
    {"SpeedNotANumber", {"-b", "fast"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid speed 'fast' (a number of bit/s, such as 9600)")},
    {"SpeedZero", {"-b", "0"}, {}, {}, {}, {}, {}, "", 2, refusal("invalid speed '0' (a number of bit/s, such as 9600)")},
    {"SpeedNegative", {"-b", "-300"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid speed '-300' (a number of bit/s, such as 9600)")},
    {"SpeedTooLong", {"-b", "1234567890"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid speed '1234567890' (a number of bit/s, such as 9600)")},
    {"FormatFourDataBits", {"-f", "4N1"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid format '4N1' (data bits 5-8, parity N E O M or S, stop bits 1 or 2, such as 8N1)")},
    {"FormatUnknownParity", {"-f", "8X1"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid format '8X1' (data bits 5-8, parity N E O M or S, stop bits 1 or 2, such as 8N1)")},
    {"FormatThreeStopBits", {"--format", "8N3"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid format '8N3' (data bits 5-8, parity N E O M or S, stop bits 1 or 2, such as 8N1)")},
    {"FormatShort", {"-f", "8N"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid format '8N' (data bits 5-8, parity N E O M or S, stop bits 1 or 2, such as 8N1)")},
    {"DirectoryMissing", {"-C", "{dir}/none"}, {}, {}, {}, {}, {}, "", 2,
     refusal("cannot use directory '{dir}/none': No such file or directory")},
    {"DirectoryIsAFile", {"-C", "{file}"}, {}, {}, {}, {}, {}, "", 2, refusal("'{file}' is not a directory")},
    {"TwoDevices", {"/dev/pts/3", "/dev/pts/4"}, {}, {}, {}, {}, {}, "", 2, refusal("more than one device: '/dev/pts/4'")},
    {"EmptyDevice", {""}, {}, {}, {}, {}, {}, "", 2, refusal("the device name is empty")},
    // A quote or comma would break corvane.def or the line specification when saved.
    {"DeviceWithAComma", {"/dev/tty,9600"}, {}, {}, {}, {}, {}, "", 2,
     refusal("device name '/dev/tty,9600' holds a quote, comma or control character")},
    {"DeviceWithAQuote", {"/dev/a\"b"}, {}, {}, {}, {}, {}, "", 2,
     refusal("device name '/dev/a\"b' holds a quote, comma or control character")},
    {"HelpWithAValue", {"--help=x"}, {}, {}, {}, {}, {}, "", 2, refusal("option '--help' takes no value")},
    {"BadValueBeforeVersion", {"-b", "x", "--version"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid speed 'x' (a number of bit/s, such as 9600)")},
    {"RemotePrintLimitMissing", {"--remote-print-limit"}, {}, {}, {}, {}, {}, "", 2,
     refusal("option '--remote-print-limit' requires a value")},
    {"RemotePrintLimitNotANumber", {"--remote-print-limit=1M"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid remote print limit '1M' (a number of bytes, 0 for no limit)")},
    {"RemotePrintLimitNegative", {"--remote-print-limit=-1"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid remote print limit '-1' (a number of bytes, 0 for no limit)")},
    {"RemotePrintLimitEmpty", {"--remote-print-limit="}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid remote print limit '' (a number of bytes, 0 for no limit)")},
    {"ScrollbackTooLarge", {"--scrollback=1000001"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid scrollback '1000001' (a number of rows up to 1000000, 0 for none)")},
    {"ScrollbackNotANumber", {"--scrollback=10k"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid scrollback '10k' (a number of rows up to 1000000, 0 for none)")},
    {"ScrollbackNotInTheEarlierEdition", {"--scrollback=10"}, {}, {}, {}, {}, {}, "", 2,
     "corvane-lite: unrecognized option '--scrollback'; try 'corvane-lite --help'", true},
    {"RemotePrintLimitTooLong", {"--remote-print-limit=1000000000000000000"}, {}, {}, {}, {}, {}, "", 2,
     refusal("invalid remote print limit '1000000000000000000' (a number of bytes, 0 for no limit)")},
};

// GoogleTest makes a new fixture object for each row, so every row gets its own directory and no
// file is left over from the row before.
class CommandLineCases : public ::testing::TestWithParam<Case> {
 protected:
  TempDir dir;
};

// Arguments and expected texts are filled from the same directory, so the paths in a message such
// as "cannot use directory '{dir}/none'" match what was passed in.
TEST_P(CommandLineCases, Reach) {
  const Case& c = GetParam();
  {
    // Opening the stream creates an empty file, and the inner block closes it before the parse.
    // Without it, the row that gives {file} to -C would be refused as a missing path instead of as
    // "not a directory".
    std::ofstream plain(dir.path() / "plain");
  }
  // The parser expects the program's name first, as in argv. Name and edition are chosen by the
  // same flag so that they agree.
  std::vector<std::string> args = {c.lite ? "corvane-lite" : "corvane"};
  for (const std::string& arg : c.args) args.push_back(filled(arg, dir));
  const CommandLine parsed = parseCommandLine(c.lite ? Edition::earlier() : Edition::current(), args);

  // These comparisons run for answers and refusals as well, where the settings must stay unset
  // even if good arguments came first: "/dev/pts/3 -h" expects no device, and "--baud=9600 -xb
  // 300" expects no speed.
  EXPECT_EQ(parsed.settings.commPort, filled(c.device, dir));
  EXPECT_EQ(parsed.settings.baud, c.speed);
  EXPECT_EQ(parsed.settings.parity, c.parity);
  EXPECT_EQ(parsed.settings.dataBits, c.dataBits);
  EXPECT_EQ(parsed.settings.stopBits, c.stopBits);
  EXPECT_EQ(parsed.settings.remotePrintLimit, c.remotePrintLimit);
  EXPECT_EQ(parsed.settings.scrollbackRows, c.scrollbackRows);
  // any() must be false when a row names nothing about the line, as with --scrollback=500 or
  // --remote-print-limit=5000 alone. Data and stop bits need no mention in the condition, because
  // in this table they are set only together with the parity.
  EXPECT_FALSE(parsed.settings.any() && !c.device && !c.speed && !c.parity) << "the limit is no setting of the line";
  EXPECT_EQ(parsed.directory, filled(c.directory, dir));
  EXPECT_EQ(parsed.exitStatus, c.exitStatus);
  // Without a line break find returns npos, and substr then takes the whole text, so a refusal is
  // compared in full while the long help and terminfo answers are compared by their first line.
  const std::string firstLine = parsed.message.substr(0, parsed.message.find('\n'));
  EXPECT_EQ(firstLine, filled(c.message, dir));
  // A refusal is one line; the answers to --help and --version end with a new line.
  if (c.exitStatus == 2) {
    EXPECT_EQ(parsed.message.find('\n'), std::string::npos);
  } else if (c.exitStatus == 0) {
    EXPECT_EQ(parsed.message.back(), '\n');
  }
}

// The function turns the row's name into the test's name, giving for example
// Table/CommandLineCases.Reach/DevicePath, which can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// The table compares only the first line of --version; here the full text is fixed, including the
// second line with the edition and the final line break.
TEST(CommandLine, VersionNamesTheProgramTheEditionAndItsVersionText) {
  EXPECT_EQ(versionText(Edition::current()),
            std::string("corvane ") + kProgramVersion + "\ncurrent edition, version text 840120\n");
  EXPECT_EQ(versionText(Edition::earlier()),
            std::string("corvane-lite ") + kProgramVersion + "\nearlier edition, version text 830326\n");
}

TEST(CommandLine, UsageNamesEveryOption) {
  // Both editions must pass the same list. What only one of them offers is compared with the
  // edition's own flag below, so the option has to appear where the flag is set and be absent
  // where it is not.
  for (const Edition* edition : {&Edition::current(), &Edition::earlier()}) {
    const std::string usage = usageText(*edition);
    for (const char* option : {"-b, --baud=N", "-f, --format=FORMAT", "-C, --directory=DIR",
                               "--remote-print-limit=BYTES", "-h, --help", "-V, --version", "[DEVICE]",
                               "Comm. port", "1048576"})
      EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Only the edition with the emulations has entries to show.
    EXPECT_EQ(usage.find("--terminfo") != std::string::npos, edition->emulation);
    // Searching backwards from position 0 can match only at the very start. The space after the
    // name matters: without it, "Usage: corvane" would also accept a text that begins with "Usage:
    // corvane-lite".
    EXPECT_EQ(usage.rfind("Usage: " + edition->programName + " ", 0), 0u);
    // Only the edition with a scrollback takes its option.
    EXPECT_EQ(usage.find("--scrollback=ROWS") != std::string::npos, edition->scrollback) << edition->programName;
  }
}

// -e chooses the emulation for the run, in either case; corvane-lite has none to choose.
TEST(CommandLine, EmulationForTheRun) {
  // Unlike the rows of the big table, these arguments include the program's name. The expected
  // type is in upper case however it was typed, so vt220 and Ansi become VT220 and ANSI, and a
  // refused row expects no type at all.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> termType;
    std::string message;
    bool lite = false;
  } cases[] = {
      {{"corvane", "-e", "vt220"}, "VT220", ""},
      {{"corvane", "--emulation=Ansi"}, "ANSI", ""},
      {{"corvane", "-etty", "/dev/pts/3"}, "TTY", ""},
      {{"corvane", "--emul", "VT52"}, "VT52", ""},
      {{"corvane", "-e", "vt100"}, {}, refusal("invalid emulation 'vt100' (tty, vt52, ansi or vt220)")},
      {{"corvane-lite", "-e", "vt220"}, {}, "corvane-lite: corvane-lite has no terminal emulation: no option '-e'; "
                                            "try 'corvane-lite --help'", true},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = parseCommandLine(c.lite ? Edition::earlier() : Edition::current(), c.args);
    // The last argument identifies the row in a failure, so no row may have an empty argument
    // list.
    EXPECT_EQ(parsed.settings.termType, c.termType) << c.args.back();
    EXPECT_EQ(parsed.message, c.message) << c.args.back();
  }
  // The option is listed only in the edition that accepts it; the earlier one must not mention it
  // even in passing.
  EXPECT_NE(usageText(Edition::current()).find("-e, --emulation=TYPE"), std::string::npos);
  EXPECT_EQ(usageText(Edition::earlier()).find("--emulation"), std::string::npos);
}

// A relative device is made absolute from the working directory; when that directory
// has been removed, the run is refused with the reason instead.
TEST(CommandLine, RelativeDeviceInARemovedDirectoryIsRefused) {
  // The working directory belongs to the whole process, so it is remembered here and put back
  // right after the parse. Left in the removed directory, later tests that ask for the current
  // path would fail.
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path gone = before / "removed-working-directory";
  std::filesystem::create_directory(gone);
  // Linux lets a process remove the directory it stands in; asking for its path then fails with
  // "No such file or directory", the reason the message must quote. The order matters: enter
  // first, then remove.
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
  const CommandLine parsed = parseCommandLine(Edition::current(), {"corvane", "pts/3"});
  std::filesystem::current_path(before);
  EXPECT_EQ(parsed.exitStatus, 2);
  EXPECT_EQ(parsed.message, refusal("device name 'pts/3' is relative, and the current directory cannot be found "
                                    "(No such file or directory)"));
}

// The scan starts afresh on every call, as it must when getopt's state was left
// part-way through an earlier command line.
TEST(CommandLine, ParsesAgainAfterAnEarlierRefusal) {
  // The refusal comes at x, with q in the same cluster and the device still unread, which is the
  // awkward point to stop at. The result is not needed; only what it leaves behind matters.
  parseCommandLine(Edition::current(), {"corvane", "-b", "1200", "-xq", "/dev/pts/1"});
  const CommandLine again = parseCommandLine(Edition::current(), {"corvane", "/dev/pts/2", "-b", "4800"});
  // An optional counts as true when it holds a value, even 0, so this demands that the run goes on
  // rather than that its status is zero.
  EXPECT_FALSE(again.exitStatus);
  EXPECT_EQ(again.settings.commPort, "/dev/pts/2:");
  // Neither the 1200 nor the device of the first command line may show through here.
  EXPECT_EQ(again.settings.baud, "4800");
}

// The log, the device's flow control and --where: what each command line reaches, in
// both programs.
TEST(CommandLine, LogFlowAndWhereOptions) {
  // The arguments leave out the program's name because every row is run under both editions. An
  // empty log path means that no log was asked for.
  struct RunCase {
    const char* name;
    std::vector<std::string> args;
    std::string logPath;
    bool timestamps;
    FlowControl flow;
    bool where;
    std::optional<int> exitStatus;
    std::string message;
  };
  // The log's path is kept as typed, unlike a relative device, which is made absolute. Of two
  // --flow options the last counts. --log-timestamps is accepted before --log but refused without
  // it, so that can be decided only after the whole command line has been read. Refused rows
  // expect the default values.
  const RunCase cases[] = {
      {"NoneOfThem", {}, "", false, FlowControl::None, false, {}, ""},
      {"Log", {"--log", "session.log"}, "session.log", false, FlowControl::None, false, {}, ""},
      {"LogJoinedWithTimestamps", {"--log=/tmp/x", "--log-timestamps"}, "/tmp/x", true, FlowControl::None, false, {}, ""},
      {"TimestampsFirst", {"--log-timestamps", "--log", "x"}, "x", true, FlowControl::None, false, {}, ""},
      {"FlowRtsCts", {"--flow", "rtscts"}, "", false, FlowControl::RtsCts, false, {}, ""},
      {"FlowXonXoffAnyCase", {"--flow=XonXoff"}, "", false, FlowControl::XonXoff, false, {}, ""},
      {"FlowNone", {"--flow=rtscts", "--flow=none"}, "", false, FlowControl::None, false, {}, ""},
      {"Where", {"--where"}, "", false, FlowControl::None, true, {}, ""},
      {"WithTheRest", {"/dev/pts/3", "--flow", "rtscts", "-b", "9600", "--log", "l"}, "l", false, FlowControl::RtsCts,
       false, {}, ""},
      {"FlowUnknown", {"--flow", "dtrdsr"}, "", false, FlowControl::None, false, 2,
       refusal("invalid flow control 'dtrdsr' (none, rtscts or xonxoff)")},
      {"FlowMissing", {"--flow"}, "", false, FlowControl::None, false, 2, refusal("option '--flow' requires a value")},
      {"LogMissing", {"--log"}, "", false, FlowControl::None, false, 2, refusal("option '--log' requires a value")},
      {"LogEmpty", {"--log="}, "", false, FlowControl::None, false, 2, refusal("the log file name is empty")},
      {"TimestampsWithoutLog", {"--log-timestamps"}, "", false, FlowControl::None, false, 2,
       refusal("--log-timestamps needs --log FILE")},
      {"WhereWithAValue", {"--where=x"}, "", false, FlowControl::None, false, 2,
       refusal("option '--where' takes no value")},
  };
  for (const RunCase& c : cases) {
    // Adds the row's name to each failure below, since the comparisons themselves do not say which
    // row they belong to.
    SCOPED_TRACE(c.name);
    for (const Edition* edition : {&Edition::current(), &Edition::earlier()}) {
      std::vector<std::string> args = {edition->programName};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const CommandLine parsed = parseCommandLine(*edition, args);
      EXPECT_EQ(parsed.logPath, c.logPath);
      EXPECT_EQ(parsed.logTimestamps, c.timestamps);
      EXPECT_EQ(parsed.flow, c.flow);
      EXPECT_EQ(parsed.where, c.where);
      EXPECT_EQ(parsed.exitStatus, c.exitStatus);
      // The row's message is written for corvane and shared by both passes, so each pass adapts
      // its own copy.
      std::string message = c.message;
      // Does nothing for the current edition, which the address comparison recognizes. For the
      // earlier one, each 7-letter name is replaced by the 12-letter corvane-lite, and the search
      // goes on 12 characters further; starting again at the same place would find the "corvane"
      // inside the new name for ever.
      for (auto at = message.find("corvane"); edition == &Edition::earlier() && at != std::string::npos;
           at = message.find("corvane", at + 12))
        message.replace(at, 7, "corvane-lite");
      EXPECT_EQ(parsed.message, message);
    }
  }
}

// The settings folder is named after the program, so the two editions must point to different
// folders.
TEST(CommandLine, UsageNamesTheLogFlowAndWhereOptionsAndTheSettingsFolder) {
  for (const Edition* edition : {&Edition::current(), &Edition::earlier()}) {
    const std::string usage = usageText(*edition);
    // The list holds strings rather than literals because two entries are put together from the
    // edition's name. It lives until the loop ends.
    for (const std::string& option : std::vector<std::string>{"--where", "--log=FILE", "--log-timestamps", "--flow=MODE", "rtscts", "xonxoff",
                                     "$XDG_CONFIG_HOME/" + edition->programName, "~/.config/" + edition->programName})
      EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// --no-lock is a setting of the run; it names no line, so the line of corvane.def is
// still the one to open (and to rebuild the file for when it fails).
TEST(CommandLine, NoLockIsASettingOfTheRunAndNamesNoLine) {
  // anyLine is the expected result of settings.any(), kept apart from noLock so that a row can
  // have one without the other: --no-lock alone gives true and false, -b 9600 alone gives false
  // and true.
  struct NoLockCase {
    std::vector<std::string> args;
    bool noLock;
    bool anyLine;
  };
  const NoLockCase cases[] = {
      {{}, false, false},
      {{"--no-lock"}, true, false},
      {{"--no-l"}, true, false},
      {{"/dev/pts/3", "--no-lock", "-b", "9600"}, true, true},
      {{"-b", "9600"}, false, true},
  };
  for (const NoLockCase& c : cases) {
    std::vector<std::string> args = {"corvane"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandLine parsed = parseCommandLine(Edition::current(), args);
    // The first row has no arguments beyond the program's name, so the size is checked before the
    // second element is read.
    SCOPED_TRACE(args.size() > 1 ? args[1] : "(nothing)");
    EXPECT_FALSE(parsed.exitStatus);
    EXPECT_EQ(parsed.settings.noLock, c.noLock);
    EXPECT_EQ(parsed.settings.any(), c.anyLine);
  }
  // The option is a plain switch, so even a value that agrees with it is refused.
  const CommandLine valued = parseCommandLine(Edition::current(), {"corvane", "--no-lock=yes"});
  EXPECT_EQ(valued.exitStatus, 2);
  EXPECT_EQ(valued.message, "corvane: option '--no-lock' takes no value; try 'corvane --help'");
  // The spaces around the name tie the match to the option's own entry in the list, with no short
  // form before it and no value after it.
  for (const Edition* edition : {&Edition::current(), &Edition::earlier()})
    EXPECT_NE(usageText(*edition).find("    --no-lock "), std::string::npos) << edition->programName;
}

}  // namespace
}  // namespace corvane
