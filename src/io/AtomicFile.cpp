#include "io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vx {

namespace {

// Temporary names are "<target>.vxtmp-XXXXXX": distinct enough that removing a
// stale one never takes a file of the user's.
constexpr std::string_view kTempMarker = ".vxtmp-";
constexpr std::size_t kTempSuffixLength = 6;

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the content of a write to `path` belongs: the final target of a chain
// of symbolic links, a dangling one included (the write creates the file it
// points to, and the link stays a link).
std::string Resolve(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string target = real;
    std::free(real);
    return target;
  }
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) break;
    const std::string link(buf.data(), static_cast<std::size_t>(n));
    p = link.front() == '/' ? link : Folder(p) + "/" + link;
  }
  return p;
}

// Random letters and digits for a temporary name.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTempSuffixLength];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

// Removes the temporary files of `target` that an earlier write left when it
// was killed: ours by name, and stale because no living writer holds their lock.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = Folder(target);
  const std::string prefix = BaseName(target) + std::string(kTempMarker);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() != prefix.size() + kTempSuffixLength || !name.starts_with(prefix)) continue;
    const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

bool WriteAll(int fd, std::string_view data, int* err) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// One file of a write.
struct Job {
  const FileToWrite* file = nullptr;
  std::string target;  // after following links
  bool stream = false;
  mode_t mode = 0;
  int fd = -1;           // the staged content, locked against the stale-file sweep
  bool unnamed = false;  // fd is an O_TMPFILE file not yet linked
  std::string tempName;  // once the staged content has a name
};

void Discard(std::vector<Job>& jobs) {
  for (Job& j : jobs) {
    if (!j.tempName.empty()) ::unlink(j.tempName.c_str());
    j.tempName.clear();
    if (j.fd >= 0) ::close(j.fd);
    j.fd = -1;
  }
}

// Decides how `job` is written: refuses what may not be written, else sets
// target, mode and stream. Returns the reason of a refusal, or empty.
std::string Classify(Job& job, OtherTargets otherTargets) {
  const std::string& path = job.file->path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return std::strerror(errno);
    // A new file, possibly through a dangling link.
    job.target = Resolve(path);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    job.mode = 0666 & ~mask;
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    if (otherTargets == OtherTargets::Refuse) return "not a regular file";
    job.stream = true;
    job.target = path;  // opened as given: "/dev/stdout" names the stream, not a path
    return {};
  }
  // A file with no write permission bit is read-only even for root, who could
  // otherwise replace it; everybody else needs the permission to write it.
  if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return "the file is read-only";
  job.target = Resolve(path);
  job.mode = st.st_mode & 07777;
  return {};
}

// Writes the content of a regular target into a locked file beside it.
bool Stage(Job& job, int* err) {
  const std::string folder = Folder(job.target);
  job.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (job.fd >= 0) {
    job.unnamed = true;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // No unnamed files here: a named one, which the stale-file sweep removes
    // should this process be killed before the rename.
    std::string name = job.target + std::string(kTempMarker) + "XXXXXX";
    job.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (job.fd < 0) {
      *err = errno;
      return false;
    }
    job.tempName = name;
  } else {
    *err = errno;
    return false;
  }
  if (::flock(job.fd, LOCK_EX) != 0 || ::fchmod(job.fd, job.mode) != 0) {
    *err = errno;
    return false;
  }
  if (!WriteAll(job.fd, job.file->data, err)) return false;
  if (::fsync(job.fd) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

// Gives an unnamed staged file its temporary name.
bool Link(Job& job, int* err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = job.target + std::string(kTempMarker) + RandomSuffix();
    int r = ::linkat(job.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (r != 0 && (errno == ENOENT || errno == EPERM)) {
      // Linking by descriptor needs a privilege; the process's own fd link does not.
      const std::string self = "/proc/self/fd/" + std::to_string(job.fd);
      r = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (r == 0) {
      job.tempName = name;
      job.unnamed = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *err = errno;
  return false;
}

// Writes a stream target directly. SIGPIPE is held back so that a reader that
// went away is a failed write (EPIPE), not the end of the process.
bool WriteStream(const Job& job, int* err) {
  // Non-blocking open: a FIFO without a reader fails at once (ENXIO) instead of
  // waiting for ever; the writes themselves block as usual.
  const int fd = ::open(job.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE);
  bool ok = WriteAll(fd, job.file->data, err);
  if (!ok && *err == EPIPE && !alreadyPending) {
    const timespec now{};
    ::sigtimedwait(&pipeSignal, nullptr, &now);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (::close(fd) != 0 && ok) {
    *err = errno;
    ok = false;
  }
  return ok;
}

std::string Reason(int err) {
  if (err == ENXIO) return "no process reads from it";
  return std::strerror(err);
}

// Writes all `files`; on failure `failed` is the file and `why` the reason.
bool WriteAllOrNothing(const std::vector<FileToWrite>& files, OtherTargets otherTargets,
                       const FileToWrite** failed, std::string* why) {
  std::vector<Job> jobs(files.size());
  auto fail = [&](const Job& job, std::string reason) {
    Discard(jobs);
    *failed = job.file;
    *why = std::move(reason);
    return false;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    jobs[i].file = &files[i];
    std::string refused = Classify(jobs[i], otherTargets);
    if (!refused.empty()) return fail(jobs[i], std::move(refused));
  }
  for (Job& job : jobs) {
    if (job.stream) continue;
    RemoveStaleTemporaries(job.target);
    int err = 0;
    if (!Stage(job, &err)) return fail(job, Reason(err));
  }
  for (Job& job : jobs) {
    int err = 0;
    if (job.stream && !WriteStream(job, &err)) return fail(job, Reason(err));
  }
  for (Job& job : jobs) {
    int err = 0;
    if (job.unnamed && !Link(job, &err)) return fail(job, Reason(err));
  }
  for (Job& job : jobs) {
    if (job.stream) continue;
    if (::rename(job.tempName.c_str(), job.target.c_str()) != 0) return fail(job, Reason(errno));
    job.tempName.clear();
  }
  for (Job& job : jobs)
    if (job.fd >= 0) ::close(job.fd);
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  const FileToWrite* failed = nullptr;
  std::string why;
  if (WriteAllOrNothing({{path, std::string(data)}}, OtherTargets::Refuse, &failed, &why))
    return true;
  if (error) *error = why;
  return false;
}

bool WriteFilesAtomically(const std::vector<FileToWrite>& files, std::string* error,
                          OtherTargets otherTargets) {
  const FileToWrite* failed = nullptr;
  std::string why;
  if (WriteAllOrNothing(files, otherTargets, &failed, &why)) return true;
  if (error) *error = failed->path + ": " + why;
  return false;
}

}  // namespace vx
