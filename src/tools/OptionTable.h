#pragma once
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::tools {

// One command-line option of a tool. An option that takes a value takes the
// next argument, whatever it looks like ("--capture -1"); an empty value counts
// as missing.
struct Option {
  std::string_view name;  // "--spectrum"
  bool takesValue;
  // What the value is, for the message when it is missing: "<name> needs <valueName>".
  std::string_view valueName;
  // Called once per occurrence, in command-line order; `value` is empty for an
  // option that takes none. May end the program (usage, a refused value).
  std::function<void(const std::string& value)> handle;
};

// A command line the table does not fit: an unknown option or a missing value.
class OptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Walks argv[1..argc) once, in order. Options run their handlers; any other
// argument ("-" alone included) goes to `positional`. Throws OptionError.
void ParseOptions(std::span<const Option> table, int argc, const char* const* argv,
                  const std::function<void(const std::string&)>& positional);

}  // namespace vx::tools
