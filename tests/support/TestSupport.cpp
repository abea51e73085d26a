/*
 * Helpers for the tool tests: a temporary directory deleted with everything in it when it goes out
 * of scope, whole-file reads and writes, and Run, which starts a command through the shell and
 * captures its combined output. Sanitizer options are extended during static initialisation, so
 * every process that Run starts inherits them. Run then fails the calling test whenever the output
 * holds a sanitizer report or the exit code is the sanitizer's own.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/Constants.h"

namespace vx::test {

::testing::AssertionResult Near(double actual, double expected, double tolerance) {
  // The tolerance is inclusive: a difference equal to it passes.
  if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " is not within " << tolerance << " of " << expected;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velantrix-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the template is passed as a writable
  // buffer.
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty string rather than failing.
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::int16_t> Flat(std::int16_t value) {
  // One buffer of kBufferFrames samples, all equal to value.
  return std::vector<std::int16_t>(kBufferFrames, value);
}

namespace {

// Later options override earlier ones, so the exit code is appended to
// whatever the environment already asks of the sanitizers.
void AddExitCode(const char* variable) {
  const char* old = std::getenv(variable);
  std::string options = old ? old : "";
  // Options in these variables are separated by colons.
  if (!options.empty()) options += ':';
  options += "exitcode=" + std::to_string(kSanitizerExitCode);
  ::setenv(variable, options.c_str(), 1);
}

// Before any test starts a process; the test binaries themselves run under
// the same settings when started by CTest.
const bool kSanitizerExitCodesSet = [] {
  for (const char* v : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) AddExitCode(v);
  return true;
}();

}  // namespace

bool HasSanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer"}) {
    if (output.find(mark) != std::string::npos) return true;
  }
  return false;
}

int Run(const std::string& command, std::string* output) {
  std::string full = command + " 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  if (output) *output = text;
  // A child ended by a signal, like a failed popen, gives -1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (HasSanitizerReport(text) || code == kSanitizerExitCode)
    ADD_FAILURE() << "a sanitizer stopped " << command << " (exit code " << code << "):\n" << text;
  return code;
}

std::string Tool(const std::string& name) {
  // VELANTRIX_TOOLS_DIR is a compile-time definition naming the directory of the built tools.
  return std::string(VELANTRIX_TOOLS_DIR) + "/" + name;
}

}  // namespace vx::test
