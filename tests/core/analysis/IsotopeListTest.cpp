#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/IsotopeList.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using Lines = std::vector<std::string>;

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
  EXPECT_NO_THROW(got = LoadIsotopeList());
  std::filesystem::current_path(previous);
  EXPECT_EQ(got, (Lines{"Am-241 59.54 keV", "Na-22 511.00 keV"}));
}

TEST(LoadIsotopeList, MissingOrUnreadableFileNamesFileAndFolder) {
  test::TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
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
  for (std::size_t at = text.find("\n#"); at != std::string::npos; at = text.find("\n#", at + 1))
    ++comments;
  EXPECT_GT(comments, 0u);  // the format is described at the top
  EXPECT_EQ(lines.size() + comments,
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_EQ(test::ReadFile(test::Tool("isotopes.ini")), text);
}

}  // namespace
}  // namespace vx
