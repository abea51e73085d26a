#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "io/AtomicFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(AtomicFile, ReplacingKeepsTheOldFilesModeAndANewFileFollowsTheUmask) {
  test::TempDir dir;
  // A file without any write bit is read-only and is refused (tested with the
  // settings file's rules), so every mode here has the owner's write bit.
  for (const mode_t mode : {0640, 0600, 0755, 0200}) {
    const std::string path = dir.file("out.txt");
    test::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(test::ReadFile(path), "new");
    EXPECT_EQ(Mode(path), mode) << std::oct << mode;
    fs::remove(path);
  }
  const mode_t old = ::umask(027);
  const bool written = WriteFileAtomically(dir.file("fresh.txt"), "new");
  ::umask(old);
  ASSERT_TRUE(written);
  EXPECT_EQ(Mode(dir.file("fresh.txt")), 0640u);
}

TEST(AtomicFile, ASymbolicLinkStaysALinkAndItsTargetGetsTheContent) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.file("real/settings.ini");
  test::WriteFile(target, "old");
  for (const fs::path& to : {fs::path(target), fs::path("real/settings.ini")}) {
    SCOPED_TRACE(to.string());
    const std::string link = dir.file("link.ini");
    fs::create_symlink(to, link);
    ASSERT_TRUE(WriteFileAtomically(link, "new " + to.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), to);
    EXPECT_EQ(test::ReadFile(target), "new " + to.string());
    fs::remove(link);
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"real"}));
  EXPECT_EQ(Names(dir.path() / "real"), (std::set<std::string>{"settings.ini"}));
}

TEST(AtomicFile, AFolderInThePlaceOfTheFileIsAFailureThatLeavesNothing) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "out.csv");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir.file("out.csv"), "data", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir.path() / "out.csv"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "out.csv"));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"out.csv"}));
}

// Whichever file fails, and however (its folder is missing, a folder stands
// where it belongs), no file is replaced and no temporary file stays.
TEST(AtomicFile, SeveralFilesAppearTogetherOrNotAtAll) {
  struct Case {
    const char* what;
    int failing;  // index of the file that cannot be written
    bool folder;  // a folder in its place, else its folder is missing
  };
  const Case cases[] = {
      {"last, a folder in its place", 2, true},
      {"last, no folder for it", 2, false},
      {"middle, a folder in its place", 1, true},
      {"first, a folder in its place", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::vector<FileToWrite> files = {
        {dir.file("a.csv"), "new a"}, {dir.file("b.big"), "new b"}, {dir.file("c.json"), "new c"}};
    test::WriteFile(files[0].path, "old a");  // one output exists already, one does not
    if (c.folder) {
      fs::remove(files[c.failing].path);
      fs::create_directory(files[c.failing].path);
    } else {
      files[c.failing].path = dir.file("missing/c.json");
    }
    const std::set<std::string> before = Names(dir.path());

    std::string error;
    EXPECT_FALSE(WriteFilesAtomically(files, &error));
    EXPECT_EQ(error.rfind(files[c.failing].path + ": ", 0), 0u) << error;
    EXPECT_EQ(Names(dir.path()), before);
    if (c.failing != 0) {
      EXPECT_EQ(test::ReadFile(files[0].path), "old a");
    }
  }
}

}  // namespace
}  // namespace vx
