// The settings file is the user's: what it is and how it may be written is
// respected, whatever lies at its path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "io/SettingsFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Saves `path` and expects the program's error, with a reason for stderr.
::testing::AssertionResult SaveIsRefused(const std::string& path) {
  try {
    StoredSettings s;
    s.Gain = 3;
    SaveSettingsFile(path, s);
  } catch (const IniWriteError& e) {
    if (std::string(e.what()) != "Unable to write to " + path)
      return ::testing::AssertionFailure() << "message: " << e.what();
    if (e.Reason().empty()) return ::testing::AssertionFailure() << "no reason";
    return ::testing::AssertionSuccess() << e.Reason();
  }
  return ::testing::AssertionFailure() << "saved";
}

TEST(SettingsFileSafety, WhatIsNoRegularFileIsNeverReplaced) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> make;  // false: not possible here
    fs::file_type type;
  };
  const Case cases[] = {
      {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; },
       fs::file_type::fifo},
      {"folder", [](const std::string& p) { return fs::create_directory(p); },
       fs::file_type::directory},
      {"socket",
       [](const std::string& p) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         if (p.size() >= sizeof a.sun_path) return false;
         p.copy(a.sun_path, p.size());
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
         ::close(fd);
         return bound;
       },
       fs::file_type::socket},
      // A null device of the test's own, where root may make one.
      {"null",
       [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       fs::file_type::character},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    if (!c.make(path)) continue;
    // Directly and through a symbolic link.
    const std::string link = dir.file(std::string(c.name) + "-link.ini");
    fs::create_symlink(path, link);
    const auto before = Names(dir.path());
    EXPECT_TRUE(SaveIsRefused(path)) << c.name;
    EXPECT_TRUE(SaveIsRefused(link)) << c.name;
    EXPECT_EQ(fs::symlink_status(path).type(), c.type) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(Names(dir.path()), before) << c.name;
  }
}

TEST(SettingsFileSafety, AFileWithoutAnyWriteBitIsReadOnlyForRootToo) {
  const std::string original = "[Settings]\nGain=1\n";
  struct Case {
    fs::perms mode;
    bool writable;
  };
  const Case cases[] = {
      {fs::perms(0444), false}, {fs::perms(0400), false}, {fs::perms(0555), false},
      {fs::perms(0000), false}, {fs::perms(0644), true},  {fs::perms(0464), true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.file("velantrix.ini");
    const std::string link = dir.file("link.ini");
    test::WriteFile(path, original);
    fs::permissions(path, c.mode);
    fs::create_symlink(path, link);
    const int mode = static_cast<int>(c.mode);
    for (const std::string& target : {path, link}) {
      if (c.writable) {
        SaveSettingsFile(target, StoredSettings{});
        EXPECT_NE(test::ReadFile(path), original) << std::oct << mode;
      } else {
        EXPECT_TRUE(SaveIsRefused(target)) << std::oct << mode;
        EXPECT_EQ(test::ReadFile(path), original) << std::oct << mode;
      }
      // The mode and the link stay as they were, and nothing is left beside them.
      EXPECT_EQ(fs::status(path).permissions(), c.mode) << std::oct << mode;
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"velantrix.ini", "link.ini"}));
    }
  }
}

TEST(SettingsFileSafety, ALinkToAFileNotYetMadeStaysALink) {
  test::TempDir dir;
  fs::create_directory(dir.file("real"));
  fs::create_symlink(dir.file("real/velantrix.ini"), dir.file("velantrix.ini"));
  SaveSettingsFile(dir.file("velantrix.ini"), StoredSettings{});
  EXPECT_TRUE(fs::is_symlink(dir.file("velantrix.ini")));
  EXPECT_EQ(ReadSettings(IniFile::Load(dir.file("real/velantrix.ini"))).MinPulseHeight, 6);
  EXPECT_EQ(Names(dir.path() / "real"), std::set<std::string>{"velantrix.ini"});
}

TEST(SettingsFileSafety, ASaveKilledMidwayLeavesNothingBehind) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  const std::string original = "[Settings]\nGain=1\n";
  test::WriteFile(path, original);
  // The child is killed by the kernel in the middle of its write: a file size
  // limit below the settings text raises SIGXFSZ, whose default ends the process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit small{40, 40};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    try {
      SaveSettingsFile(path, StoredSettings{});
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(test::ReadFile(path), original);
  // Where the folder takes unnamed files nothing is left at all; elsewhere the
  // next save clears what the killed one left.
  const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe >= 0) {
    ::close(probe);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"velantrix.ini"});
  }
  SaveSettingsFile(path, StoredSettings{});
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"velantrix.ini"});
}

TEST(SettingsFileSafety, StaleTemporariesOfOurOwnGoAtTheNextSave) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  // Left by a save killed between naming its file and the rename.
  test::WriteFile(dir.file("velantrix.ini.vxtmp-Ab12Cd"), "[Settings]\n");
  // A save in progress elsewhere holds the lock on its file.
  test::WriteFile(dir.file("velantrix.ini.vxtmp-Busy00"), "[Settings]\n");
  const int busy = ::open(dir.file("velantrix.ini.vxtmp-Busy00").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  // The user's own files, and another file's temporary.
  for (const char* name : {"velantrix.ini.backup", "velantrix.ini.vxtmp-LongerName",
                           "velantrix.ini.vxtmp-", "other.ini.vxtmp-Ab12Cd"})
    test::WriteFile(dir.file(name), "mine");
  SaveSettingsFile(path, StoredSettings{});
  ::close(busy);
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"velantrix.ini", "velantrix.ini.vxtmp-Busy00",
                                   "velantrix.ini.backup", "velantrix.ini.vxtmp-LongerName",
                                   "velantrix.ini.vxtmp-", "other.ini.vxtmp-Ab12Cd"}));
}

// Only a regular file of at most 1 MB is read; nothing else can block the start
// or grow the process. A file too large keeps its content at the save.
TEST(SettingsFileSafety, OnlyARegularFileOfAtMostOneMegabyteIsRead) {
  test::TempDir dir;
  const std::string head = "[Settings]\nGain=3\n;";
  const std::string fits = head + std::string(kSmallFileLimit - head.size(), 'x');
  const std::string large = fits + "x";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::int32_t gain;    // what ReadSettings gives
    const char* problem;  // in the start-up message; nullptr: none
    bool saved;           // whether the save writes it
  };
  const Case cases[] = {
      {"fits", [&](const std::string& p) { test::WriteFile(p, fits); }, 3, nullptr, true},
      {"large", [&](const std::string& p) { test::WriteFile(p, large); }, 0,
       "is larger than 1 MB and is not read", false},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, 0,
       "is not a regular file and is not read", false},
      {"zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, 0,
       "is not a regular file and is not read", false},
      {"missing", [](const std::string&) {}, 0, nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".ini");
    c.make(path);
    EXPECT_EQ(ReadSettings(IniFile::Load(path)).Gain, c.gain) << c.name;
    const std::string problem = SettingsFileProblem(path);
    if (c.problem) {
      EXPECT_NE(problem.find(path + " " + c.problem), std::string::npos) << problem;
      EXPECT_NE(problem.find("the settings take their defaults"), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "") << c.name;
    }
  }
  // The large file is left whole and the save says so; the fitting one is written.
  const std::string kept = SaveSettingsFile(dir.file("large.ini"), StoredSettings{});
  EXPECT_NE(kept.find("larger than 1 MB; it is left as it is"), std::string::npos) << kept;
  EXPECT_EQ(test::ReadFile(dir.file("large.ini")), large);
  EXPECT_EQ(SaveSettingsFile(dir.file("fits.ini"), StoredSettings{}), "");
  EXPECT_EQ(ReadSettings(IniFile::Load(dir.file("fits.ini"))).Gain, 0);
}

TEST(SettingsFileSafety, AByteOrderMarkIsSkippedWhenReadAndKeptWhenWritten) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string eol : {"\n", "\r\n"}) {
    test::TempDir dir;
    const std::string path = dir.file("velantrix.ini");
    test::WriteFile(path, bom + "[Settings]" + eol + "Gain=3" + eol + "MinPulseHeight=9" + eol);
    StoredSettings s = ReadSettings(IniFile::Load(path));
    EXPECT_EQ(s.Gain, 3);
    EXPECT_EQ(s.MinPulseHeight, 9);
    s.Gain = 4;
    SaveSettingsFile(path, s);
    const std::string text = test::ReadFile(path);
    EXPECT_EQ(text.rfind(bom + "[Settings]" + eol + "Gain=4" + eol, 0), 0u) << text;
    EXPECT_EQ(text.find("[Settings]", 4), std::string::npos) << text;
    EXPECT_EQ(text.find(bom, 1), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vx
