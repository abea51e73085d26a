#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The isotope list file the program needs in its working directory.
inline constexpr const char* kIsotopeListFile = "isotopes.ini";

// Raised when the isotope list cannot be opened or read; the message names the
// file and the folder it was looked for in.
class IsotopeListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A line that starts with this character is a comment: the list skips it, and
// it does not end the list as an empty line does.
inline constexpr char kIsotopeListComment = '#';

// The lines of the text up to, not including, the first empty line or the end,
// comment lines left out. A trailing carriage return is not part of a line.
std::vector<std::string> ParseIsotopeList(std::string_view text);

// Reads the list from `path` (by default the bare name, so from the current
// working directory). An empty file is an empty list, not an error.
std::vector<std::string> LoadIsotopeList(const std::string& path = kIsotopeListFile);

}  // namespace vx
