#include "tools/FileIdentity.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace vx::tools {

namespace fs = std::filesystem;

namespace {

// Follows a final component that is a symbolic link to nowhere, as a write
// through it would create the file it points to.
fs::path FollowDanglingLinks(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return p;
}

}  // namespace

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec);
  if (ec) p = fs::path(path);
  p = FollowDanglingLinks(p);
  const fs::path resolved = fs::weakly_canonical(p, ec);
  id.path = (ec ? p.lexically_normal() : resolved).string();
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.path == b.path;
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

}  // namespace vx::tools
