#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

// |actual - expected| <= tolerance, with a message that shows both.
::testing::AssertionResult Near(double actual, double expected, double tolerance);

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// A buffer of 44100 samples, all `value`.
std::vector<std::int16_t> Flat(std::int16_t value = 0);

// The exit code of a process that a sanitizer stopped. The tools' own codes are
// 0, 1 and 2; the sanitizers' default of 1 would let a test that expects a
// failure accept a crash. Set for every process the tests start.
inline constexpr int kSanitizerExitCode = 86;

// True when `output` holds an AddressSanitizer, LeakSanitizer or UBSan report.
bool HasSanitizerReport(const std::string& output);

// Runs a command line and returns its exit code; stdout/stderr go to `output`.
// A sanitizer report in the output fails the calling test.
int Run(const std::string& command, std::string* output = nullptr);
std::string Tool(const std::string& name);  // full path of a built tool

}  // namespace vx::test
