#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// What becomes of an existing target that is not a regular file once symbolic
// links are followed: a device, a FIFO, a socket, a folder. Nothing is ever
// renamed over such a target.
enum class OtherTargets {
  Refuse,         // the write fails with "not a regular file"
  WriteAsStream,  // written directly ("/dev/stdout", "/dev/null", a pipe with a reader)
};

// Writes `data` to `path` so that a crash, a kill, a full disk or a failing
// write never leaves a half-written file: either the whole new content is
// there or the old file is untouched, and no temporary file stays behind. The
// content goes into an unnamed file in the target's folder that is given a
// temporary name and renamed over the target only once complete; a temporary
// name left by a save killed in that last instant (or on a file system without
// unnamed files) is removed by the next write of the same target.
//
// The target of a symbolic link is replaced, the link stays; the old file's
// permissions are kept, a new file gets 0666 less the umask. A target with no
// write permission bit, or one the caller may not write, is read-only and is
// refused, for root too. Returns false on any failure; `error` then holds the
// reason.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

// Several files that appear together or not at all: each regular one is
// written to its temporary file first; only when all of them are complete are
// they renamed into place. Stream targets (OtherTargets::WriteAsStream) are
// written after the temporary files and before the renames, so that a stream
// that fails keeps the regular files from appearing. On failure `error` names
// the file that failed.
struct FileToWrite {
  std::string path;
  std::string data;
};
bool WriteFilesAtomically(const std::vector<FileToWrite>& files, std::string* error = nullptr,
                          OtherTargets otherTargets = OtherTargets::Refuse);

}  // namespace vx
