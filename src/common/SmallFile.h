#pragma once
#include <cstddef>
#include <string>

namespace vx {

// No settings file or isotope list a person writes comes near this; anything
// larger is not read.
inline constexpr std::size_t kSmallFileLimit = 1024 * 1024;

// A small text file read whole at start-up: only a regular file and at most
// `limit` bytes, so that a FIFO, a device such as /dev/zero or a huge file can
// neither block the caller nor grow it.
struct SmallFile {
  enum class Status { Read, Missing, Unreadable, NotRegular, TooLarge };
  Status status = Status::Read;
  int error = 0;     // errno, for Missing and Unreadable
  std::string text;  // the content when Read, else empty
};

SmallFile ReadSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);

// Why a file was not read: "not a regular file", "larger than 1 MB", the
// system's text for the error; empty when it was read.
std::string SmallFileProblem(const SmallFile& file, std::size_t limit = kSmallFileLimit);

}  // namespace vx
