// The built-in modem's command set alone: command lines run against its settings, and
// the result codes in words and digits.
#include "platform/modem/hayes_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Records the calls a command line makes, in the order made, so a case can check sequence as well
// as content: "HDTlocalhost" must leave "hang up" before "dial localhost".
class RecordingActions : public ModemActions {
 public:
  // The view is copied into the string, so the record stays valid after the command line it points
  // into is gone.
  void dial(ByteView target) override { done.push_back("dial " + Bytes(target)); }
  void hangUp() override { done.push_back("hang up"); }
  // The return value decides what "O" answers: false gives NoCarrier, true leaves the result
  // empty.
  bool resumeConnection() override {
    done.push_back("resume");
    return connected;
  }
  bool connected = false;
  std::vector<std::string> done;
};

struct CommandCase {
  const char* line;  // after "AT"
  // Empty when the line ends without a result code of its own, as after a dial.
  std::optional<ModemResult> result;
  const char* information;
  std::vector<std::string> done;
};

TEST(ModemCommands, CommandLines) {
  const CommandCase cases[] = {
      {"", ModemResult::Ok, "", {}},
      {"Z", ModemResult::Ok, "", {"hang up"}},
      {"H", ModemResult::Ok, "", {"hang up"}},
      {"H0", ModemResult::Ok, "", {"hang up"}},
      {"H1", ModemResult::Error, "", {}},
      {"e0v1q0", ModemResult::Ok, "", {}},
      {"E2", ModemResult::Error, "", {}},
      {"S7?", ModemResult::Ok, "\r\n030\r\n", {}},
      {"S12?S3?", ModemResult::Ok, "\r\n050\r\n\r\n013\r\n", {}},
      {"S38?", ModemResult::Error, "", {}},
      {"S7=256", ModemResult::Error, "", {}},
      {"S7", ModemResult::Error, "", {}},
      {"I", ModemResult::Ok, "\r\ncorvane built-in modem (telnet)\r\n", {}},
      {"X4", ModemResult::Error, "", {}},
      {"&F", ModemResult::Error, "", {}},
      {"O", ModemResult::NoCarrier, "", {"resume"}},
      {"DT", ModemResult::Error, "", {}},
      {"DTbbs.example.org:2323", std::nullopt, "", {"dial bbs.example.org:2323"}},
      {"dp 127.0.0.1 ", std::nullopt, "", {"dial 127.0.0.1"}},
      {"D[::1]:23", std::nullopt, "", {"dial [::1]:23"}},
      {"HDTlocalhost", std::nullopt, "", {"hang up", "dial localhost"}},
      {"E0 X1 DTlocalhost", ModemResult::Error, "", {}},
  };
  // Settings and actions are new for each case, so "S7?" reads the starting 030 whatever earlier
  // rows did. The lists are compared whole: for "E0 X1 DTlocalhost" the empty one proves that the
  // error at X1 kept the dial from running.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.line);
    ModemSettings settings;
    RecordingActions actions;
    CommandOutcome outcome = runCommands(c.line, settings, actions);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.information, c.information);
    EXPECT_EQ(actions.done, c.done);
  }
}

TEST(ModemCommands, SettingsChangeAndResetComesBack) {
  ModemSettings settings;
  RecordingActions actions;
  // Five settings share one line without separators; the 45 for S7 ends where the next S begins.
  runCommands("E0V0Q1S7=45S2=43", settings, actions);
  EXPECT_FALSE(settings.echo);
  EXPECT_FALSE(settings.verbose);
  EXPECT_TRUE(settings.quiet);
  EXPECT_EQ(settings.registers[7], 45);
  // V0 drops the line feeds around the answer, and Q1, still in force here, silences result codes
  // but not information.
  EXPECT_EQ(runCommands("S7?", settings, actions).information, "\r045\r") << "what was set is answered, in digits";
  runCommands("Z", settings, actions);
  EXPECT_TRUE(settings.echo);
  EXPECT_TRUE(settings.verbose);
  EXPECT_FALSE(settings.quiet);
  EXPECT_EQ(settings.registers[7], 30);
  actions.connected = true;
  EXPECT_EQ(runCommands("O", settings, actions).result, std::nullopt) << "on line again: the modem answers CONNECT";
}

TEST(ModemCommands, ResultCodesInWordsAndDigits) {
  ModemSettings words;
  ModemSettings digits;
  digits.verbose = false;
  ModemSettings quiet;
  quiet.quiet = true;
  const struct {
    ModemResult result;
    // Only Connect rows carry a speed. Words spell it out, while digits turn it into a code: 1200
    // gives 5, 2400 gives 10 and 115200 gives 1.
    long speed;
    const char* words;
    const char* digits;
  } cases[] = {
      {ModemResult::Ok, 0, "\r\nOK\r\n", "0\r"},
      {ModemResult::Connect, 2400, "\r\nCONNECT 2400\r\n", "10\r"},
      {ModemResult::Connect, 1200, "\r\nCONNECT 1200\r\n", "5\r"},
      {ModemResult::Connect, 115200, "\r\nCONNECT 115200\r\n", "1\r"},
      {ModemResult::NoCarrier, 0, "\r\nNO CARRIER\r\n", "3\r"},
      {ModemResult::Error, 0, "\r\nERROR\r\n", "4\r"},
      {ModemResult::Busy, 0, "\r\nBUSY\r\n", "7\r"},
      {ModemResult::NoAnswer, 0, "\r\nNO ANSWER\r\n", "8\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(resultText(c.result, words, c.speed), c.words);
    EXPECT_EQ(resultText(c.result, digits, c.speed), c.digits);
    // Quiet wins over verbose, and even CONNECT yields no text.
    EXPECT_EQ(resultText(c.result, quiet, c.speed), "");
  }
}

}  // namespace
}  // namespace corvane
