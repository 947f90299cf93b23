#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failure_condition.h"
#include "temp_dir.h"

namespace corvane {
namespace {

TEST(DosPath, LinuxPathDropsDriveAndTakesBothSeparators) {
  struct Case {
    std::string dos, linux;
  } cases[] = {
      {"B:LETTER.TXT", "LETTER.TXT"},
      {"b:\\DATA\\X.TXT", "/DATA/X.TXT"},
      {"\\DATA/sub\\X", "/DATA/sub/X"},
      {"/home/user/a.txt", "/home/user/a.txt"},
      {"letters\\a.txt", "letters/a.txt"},
      {"data\\\\x\\", "data/x"},
      {"\\", "/"},
      {"C:\\", "/"},
      {"z:/", "/"},
      {"..\\up.txt", "../up.txt"},
      {"B:LETTER.TXT  ", "LETTER.TXT"},
      {"my letters\\a b.txt", "my letters/a b.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(linuxPath(c.dos), c.linux) << c.dos;
}

TEST(DosPath, InvalidNamesAreBadFileNames) {
  const std::string names[] = {"", "B:", "B:   ", "1:X", "AB:X", ":X", "B:X:Y", "LPT1:", std::string("X\0Y", 3)};
  for (const std::string& name : names)
    EXPECT_EQ(conditionOf([&] { linuxPath(name); }), ErrorCondition::BadFileName) << name;
  EXPECT_EQ(conditionOf([] { splitPattern("12:*.*"); }), ErrorCondition::BadFileName);
}

TEST(DosPath, SplitPatternGivesDirectoryAndNamePattern) {
  struct Case {
    std::string pattern, directory, name;
  } cases[] = {
      {"B:*.TXT", "", "*.TXT"},
      {"*.*", "", "*.*"},
      {"B:\\DATA\\LETTER?.*", "/DATA", "LETTER?.*"},
      {"c:/tmp/x/*", "/tmp/x", "*"},
      {"\\*.*", "/", "*.*"},
      {"sub\\", "sub", ""},
      {"B:", "", ""},
      {"B:*.TXT ", "", "*.TXT"},
  };
  for (const Case& c : cases) {
    DosPattern p = splitPattern(c.pattern);
    EXPECT_EQ(p.directory, c.directory) << c.pattern;
    EXPECT_EQ(p.namePattern, c.name) << c.pattern;
  }
}

TEST(DosPath, WildcardsMatchAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.TXT", "letter.txt", true},
      {"*.TXT", "LETTER.TXT", true},
      {"*.TXT", "letter.doc", false},
      {"*.TXT", "letter", false},
      {"*.*", "letter.txt", true},
      {"*.*", "readme", true},
      {"*.*", "archive.tar.gz", true},
      {"*", "readme", true},
      {"*", "letter.txt", false},
      {"*.", "readme", true},
      {"*.", "a.b", false},
      {"LETTER?.*", "LETTER1.TXT", true},
      {"LETTER?.*", "letter.doc", true},  // "?" also matches the end of the name
      {"LETTER?.*", "LETTER12.TXT", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"A??", "AB", true},
      {"A*Z.TXT", "ABC.TXT", true},  // after "*" the rest of the part is not looked at
      {"*.T*", "notes.text", true},
      {"*.T?T", "x.tat", true},
      {"*.T?T", "x.ta", false},
      {"LETTER.TXT", "letter.txt", true},
      {"LETTER.TXT", "letter.txt.bak", false},
      {"quarterly-*.txt", "Quarterly-Report.TXT", true},
      {"quarterly-report.txt", "quarterly-report.txt", true},
      {"quarterly-report.txt", "quarterly-repor.txt", false},
      {"*.gz", "archive.tar.gz", true},
      {"archive.tar.*", "archive.tar.gz", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(DosPath, DirectoryTextInDosForm) {
  EXPECT_EQ(dosDirectoryText("/home/user/letters"), "home\\user\\letters");
  EXPECT_EQ(dosDirectoryText("/"), "");
  EXPECT_EQ(dosDirectoryText("/tmp"), "tmp");
}

TEST(DosPath, ExistingNamesFoundIgnoringCaseComponentByComponent) {
  TempDir dir(true);
  std::filesystem::create_directories("Data/Letters");
  writeFile("Data/Letters/Draft.Txt", "d");
  writeFile("Data/x", "lower");
  writeFile("Data/X", "upper");
  writeFile("Data/MIX", "1");
  writeFile("Data/Mix", "2");
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  } cases[] = {
      {"data/LETTERS/draft.txt", "Data/Letters/Draft.Txt"},
      {"Data/Letters/Draft.Txt", "Data/Letters/Draft.Txt"},
      {"DATA/letters", "Data/Letters"},
      {"Data/X", "Data/X"},          // an exact name wins over a case variant
      {"Data/x", "Data/x"},
      {"DATA/mix", "Data/MIX"},      // several variants: the first in byte order
      {"data/nothing.txt", std::nullopt},
      {"nodir/Draft.Txt", std::nullopt},
      {"Data/Letters/Draft.Txt/deeper", std::nullopt},
      {dir.path().string() + "/DATA/letters/DRAFT.TXT", dir.path().string() + "/Data/Letters/Draft.Txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(findExisting(c.asked), c.found) << c.asked;

  EXPECT_EQ(pathForWriting("data/letters/DRAFT.TXT"), "Data/Letters/Draft.Txt");
  EXPECT_EQ(pathForWriting("data/letters/New.TXT"), "Data/Letters/New.TXT");
  EXPECT_EQ(pathForWriting("Fresh.txt"), "Fresh.txt");
  EXPECT_EQ(pathForWriting("nodir/New.txt"), "nodir/New.txt");
}

}  // namespace
}  // namespace corvane
