/*
 * Tests the isotope list reader. ParseIsotopeList turns text into item lines. LoadIsotopeList
 * reads a file, by default isotopes.ini in the working directory, and gives the same lines. It
 * raises IsotopeListError for a missing, non-regular or too-large file. The cases fix where
 * parsing stops, which lines count as comments and what an error message must name. They also
 * check that the shipped list parses whole and matches the copy placed beside the tools.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/IsotopeList.h"
#include "common/SmallFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;

// Only a truly empty line ends the list. The cases show that \r\n endings are stripped and that a
// last line needs no newline. A '#' counts as a comment only in the first column.
TEST(ParseIsotopeList, StopsAtTheFirstEmptyLine) {
  struct Case {
    const char* text;
    Lines expected;
  };
  const Case cases[] = {
      {"Cs-137 661.66 keV\nCo-60 1173.2 keV\n\nK-40 1460.8 keV\n",
       {"Cs-137 661.66 keV", "Co-60 1173.2 keV"}},
      {"a\r\nb\r\n\r\nc\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\n \nb\n", {"a", " ", "b"}},  // a blank is not an empty line
      {"\na\n", {}},
      // Comment lines are skipped and do not end the list; "#" alone is one too.
      {"# format\n#\na\n# more\nb\n\nc\n", {"a", "b"}},
      {"a\n #not a comment\n", {"a", " #not a comment"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIsotopeList(c.text), c.expected) << c.text;
}

TEST(LoadIsotopeList, ReadsFromTheWorkingDirectoryByDefault) {
  test::TempDir dir;
  test::WriteFile(dir.file("isotopes.ini"), "Am-241 59.54 keV\nNa-22 511.00 keV\n\nlater\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Lines got;
  // EXPECT_NO_THROW catches any error, so the next line still restores the working directory and
  // later tests do not run inside the temporary folder.
  EXPECT_NO_THROW(got = LoadIsotopeList());
  std::filesystem::current_path(previous);
  EXPECT_EQ(got, (Lines{"Am-241 59.54 keV", "Na-22 511.00 keV"}));
}

TEST(LoadIsotopeList, MissingOrUnreadableFileNamesFileAndFolder) {
  test::TempDir dir;
  // The folder the message must name is built from the canonical path, so a temporary directory
  // reached through a symbolic link still matches.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  // On the first pass nothing exists at the path; on the second pass a directory sits there.
  for (bool asFolder : {false, true}) {
    const std::string path = folder + "/isotopes.ini";
    if (asFolder) std::filesystem::create_directory(path);  // opens, but cannot be read
    try {
      LoadIsotopeList(path);
      ADD_FAILURE() << "no error, folder " << asFolder;
    } catch (const IsotopeListError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"isotopes.ini\""), std::string::npos) << message;
      EXPECT_NE(message.find("\"" + folder + "\""), std::string::npos) << message;
    }
  }
}

// A FIFO, a device or a huge file can neither block the start nor grow the
// process; the start-up error gives the reason.
TEST(LoadIsotopeList, OnlyARegularFileOfAtMostOneMegabyteIsRead) {
  test::TempDir dir;
  const std::string line = "Cs-137 661.7\n";
  std::string fits;
  while (fits.size() + line.size() <= kSmallFileLimit) fits += line;
  // This pads the text to exactly kSmallFileLimit bytes. The padding becomes one more line without
  // a newline, hence the + 1 in the expected count. That holds only while the limit is not a
  // multiple of the 13-byte line.
  fits.append(kSmallFileLimit - fits.size(), 'x');
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;  // nullptr: read
  };
  // "large" is the fitting text plus one byte, so it is one byte over the limit.
  const Case cases[] = {
      {"fits", [&](const std::string& p) { test::WriteFile(p, fits); }, nullptr},
      {"large", [&](const std::string& p) { test::WriteFile(p, fits + "\n"); },
       "\": larger than 1 MB"},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "\": not a regular file"},
      {"zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "\": not a regular file"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    c.make(path);
    try {
      const Lines got = LoadIsotopeList(path);
      EXPECT_EQ(c.says, nullptr) << c.name;
      EXPECT_EQ(got.size(), kSmallFileLimit / line.size() + 1) << c.name;
    } catch (const IsotopeListError& e) {
      ASSERT_NE(c.says, nullptr) << c.name << ": " << e.what();
      const std::string message = e.what();
      // rfind at position 0 checks that the message begins with this text, which quotes the bare
      // file name rather than the whole path.
      EXPECT_EQ(message.rfind("Cannot read the isotope list \"" + std::string(c.name) + "\"", 0),
                0u)
          << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
  }
}

TEST(LoadIsotopeList, EmptyFileIsAnEmptyList) {
  test::TempDir dir;
  test::WriteFile(dir.file("isotopes.ini"), "");
  EXPECT_TRUE(LoadIsotopeList(dir.file("isotopes.ini")).empty());
}

TEST(LoadIsotopeList, ShippedListHasTheCommonLinesAndIsCopiedBesideTheTools) {
  const std::string shipped = std::string(VELANTRIX_SOURCE_DIR) + "/isotopes.ini";
  const Lines lines = LoadIsotopeList(shipped);
  const std::string text = test::ReadFile(shipped);
  for (const char* line :
       {"Co-57 14.41 keV", "Am-241 59.54 keV", "Cs-137 661.66 keV", "Co-60 1173.23 keV",
        "Co-60 1332.49 keV", "K-40 1460.82 keV", "Tl-208 2614.51 keV"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  // Nothing is cut off by an empty line inside the file: every line is an item or a comment.
  std::size_t comments = text.starts_with('#') ? 1 : 0;
  // A comment is counted for each '#' that opens the text or directly follows a newline.
  for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1))
    ++comments;
  EXPECT_GT(comments, 0u);  // the format is described at the top
  // Every newline must close exactly one item or comment. An empty line inside the file breaks the
  // equality, since it is neither; for example, 5 comments and 40 items need 45 newlines.
  EXPECT_EQ(lines.size() + comments,
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  // The copy beside the tools must match the source byte for byte.
  EXPECT_EQ(test::ReadFile(test::Tool("isotopes.ini")), text);
}

}  // namespace
}  // namespace vx
