// Alt-J / Alt-K: the function key directory, its pages and the revision of a key.
#include "macros/key_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "macros/key_file.h"
#include "program/program_fixture.h"

namespace corvane {
namespace {

using namespace pckeys;

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
std::string boxed(const std::string& inner) {
  std::string line = inner;
  // The inside is exactly 38 cells, and resize cuts longer text as well as padding shorter, so
  // with its two borders a row is 40 wide.
  line.resize(38, ' ');
  return "\xb3" + line + "\xb3";
}

// Record n + 1 of the key file as it stands.
std::string recordOf(const std::string& file, int n) {
  // Record 0 is the file's marker, so key n starts at byte n * 128; F2's record is bytes 256 to
  // 383.
  return file.substr(static_cast<std::size_t>(n) * 128, 128);
}

class KeyDirectory : public ProgramFixture {
 protected:
  void SetUp() override {
    startQuietly();
    state().crSubstitute = "}";
  }
  // The forty strings lie in four groups of ten: F1-F10 at 1-10, Alt at 11-20, Shift at 21-30 and
  // Ctrl at 31-40. Shift-F3 is therefore number 23.
  Bytes& fkey(int n) { return state().macros.functionKeyStrings[static_cast<std::size_t>(n - 1)]; }
  std::string cells(int r, int column, int count) { return rowText(screen(), r).substr(column - 1, count); }
  Colour colour(int r, int c) { return screen().cell(r, c).colour; }
  std::size_t rings() { return platform.bell().rings(); }
  // Alt-K, then the keys, to the end of the script.
  void directory(std::vector<Key> pressed) {
    pressed.insert(pressed.begin(), alt('K'));
    pressAndRun(pressed);
  }
  // Alt-K, R, the function key, the typed line (Enter added), X.
  void revise(Key which, const std::string& typed, std::vector<Key> before = {}) {
    keys().pressNow(alt('K'));
    // These keys are pressed in the directory before R, so they can turn the page and so change
    // which group a plain function key means.
    for (const Key& k : before) keys().pressNow(k);
    keys().typeNow("R");
    keys().pressNow(which);
    keys().typeNow(typed + "\r");
    typeAndRun("X");
  }
};

TEST_F(KeyDirectory, BoxCellForCell) {
  screen().moveCursor(3, 1);
  screen().writeText("left half stays");
  fkey(1) = "ATZ\r";
  // The box has room for 33 of these 40: its 38 cells less the five of " 2 = ".
  fkey(2) = std::string(40, 'q');
  fkey(3) = "\x01x";
  fkey(10) = "ten";
  fkey(11) = "not on this page";
  directory({});
  EXPECT_EQ(rings(), 1u);
  const std::vector<std::string> rows = {
      "\xd5" + repeat('\xcd', 38) + "\xb8",
      "\xb3     ===FUNCTION KEY DIRECTORY===     \xb3",
      boxed(repeat(' ', 15) + "Func F1-10"),
      boxed("F-   Input String"),
      boxed(" 1 = ATZ}"),
      boxed(" 2 = " + std::string(33, 'q')),
      boxed(" 3 = Ax"),
      boxed(" 4 = "), boxed(" 5 = "), boxed(" 6 = "), boxed(" 7 = "), boxed(" 8 = "), boxed(" 9 = "),
      boxed("10 = ten"),
      "\xc6" + repeat('\xcd', 38) + "\xb5",
      boxed("Press:  R to revise Func-F assignments"),
      boxed("    F / B to page through directory"),
      boxed("        X to exit to terminal"),
      "\xd4" + repeat('\xcd', 38) + "\xbe",
  };
  // The directory takes columns 39 to 78 of rows 1 to 19 and leaves the terminal's text beside it
  // alone.
  for (int r = 1; r <= 19; ++r) EXPECT_EQ(cells(r, 39, 40), rows[static_cast<std::size_t>(r - 1)]) << "row " << r;
  EXPECT_EQ(row(3).substr(0, 15), "left half stays");
  const Colour normal{state().foreground, state().background};
  const Colour highlight{state().highlight, state().background};
  const Colour reverse{state().background, state().foreground};
  // The border is in column 39 and 15 blanks follow it, so the label starts in column 55.
  EXPECT_EQ(colour(3, 55), highlight);  // the page label
  EXPECT_EQ(colour(3, 59), normal);
  EXPECT_EQ(colour(4, 40), reverse);
  EXPECT_EQ(colour(4, 77), reverse);
  // The string starts in column 45, after the border and " 3 = ". Byte 1 is drawn as a highlighted
  // A, which tells it from a typed A.
  EXPECT_EQ(colour(7, 45), highlight);  // the control byte
  EXPECT_EQ(colour(7, 46), normal);
  EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()), std::make_pair(16, 46));
  EXPECT_TRUE(screen().cursorVisible());
}

TEST_F(KeyDirectory, PagesWrapBothWaysAndThePageIsKeptBetweenVisits) {
  fkey(21) = "shift one";
  // The pages go Func, Alt, Shft, Ctrl and round again. In the last case B wraps back from Func to
  // Ctrl, and four F go once round to Ctrl.
  const struct {
    std::vector<Key> keys;
    std::string label;
  } cases[] = {
      {{}, "Func"},
      {{plain('F')}, " Alt"},
      {{plain('f'), plain('b')}, "Func"},
      {{plain('B')}, "Ctrl"},
      {{plain('B'), plain('F'), plain('F'), plain('F'), plain('F')}, "Ctrl"},
  };
  for (const auto& c : cases) {
    // The page outlives a visit, so without this reset a case would start where the one before it
    // stopped.
    state().macros.directoryPage = 1;
    directory(c.keys);
    EXPECT_EQ(cells(3, 55, 4), c.label);
    EXPECT_EQ(cells(16, 60, 4), c.label);
  }
  state().macros.directoryPage = 1;
  // Two F lead to page 3 and the small x leaves; the next visit, with no key pressed, must open on
  // that page.
  directory({plain('F'), plain('F'), plain('x')});
  EXPECT_EQ(cells(16, 40, 13), "===Proceed...");
  directory({});
  EXPECT_EQ(cells(3, 55, 4), "Shft");
  EXPECT_EQ(cells(5, 39, 20), boxed(" 1 = shift one").substr(0, 20));
}

TEST_F(KeyDirectory, OtherKeysBeep) {
  directory({plain('q'), fn(1), plain('\r')});
  // One ring for opening the directory and one for each of the three keys it does not know.
  EXPECT_EQ(rings(), 4u);
  EXPECT_EQ(cells(3, 55, 4), "Func");
}

TEST_F(KeyDirectory, ReviseScreenAsksForTheNewString) {
  // Page 3 is the Shft page, so the plain F3 pressed below means Shift-F3, and the prompt names it
  // so.
  state().macros.directoryPage = 3;
  keys().pressNow(alt('J'));
  keys().typeNow("r");
  keys().typeNow("Q");  // a letter other than X beeps
  keys().pressNow(kHome);  // so does an extended key that is no function key
  keys().pressNow(fn(3));
  typeAndRun("ab");
  // One ring for opening the directory, one for Q and one for Home.
  EXPECT_EQ(rings(), 3u);
  EXPECT_EQ(row(15), repeat('\xcd', 80));
  EXPECT_EQ(row(16), "New input string for Shft-F 3:");
  // The literal is split because the hex escape would otherwise take a and b as further digits.
  EXPECT_EQ(row(17), "\x10" "ab");
  EXPECT_EQ(row(20), repeat('\xc4', 80));
  EXPECT_EQ(row(21), "Use } as substitute for carriage returns");
  EXPECT_EQ(row(22), "       \x11\xc4\xd9 to leave key unchanged");
  EXPECT_EQ(row(23), "<space>\x11\xc4\xd9 to clear key");
  EXPECT_EQ(row(24), "");
}

TEST_F(KeyDirectory, EachRevisionIsWrittenToItsRecordAndTakesEffectAtOnce) {
  // A plain function key belongs to the page shown: B twice goes from Func over Ctrl to Shft, so
  // F3 is 20 + 3 = 23. A key with Ctrl, Alt or Shift names its own group whatever the page.
  const struct {
    std::string name;
    std::vector<Key> before;  // keys in the directory before R
    Key which;
    int n;
    std::string typed;
    Bytes after;
  } cases[] = {
      {"F2 on the first page", {}, fn(2), 2, "ATZ}", "ATZ\r"},
      {"F3 on the Shft page", {plain('B'), plain('B')}, fn(3), 23, "shifted", "shifted"},
      {"Ctrl-F3 on any page", {}, ctrlFn(3), 33, "control", "control"},
      {"Alt-F10", {}, altFn(10), 20, "alt ten", "alt ten"},
      {"Shift-F1", {}, shiftFn(1), 21, "shift one", "shift one"},
      {"a single space clears", {}, fn(2), 2, " ", ""},
      {"126 characters", {}, fn(9), 9, std::string(130, 'w'), std::string(126, 'w')},
  };
  for (const auto& c : cases) {
    state().macros.directoryPage = 1;
    revise(c.which, c.typed, c.before);
    EXPECT_EQ(fkey(c.n), c.after) << c.name;
    const std::string file = readFile("corvane.key");
    // The marker and forty keys make 41 records of 128 bytes, 5248 in all, and a revision must not
    // change that size.
    ASSERT_EQ(file.size(), 5248u) << c.name;
    EXPECT_EQ(recordOf(file, c.n), keyRecordBytes(c.after)) << c.name;
  }
  remote().clearSent();
  // F2 was set by the first case and cleared by a later one, so it sends nothing here; this check
  // depends on the order of the cases.
  pressAndRun({fn(9), ctrlFn(3), fn(2)});
  EXPECT_EQ(remote().sentText(), std::string(126, 'w') + "control");
}

TEST_F(KeyDirectory, EnterAloneLeavesTheStringAndItsRecordAsTheyWere) {
  std::string file = readFile("corvane.key");
  // A record the program would not write: three of its six letters count.
  const std::string odd = "abcdef" + std::string(120, '!') + "\x03" + std::string(1, '\0');
  file.replace(4 * 128, 128, odd);
  writeFile("corvane.key", file);
  // The file was changed behind the running program, so the string in memory is set to match it by
  // hand.
  fkey(4) = "abc";
  revise(fn(4), "");
  // The whole file is compared, because writing "abc" back would give the same string but lose the
  // odd bytes after it.
  EXPECT_EQ(readFile("corvane.key"), file);
  EXPECT_EQ(fkey(4), "abc");
}

TEST_F(KeyDirectory, AFileWithoutItsMarkerIsRebuiltBeforeTheRevision) {
  writeFile("corvane.key", "garbage");
  revise(fn(1), "one");
  // The marker record is ten letters and 118 blanks, 128 bytes like the others.
  std::string expected = "INITIALIII" + std::string(118, ' ');
  for (int n = 1; n <= 40; ++n) expected += keyRecordBytes(n == 1 ? "one" : "");
  EXPECT_EQ(readFile("corvane.key"), expected);
}

TEST_F(KeyDirectory, LeavingPutsTheCursorBackAndTheCaptureFileInItsSlot) {
  writeFile("capture.txt", "before ");
  state().captureOn = true;
  state().captureFileName = "capture.txt";
  session->captureSlot = platform.files().open("capture.txt", OpenMode::Append);
  screen().moveCursor(7, 9);
  revise(fn(1), "x");
  // Leaving writes over the box's rows 16 and 17, while the cursor goes back to where the
  // terminal's text stood.
  EXPECT_EQ(cells(16, 39, 40), boxed("===Proceed..."));
  EXPECT_EQ(cells(17, 39, 40), boxed(""));
  EXPECT_EQ(std::make_pair(screen().cursorRow(), screen().cursorColumn()), std::make_pair(7, 9));
  // Text that arrives after the visit must still reach the capture file, behind what it already
  // held.
  deliverIn(0, "after");
  runLoop();
  // Closing comes before reading, so that bytes still held by the file are written out.
  session->captureSlot->close();
  EXPECT_EQ(readFile("capture.txt"), "before after");
}

TEST_F(KeyDirectory, ForFortyColumnsTheScreenGoesBackTo80First) {
  pressAndRun({alt('A')});
  // If the screen were still wide here, the check after the directory would prove nothing.
  ASSERT_FALSE(state().wideScreen);
  directory({});
  EXPECT_TRUE(state().wideScreen);
  EXPECT_EQ(cells(2, 39, 40), "\xb3     ===FUNCTION KEY DIRECTORY===     \xb3");
}

// The key file fails as a drive that is not ready would, from the n-th opening on.
class KeyFileFails : public SwitchableFileSystem {
 public:
  using SwitchableFileSystem::SwitchableFileSystem;
  bool failing = false;
  std::unique_ptr<File> open(ByteView name, OpenMode mode) override {
    if (name == "corvane.key" && failing) {
      // The flag is cleared before the failure is raised, so one opening of the key file fails and
      // the next ones pass through.
      failing = false;
      fail(ErrorCondition::DiskNotReady, "corvane.key: drive not ready (test)");
    }
    return SwitchableFileSystem::open(name, mode);
  }
};

TEST_F(KeyDirectory, DriveFailureShowsTheDriveMessageAndRestartsFromTheKeyStrings) {
  // The wrapper goes over realFiles and not over files: files is about to point at the wrapper,
  // and the two would then call each other without end.
  KeyFileFails fails(realFiles);
  useFileSystem(fails);
  fails.failing = true;
  state().captureOn = true;
  state().captureFileName = "capture.txt";
  session->captureSlot = platform.files().open("capture.txt", OpenMode::Append);
  keys().pressNow(alt('K'));
  keys().typeNow("R");
  typeIn(seconds(5), "k");  // the key the drive message waits for
  // The restart arrives as an exception thrown out of the loop, so a normal return is the failure
  // here.
  try {
    runLoop();
    ADD_FAILURE() << "no restart";
  } catch (const Resume& resume) {
    EXPECT_EQ(resume.point, ResumePoint::RestartFromKeyStrings);
  }
  EXPECT_NE(rowWith("*** Can't read/write file in the default drive."), 0) << screenDump();
  // The clock can reach five seconds only if the message waited for the key and did not go
  // straight to the restart.
  EXPECT_GE(now(), seconds(5));
  ASSERT_TRUE(session->captureSlot);  // the capture goes on in its slot
  session->captureSlot->write("still capturing");
  session->captureSlot->close();
  EXPECT_EQ(readFile("capture.txt"), "still capturing");
}

TEST_F(KeyDirectory, TheEarlierEditionHasTheDirectory) {
  startQuietly(Edition::earlier());
  revise(fn(5), "lite");
  EXPECT_EQ(fkey(5), "lite");
  // This edition writes a blank before the dots, so the text is 14 cells and not 13.
  EXPECT_EQ(cells(16, 40, 14), "===Proceed ...");
}

}  // namespace
}  // namespace corvane
