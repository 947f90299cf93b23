/*
 * Turns the program's arguments into a CommandLine and takes the run from there to its exit
 * status. Whatever is wrong with an argument is thrown as a Refusal and caught in
 * parseCommandLine, so the result holds either a status to leave with and its message, or the
 * settings of a run. runFromCommandLine then opens the log, enters the chosen directory and places
 * the settings folder, in that order, before it hands over to runOnLinux. Parsing works through
 * getopt's global variables, so it must not run in two threads at once.
 */
#include "editions/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_version.h"
#include "terminfo_source.h"
#include "platform/bytes.h"
#include "platform/session_log.h"
#include "platform/settings_home.h"
#include "platform/working_directory.h"
#include "program/program.h"
#include "session/program_end.h"
#include "session/remote_printing.h"
#include "session/scrollback.h"

namespace corvane {

namespace {

// Longer names would not leave room for the speed and format in the line specification.
constexpr std::size_t kMaxDeviceLength = 200;

// The leading "-" hands DEVICE over in place (so options may follow it whatever
// POSIXLY_CORRECT says); the ":" lets a missing argument be told from an unknown option.
constexpr const char* kShortOptions = "-:b:f:C:e:hV";
// Long options without a letter.
enum : int {
  // Starting at 0x100 keeps these values clear of the option letters and of the 1, ':' and '?'
  // that getopt_long returns for other things.
  kNoLock = 0x100, kLogOption, kLogTimestampsOption, kFlowOption, kWhereOption, kRemotePrintLimitOption,
  kTerminfoOption, kScrollbackOption, kNoAutostartOption,
};
// Read by getopt_long and by longOptionIn, both of which stop at the entry of zeros; it has to
// stay last.
const option kLongOptions[] = {
    {"baud", required_argument, nullptr, 'b'},
    {"format", required_argument, nullptr, 'f'},
    {"directory", required_argument, nullptr, 'C'},
    {"emulation", required_argument, nullptr, 'e'},
    {"remote-print-limit", required_argument, nullptr, kRemotePrintLimitOption},
    {"scrollback", required_argument, nullptr, kScrollbackOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"no-lock", no_argument, nullptr, kNoLock},
    {"no-autostart", no_argument, nullptr, kNoAutostartOption},
    {"log", required_argument, nullptr, kLogOption},
    {"log-timestamps", no_argument, nullptr, kLogTimestampsOption},
    {"flow", required_argument, nullptr, kFlowOption},
    {"where", no_argument, nullptr, kWhereOption},
    {"terminfo", no_argument, nullptr, kTerminfoOption},
    {nullptr, 0, nullptr, 0},
};

// Thrown while parsing. The text goes without the program's name and the hint to --help, which
// parseCommandLine adds around it.
struct Refusal {
  std::string text;
};

// "COM" in either case, then one to three digits of which the first is not 0, then perhaps a
// colon: "com2" and "COM12:" pass, "COM0" and "COM" do not. The name must not be empty, because
// its last character is read at once; commPortFor has refused an empty one before the call.
bool isComPort(const std::string& name) {
  std::string body = name.back() == ':' ? name.substr(0, name.size() - 1) : name;
  if (body.size() < 4 || body.size() > 6) return false;
  if (toUpper(body.substr(0, 3)) != "COM") return false;
  for (std::size_t i = 3; i < body.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(body[i]))) return false;
  return body[3] != '0';
}

// The "Comm. port" value naming the device: "COM2:", a path with the colon that ends
// the port in a line specification.
Bytes commPortFor(const std::string& device) {
  if (device.empty()) throw Refusal{"the device name is empty"};
  if (device.size() > kMaxDeviceLength) throw Refusal{"device name '" + device + "' is too long"};
  // The name stands directly in front of the speed in the line specification, whose further fields
  // are parted by commas, so a comma in the name would shift them.
  for (char c : device)
    if (c == '"' || c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      throw Refusal{"device name '" + device + "' holds a quote, comma or control character"};
  if (isComPort(device)) {
    const std::string port = toUpper(device);
    return port.back() == ':' ? port : port + ":";
  }
  std::string path = device;
  // A DOS-style port name ("MODEM:") is the program's to judge.
  if (device.find('/') == std::string::npos && device.back() == ':') return path;
  // A relative path is fixed to the directory the program was started in, because
  // runFromCommandLine may change to the -C directory before the line is opened. "ttyUSB0" given
  // in /dev becomes "/dev/ttyUSB0:".
  if (path.front() != '/') {
    std::string directory;
    if (const int error = workingDirectory(directory)) {
      throw Refusal{"device name '" + device + "' is relative, and the current directory cannot be found (" +
                    std::strerror(error) + ")"};
    }
    // The root directory already ends in a slash and gets no second one.
    path = directory + (directory.back() == '/' ? "" : "/") + path;
  }
  if (path.back() != ':') path += ':';
  // Made absolute, it may have grown past the limit.
  if (path.size() > kMaxDeviceLength) throw Refusal{"device name '" + device + "' is too long"};
  return path;
}

// The "Term. type" value of -e's argument, in either case.
Bytes emulationFor(const std::string& text) {
  // The setting holds the name in capitals, so "vt52" is returned as "VT52".
  const std::string name = toUpper(text);
  if (name == "TTY" || name == "VT52" || name == "ANSI" || name == "VT220") return name;
  throw Refusal{"invalid emulation '" + text + "' (tty, vt52, ansi or vt220)"};
}

Bytes speedFor(const std::string& text) {
  // Nine digits at most keep the value within a long of 32 bits.
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  // The digits are tested first, since std::stol throws on a text that holds no number. An empty
  // text fails that test, and "0" fails the comparison.
  if (!digits || std::stol(text) <= 0)
    throw Refusal{"invalid speed '" + text + "' (a number of bit/s, such as 9600)"};
  // Converting there and back drops leading zeros: "09600" becomes "9600".
  return std::to_string(std::stol(text));
}

// Up to 18 digits: any count of bytes a disk holds, and no overflow.
std::uint64_t byteCountFor(const std::string& text) {
  bool digits = !text.empty() && text.size() <= 18;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits) throw Refusal{"invalid remote print limit '" + text + "' (a number of bytes, 0 for no limit)"};
  return std::stoull(text);
}

// A count of rows the scrollback keeps: up to a million (0: none).
std::size_t scrollbackRowsFor(const std::string& text) {
  // Seven digits are needed to write 1000000 itself; larger numbers of that length, such as
  // 1000001, are caught by the comparison below.
  bool digits = !text.empty() && text.size() <= 7;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits || std::stoul(text) > 1'000'000)
    throw Refusal{"invalid scrollback '" + text + "' (a number of rows up to 1000000, 0 for none)"};
  return std::stoul(text);
}

// Nothing is stored until all three characters have passed, so a refused format leaves the
// settings as they were. "7e1" gives data bits "7", parity "E" and stop bits "1".
void setFormat(SettingOverrides& settings, const std::string& text) {
  const Bytes format = toUpper(text);
  // The test against '\0' is needed because std::strchr also finds the zero that ends its string
  // and would take it for a parity letter.
  const bool valid = format.size() == 3 && format[0] >= '5' && format[0] <= '8' && format[1] != '\0' &&
                     std::strchr("NEOMS", format[1]) && (format[2] == '1' || format[2] == '2');
  if (!valid)
    throw Refusal{"invalid format '" + text +
                  "' (data bits 5-8, parity N E O M or S, stop bits 1 or 2, such as 8N1)"};
  settings.dataBits = Bytes(1, format[0]);
  settings.parity = Bytes(1, format[1]);
  settings.stopBits = Bytes(1, format[2]);
}

// Only looks at the directory, following symbolic links. It is entered later, in
// runFromCommandLine, so the log file's name still counts from the starting directory.
void checkDirectory(const std::string& directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0)
    throw Refusal{"cannot use directory '" + directory + "': " + std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) throw Refusal{"'" + directory + "' is not a directory"};
}

// The long option an argument such as "--bau=9600" names (getopt takes unambiguous
// abbreviations), if it names one.
const option* longOptionIn(const std::string& arg) {
  if (arg.rfind("--", 0) != 0) return nullptr;
  // Without a "=", find returns npos, and npos - 2 is still large enough for substr to take the
  // whole rest.
  const std::string name = arg.substr(2, arg.find('=') - 2);
  if (name.empty()) return nullptr;
  // The first name in the table that begins with the given one is returned. Ambiguous
  // abbreviations are left to getopt_long; this result only words a refusal.
  for (const option* o = kLongOptions; o->name; ++o)
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) return o;
  return nullptr;
}

// The refusal for what getopt stopped at: `code` is ':' (a value is missing) or '?'.
Refusal refusalFor(const std::vector<std::string>& args, int code) {
  // A long option always moves optind past itself; a short one inside a cluster may not.
  const std::string last = optind > 0 && optind <= static_cast<int>(args.size())
                               ? args[static_cast<std::size_t>(optind - 1)]
                               : std::string();
  const option* named = longOptionIn(last);
  // getopt sets optopt to 0 for an unknown long option, to the option's value when its argument is
  // missing or not wanted, and to the letter for a short option. The comparison matters when
  // `last` is the argument before the culprit: in "--where -xh" the scan stops at "x" with optind
  // still on "-xh", so `last` is "--where", whose value is not 'x', and the message names "-x".
  const bool isLong = last.rfind("--", 0) == 0 && (optopt == 0 || (named && named->val == optopt));
  const std::string written = isLong ? last.substr(0, last.find('=')) : std::string("-") + static_cast<char>(optopt);
  if (code == ':') return {"option '" + written + "' requires a value"};
  // Such as "--help=1": the option is known, but it was given a value.
  if (isLong && named && named->has_arg == no_argument && last.find('=') != std::string::npos)
    return {"option '" + written + "' takes no value"};
  return {"unrecognized option '" + written + "'"};
}

void parseInto(CommandLine& out, const Edition& edition, const std::vector<std::string>& args) {
  // getopt_long takes pointers to writable text, and optarg points into these copies, so they have
  // to last until the scan is over. With the leading "-" in kShortOptions the arguments are not
  // reordered, which lets refusalFor look into `args` with optind.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  // An argument vector ends with a null pointer, as the one given to main does.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  optind = 0;  // a fresh scan, also when called again
  // Keeps getopt from printing messages of its own; refusalFor words them instead.
  opterr = 0;
  bool haveDevice = false;
  // Shared by a device among the options and one after "--", so a second device is refused
  // wherever the two stand.
  auto takeDevice = [&](const std::string& device) {
    if (haveDevice) throw Refusal{"more than one device: '" + device + "'"};
    out.settings.commPort = commPortFor(device);
    haveDevice = true;
  };
  for (;;) {
    const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      // The code for an argument that is no option, returned because kShortOptions begins with
      // "-".
      case 1:
        takeDevice(optarg);
        break;
      case 'b':
        out.settings.baud = speedFor(optarg);
        break;
      case 'f':
        setFormat(out.settings, optarg);
        break;
      case 'C':
        checkDirectory(optarg);
        out.directory = optarg;
        break;
      case 'e':
        // The edition is asked before the value is looked at, so a wrong type is not reported for
        // an option this edition does not have.
        if (!edition.emulation) throw Refusal{edition.programName + " has no terminal emulation: no option '-e'"};
        out.settings.termType = emulationFor(optarg);
        break;
      case kNoLock:
        out.settings.noLock = true;
        break;
      case kNoAutostartOption:
        out.settings.noAutostart = true;
        break;
      case kLogOption:
        // An empty logPath means that no log is wanted, so "--log=" would otherwise be ignored
        // without a word.
        if (!*optarg) throw Refusal{"the log file name is empty"};
        out.logPath = optarg;
        break;
      case kLogTimestampsOption:
        out.logTimestamps = true;
        break;
      case kFlowOption:
        if (const std::optional<FlowControl> flow = parseFlowControl(optarg)) {
          out.flow = *flow;
          break;
        }
        throw Refusal{"invalid flow control '" + std::string(optarg) + "' (none, rtscts or xonxoff)"};
      case kWhereOption:
        out.where = true;
        break;
      case kRemotePrintLimitOption:
        out.settings.remotePrintLimit = byteCountFor(optarg);
        break;
      case kScrollbackOption:
        // Worded like an unknown option, so in an edition without scrollback it looks as if the
        // option did not exist.
        if (!edition.scrollback) throw Refusal{"unrecognized option '--scrollback'"};
        out.settings.scrollbackRows = scrollbackRowsFor(optarg);
        break;
      case kTerminfoOption:
        if (!edition.emulation) throw Refusal{"--terminfo: this edition reads no escape sequences (TERM=dumb fits it)"};
        // Settings read so far are dropped, leaving only the status and the message. Arguments are
        // taken in order: a bad one before this option has already been refused, and one after it
        // is not looked at.
        out = CommandLine{};
        out.exitStatus = 0;
        out.message = kTerminfoSource;
        return;
      case 'h':
      case 'V':
        // Answered at once; nothing else given counts.
        out = CommandLine{};
        out.exitStatus = 0;
        out.message = c == 'h' ? usageText(edition) : versionText(edition);
        return;
      default:
        throw refusalFor(args, c);
    }
  }
  // Whatever follows "--" is DEVICE.
  for (int i = optind; i < argc; ++i) takeDevice(args[static_cast<std::size_t>(i)]);
  // Tested after the scan, so the two options may come in either order.
  if (out.logTimestamps && out.logPath.empty()) throw Refusal{"--log-timestamps needs --log FILE"};
}

}  // namespace

// args[0] is the program's name, as in argv. An exitStatus in the result means that the caller
// shows the message and leaves; without one, the run goes on.
CommandLine parseCommandLine(const Edition& edition, const std::vector<std::string>& args) {
  CommandLine out;
  try {
    parseInto(out, edition, args);
  } catch (const Refusal& refusal) {
    const std::string name = edition.programName;
    // Begins again from an empty result, since the options before the refused one have already
    // been stored.
    out = CommandLine{};
    out.exitStatus = kExitUsage;
    out.message = name + ": " + refusal.text + "; try '" + name + " --help'";
  }
  return out;
}

// The flags for emulation and scrollback that make parseInto refuse -e, --terminfo and
// --scrollback also leave them out of this text, so a change to one place needs the same change in
// the other. The option names are written out by hand and have to follow kLongOptions, while the
// two default amounts come from their constants.
std::string usageText(const Edition& edition) {
  const std::string name = edition.programName;
  return "Usage: " + name + " [OPTION]... [DEVICE]\n"
         "Turns this terminal into a terminal on a serial line.\n"
         "\n"
         "DEVICE is the serial device for this run, in place of \"Comm. port\" in\n"
         "corvane.def: a path such as /dev/ttyUSB0 or /dev/pts/3, or COM1: to COM99:\n"
         "(COM1: is /dev/ttyS0), or MODEM: for the built-in modem that dials telnet\n"
         "hosts (ATDThost or ATDThost:port).\n"
         "\n"
         "  -b, --baud=N         line speed in bit/s, in place of \"Baud rate\"\n"
         "  -f, --format=FORMAT  data bits, parity and stop bits, such as 8N1 or 7E1\n"
         "                       (data bits 5-8, parity N E O M S, stop bits 1 or 2)\n"
         "  -C, --directory=DIR  run in DIR, where corvane.def, corvane.dir and\n"
         "                       corvane.key live\n" +
         (edition.emulation ? "  -e, --emulation=TYPE the terminal emulation, in place of \"Term. type\":\n"
                              "                       tty, vt52, ansi or vt220 (UTF-8; TERM=vt220 or\n"
                              "                       xterm-256color on the far side)\n"
                            : "") +
         "      --no-lock        open the device without locking it: no lock file in\n"
         "                       /var/lock, no flock, no TIOCEXCL\n"
         + (edition.moreProtocols ? "      --no-autostart   no ZMODEM transfer starts by itself when the remote\n"
                                    "                       side runs sz or rz\n"
                                  : "") +
         "      --where          show the folder of the settings files and exit\n"
         "      --log=FILE       append everything received to FILE\n"
         "      --log-timestamps begin each line of the log with the local time\n"
         "      --flow=MODE      flow control by the device: none (the default),\n"
         "                       rtscts or xonxoff\n"
         "      --remote-print-limit=BYTES\n"
         "                       how much the remote side may print in a run (print\n"
         "                       screens and printer echo it switches on): " +
         std::to_string(kDefaultRemotePrintLimit) + "\n"
         "                       unless given, 0 for no limit\n" +
         (edition.scrollback ? "      --scrollback=ROWS\n"
                               "                       how many rows that left the screen are kept for\n"
                               "                       Alt-B: " + std::to_string(Scrollback::kDefaultRows) + " unless given, 0 for none\n"
                             : std::string()) +
         (edition.emulation ? "      --terminfo       show the terminfo entries of the emulations and exit,\n"
                              "                       for the far side: " + name + " --terminfo | tic -x -\n"
                            : std::string()) +
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "Settings files: corvane.def, corvane.dir and corvane.key are kept in the\n"
         "working directory when it holds a corvane.def, or in DIR with -C; otherwise\n"
         "in $XDG_CONFIG_HOME/" + name + " (~/.config/" + name + " when unset).\n"
         "Captures, received files and screen dumps go to the working directory.\n"
         "\n"
         "The values given count for this run only; the device, speed and format as\n"
         "if typed into the defaults editor (Alt-F) without saving. In the program,\n"
         "Home" + std::string(edition.emulation ? " (F12 in VT220)" : "") + " lists the command keys and Alt-X leaves.\n"
         "\n"
         "Exit status: 0 after Alt-X, 1 when the serial line cannot be opened, 2 for a\n"
         "bad command line or an error the program cannot recover from.\n"
         "Also 1 when the log or the settings folder cannot be opened or made.\n"
         "Full documentation: man " + name + "\n";
}

std::string versionText(const Edition& edition) {
  return edition.programName + " " + kProgramVersion + "\n" +
         edition.editionName + ", version text " + edition.version + "\n";
}

namespace {

// Where this run keeps its settings files, the per-user folder made when it is used.
// -1 to go on; otherwise the exit status (0 after --where has shown the folder; 1, as
// for a line that cannot be opened, when there is no folder to be had).
int placeSettings(const Edition& edition, bool directoryChosen, bool where, bool deviceGiven, SettingsFolder& folder) {
  const std::string name = edition.programName;
  const SettingsPlace place = chooseSettingsPlace(name, directoryChosen);
  if (place.kind == SettingsPlace::Kind::NoHome) {
    std::fprintf(stderr, "%s: no folder for the settings: HOME is not set; set it, or use -C DIR\n", name.c_str());
    return kExitNoSerialPort;
  }
  // Answered before anything is made, so asking for the folder does not create it.
  if (where) {
    std::printf("%s\n", place.folder.c_str());
    return 0;
  }
  // The prefix is left untouched, and the settings files keep their plain names in the working
  // directory.
  if (place.kind == SettingsPlace::Kind::WorkingDirectory) return -1;
  // The program's file names take "\\" and ":" for DOS separators and drives.
  if (place.folder.find_first_of("\\:") != std::string::npos) {
    std::fprintf(stderr, "%s: the settings folder '%s' holds a '\\' or ':'; use -C DIR\n", name.c_str(),
                 place.folder.c_str());
    return kExitNoSerialPort;
  }
  folder.prefix = place.folder + "/";
  // With a device given, the folder is only noted in toMake and not made here; without one it is
  // made now, and a failure ends the run before the screen is set up.
  if (deviceGiven) {
    folder.toMake = place.folder;
    return -1;
  }
  if (const int error = makeSettingsFolder(place.folder)) {
    std::fprintf(stderr, "%s: cannot make the settings folder '%s': %s; use -C DIR\n", name.c_str(),
                 place.folder.c_str(), std::strerror(error));
    return kExitNoSerialPort;
  }
  return -1;
}

}  // namespace

// Returns the exit status of the process, either from a step that ended the run early or from
// runOnLinux.
int runFromCommandLine(const Edition& edition, int argc, char** argv) {
  const CommandLine commandLine = parseCommandLine(edition, std::vector<std::string>(argv, argv + argc));
  if (commandLine.exitStatus) {
    std::FILE* out = *commandLine.exitStatus == 0 ? stdout : stderr;
    std::fputs(commandLine.message.c_str(), out);
    // A refusal has no line end of its own, while the help and version texts bring theirs.
    if (out == stderr) std::fputc('\n', stderr);
    return *commandLine.exitStatus;
  }
  RunExtras extras;
  extras.flow = commandLine.flow;
  // Declared at this level because extras.log is a plain pointer to it, and the log must outlive
  // the call of runOnLinux. With --where no log is opened, so asking for the folder leaves no log
  // file behind.
  std::unique_ptr<SessionLog> log;
  // Opened from the directory the program was started in, before the screen is set up.
  if (!commandLine.logPath.empty() && !commandLine.where) {
    try {
      log = std::make_unique<SessionLog>(commandLine.logPath, commandLine.logTimestamps);
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", edition.programName.c_str(), e.what());
      return kExitNoSerialPort;
    }
    extras.log = log.get();
  }
  // parseInto has checked that the directory exists, but entering it can still fail, for instance
  // for lack of permission. The device name is not affected by the change, since commPortFor made
  // relative paths absolute.
  if (!commandLine.directory.empty() && ::chdir(commandLine.directory.c_str()) != 0) {
    const std::string name = edition.programName;
    std::fprintf(stderr, "%s: cannot enter directory '%s': %s; try '%s --help'\n", name.c_str(),
                 commandLine.directory.c_str(), std::strerror(errno), name.c_str());
    return kExitUsage;
  }
  // Comes after the change of directory, because the choice of folder depends on the working
  // directory. Status 0, after --where, ends the run as well; only -1 lets it go on.
  if (const int status = placeSettings(edition, !commandLine.directory.empty(), commandLine.where,
                                        commandLine.settings.commPort.has_value(), extras.settingsFolder);
      status >= 0)
    return status;
  return runOnLinux(edition, commandLine.settings, extras);
}

}  // namespace corvane
