#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Writes `data` to a temporary file beside `path` and renames it over `path`,
// so that a crash, a full disk or a failing write never leaves a half-written
// file behind: either the whole new content is there or the old file is
// untouched. Returns false (and removes the temporary file) on any failure;
// `error` then holds the system's reason.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

}  // namespace vx

namespace vx {

// Several files that appear together or not at all: each is written to a
// temporary file beside its target first; only when all of them are complete
// are they renamed into place. On failure nothing is renamed and `error` names
// the file that failed.
struct FileToWrite {
  std::string path;
  std::string data;
};
bool WriteFilesAtomically(const std::vector<FileToWrite>& files, std::string* error = nullptr);

}  // namespace vx
