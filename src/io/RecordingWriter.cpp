#include "io/RecordingWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Constants.h"
#include "io/WavFile.h"

namespace vx {

// libsndfile writes through these onto the writer's own descriptor, so that
// the writer sees each failed write's errno and, once one has failed, keeps
// every later write (the closing header with a count that includes a partial
// buffer) off the file.
struct RecordingWriter::Io {
  static RecordingWriter& Of(void* user) { return *static_cast<RecordingWriter*>(user); }
  static sf_count_t Length(void* user) {
    struct stat st {};
    return ::fstat(Of(user).fd_, &st) == 0 ? st.st_size : -1;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    return ::lseek(Of(user).fd_, offset, whence);
  }
  static sf_count_t Read(void* ptr, sf_count_t count, void* user) {
    const ssize_t n = ::read(Of(user).fd_, ptr, static_cast<std::size_t>(count));
    return n < 0 ? 0 : n;
  }
  static sf_count_t Write(const void* ptr, sf_count_t count, void* user) {
    RecordingWriter& w = Of(user);
    if (w.ioErrno_ != 0) return 0;
    const char* bytes = static_cast<const char*>(ptr);
    sf_count_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(w.fd_, bytes + done, static_cast<std::size_t>(count - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        w.ioErrno_ = n < 0 ? errno : ENOSPC;
        break;
      }
      done += n;
    }
    return done;
  }
  static sf_count_t Tell(void* user) { return ::lseek(Of(user).fd_, 0, SEEK_CUR); }
};

RecordingWriter::RecordingWriter(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw WavError("cannot write " + path + ": " + std::strerror(errno));
  SF_VIRTUAL_IO io{&Io::Length, &Io::Seek, &Io::Read, &Io::Write, &Io::Tell};
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!file_) {
    const std::string why = ioErrno_ ? std::strerror(ioErrno_) : sf_strerror(nullptr);
    ::close(fd_);
    fd_ = -1;
    throw WavError("cannot write " + path + ": " + why);
  }
  // A plain WAV file while it fits, RF64 only past 4 GiB. Before any audio.
  sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  committedEnd_ = bytes_ = Io::Length(this);
  if (ioErrno_ != 0) Fail(std::strerror(ioErrno_));
  if (!file_) throw WavError(error_);
}

RecordingWriter::~RecordingWriter() {
  Close();
}

bool RecordingWriter::Write(std::span<const std::int16_t> stereoFrames) {
  if (!file_) return false;
  const auto frames = static_cast<sf_count_t>(stereoFrames.size() / 2);
  if (sf_writef_short(file_, stereoFrames.data(), frames) != frames || ioErrno_ != 0) {
    Fail(ioErrno_ ? std::strerror(ioErrno_) : sf_strerror(file_));
    return false;
  }
  // The header now counts this buffer: the file on disk is complete again.
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (ioErrno_ != 0) {
    Fail(std::strerror(ioErrno_));
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_nlink == 0) {
    // Writes to a removed file succeed and are lost at the close.
    Fail("the file or its folder was removed");
    return false;
  }
  frames_ += frames;
  committedEnd_ = bytes_ = st.st_size;
  return true;
}

void RecordingWriter::Fail(const std::string& reason) {
  error_ = "cannot write " + path_ + ": " + reason;
  // Keep libsndfile's closing header (which would count a partial buffer)
  // off the file, and cut a partial buffer off: the header written after the
  // last whole buffer then describes the file exactly.
  if (ioErrno_ == 0) ioErrno_ = EIO;
  sf_close(file_);
  file_ = nullptr;
  if (::ftruncate(fd_, committedEnd_) == 0) bytes_ = committedEnd_;
  ::close(fd_);
  fd_ = -1;
}

bool RecordingWriter::Close() {
  if (!file_) return error_.empty();
  sf_close(file_);
  file_ = nullptr;
  const bool written = ioErrno_ == 0;
  if (::close(fd_) != 0 && error_.empty())
    error_ = "cannot write " + path_ + ": " + std::strerror(errno);
  fd_ = -1;
  if (!written && error_.empty()) error_ = "cannot write " + path_ + ": " + std::strerror(ioErrno_);
  return error_.empty();
}

}  // namespace vx
