#pragma once
#include <cstdint>
#include <span>
#include <string>

struct sf_private_tag;

namespace vx {

// Writes the input as captured, whole one-second buffers of 44100 Hz 16-bit
// stereo, into a WAV file that is valid on disk after every buffer: the
// header is rewritten once each buffer is written, so a recording cut short
// by a crash or a write error still opens and holds every buffer up to the
// last whole one. The file is an RF64 file that stays a plain WAV file while
// it is under 4 GiB and turns into RF64 beyond, so a recording is never split.
//
// A write error (disk full, file size limit, the file or its folder removed)
// ends the recording: the file is cut back to the last whole buffer, closed,
// and error() says which file and why. Nothing is written after that.
//
// Not thread-safe: one thread writes.
class RecordingWriter {
 public:
  // Creates (or replaces) `path`. Throws WavError when it cannot be created.
  explicit RecordingWriter(const std::string& path);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Appends one buffer (interleaved stereo, a whole number of frames). False
  // when the recording has ended, now or earlier, on a write error.
  bool Write(std::span<const std::int16_t> stereoFrames);
  // Ends the recording; the file stays as written. False when the recording
  // ended on an error (now or earlier). Called by the destructor.
  bool Close();

  const std::string& path() const { return path_; }
  // Frames in the file (whole buffers only).
  std::int64_t frames() const { return frames_; }
  // The file's size in bytes, header included.
  std::int64_t bytes() const { return bytes_; }
  bool open() const { return file_ != nullptr; }
  // "cannot write PATH: REASON" once a write has failed; empty otherwise.
  const std::string& error() const { return error_; }

  // Called by libsndfile's I/O (public for the C callbacks only).
  struct Io;

 private:
  void Fail(const std::string& reason);

  std::string path_;
  int fd_ = -1;
  sf_private_tag* file_ = nullptr;
  std::int64_t frames_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t committedEnd_ = 0;  // the file's end after the last whole buffer
  int ioErrno_ = 0;                // errno of the first failed write, 0 before
  std::string error_;
};

}  // namespace vx
