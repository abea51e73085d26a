#pragma once
#include <sys/types.h>

#include <string>

namespace vx::tools {

// Which file a path names, so that two spellings of one file compare equal: an
// existing file by its device and inode (symbolic and hard links, "./x",
// "a/../x"), a file still to be made by its absolute path with ".", ".." and
// symbolic links resolved (a dangling link counts as the file it points to).
struct FileIdentity {
  bool exists = false;
  bool regular = false;  // an existing regular file, after following links
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // the resolved path, for a file that does not exist
};

FileIdentity IdentifyFile(const std::string& path);

// Two outputs, or an output and an input, that would be the same file. A file
// that exists but is no regular file (a device, a FIFO) is a stream: writing
// it twice, one after the other, loses nothing, so it is never "the same".
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace vx::tools
