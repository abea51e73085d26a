/*
 * Reads a small text file whole, or says why it was not read. ReadSmallFile opens without
 * blocking, refuses anything that is not a regular file within the size limit, and reports the
 * outcome as a SmallFile status with errno. SmallFileProblem turns that status into the text shown
 * to the user.
 */
#include "common/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile f;
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Only ENOENT counts as Missing; any other open failure, such as EACCES, is Unreadable.
  if (fd < 0) {
    f.error = errno;
    f.status = f.error == ENOENT ? SmallFile::Status::Missing : SmallFile::Status::Unreadable;
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    f.error = errno;
    f.status = SmallFile::Status::Unreadable;
  } else if (!S_ISREG(st.st_mode)) {
    f.status = SmallFile::Status::NotRegular;
  } else if (static_cast<std::size_t>(st.st_size) > limit) {
    f.status = SmallFile::Status::TooLarge;
  } else {
    // Reading on past the limit tells a file that grew since fstat.
    char buf[65536];
    // The loop runs while at most limit bytes are held, so a file that grew stops after one extra
    // block of at most 64 KiB.
    while (f.text.size() <= limit) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        f.error = errno;
        f.status = SmallFile::Status::Unreadable;
        break;
      }
      if (n == 0) break;
      f.text.append(buf, static_cast<std::size_t>(n));
    }
    if (f.status == SmallFile::Status::Read && f.text.size() > limit)
      f.status = SmallFile::Status::TooLarge;
    if (f.status != SmallFile::Status::Read) f.text.clear();
  }
  ::close(fd);
  return f;
}

std::string SmallFileProblem(const SmallFile& file, std::size_t limit) {
  switch (file.status) {
    case SmallFile::Status::Read:
      return {};
    case SmallFile::Status::Missing:
    case SmallFile::Status::Unreadable:
      return std::strerror(file.error);
    case SmallFile::Status::NotRegular:
      return "not a regular file";
    case SmallFile::Status::TooLarge:
      // A limit in whole mebibytes reads as MB: the default 1048576 gives "larger than 1 MB".
      if (limit % (1024 * 1024) == 0) return "larger than " + std::to_string(limit >> 20) + " MB";
      return "larger than " + std::to_string(limit) + " bytes";
  }
  return {};
}

}  // namespace vx
