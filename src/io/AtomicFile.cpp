#include "io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vx {

namespace {

bool Fail(std::string* error, const std::string& tmp, int err) {
  if (error) *error = std::strerror(err);
  if (!tmp.empty()) ::unlink(tmp.c_str());
  return false;
}

// Writes `data` to a new temporary file beside the target of `path`; on success
// `tmp` and `target` name the finished temporary file and where it belongs.
bool Stage(const std::string& path, std::string_view data, std::string* tmpOut,
           std::string* targetOut, std::string* error) {
  // Replace the target of a symbolic link, not the link itself.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  // A folder in the file's place would only fail at the rename, when other
  // files of the same set may already be in place.
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(error, {}, EISDIR);
  std::string tmpl = target + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Fail(error, {}, errno);
  const std::string tmp(name.data());

  // Keep the old file's permissions; a new file gets the usual 0666 less umask.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(error, tmp, err);
  }

  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Fail(error, tmp, err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(error, tmp, err);
  }
  if (::close(fd) != 0) return Fail(error, tmp, errno);
  *tmpOut = tmp;
  *targetOut = target;
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  return WriteFilesAtomically({{path, std::string(data)}}, error);
}

bool WriteFilesAtomically(const std::vector<FileToWrite>& files, std::string* error) {
  std::vector<std::pair<std::string, std::string>> staged;  // temporary, target
  auto discard = [&] {
    for (const auto& [tmp, target] : staged) ::unlink(tmp.c_str());
  };
  for (const FileToWrite& f : files) {
    std::string tmp, target, why;
    if (!Stage(f.path, f.data, &tmp, &target, &why)) {
      discard();
      if (error) *error = f.path + ": " + why;
      return false;
    }
    staged.emplace_back(tmp, target);
  }
  for (std::size_t i = 0; i < staged.size(); ++i) {
    if (::rename(staged[i].first.c_str(), staged[i].second.c_str()) != 0) {
      const int err = errno;
      for (std::size_t j = i; j < staged.size(); ++j) ::unlink(staged[j].first.c_str());
      if (error) *error = files[i].path + ": " + std::strerror(err);
      return false;
    }
  }
  return true;
}

}  // namespace vx
