#pragma once
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

struct sf_private_tag;

namespace vx {

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a recording of 44100 Hz 16-bit PCM, stereo (left is the detector) or
// mono (taken as the left channel, the right one reads as 0). Anything else is
// refused with a WavError that says what was found.
class WavReader {
 public:
  explicit WavReader(const std::string& path);
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  std::int64_t frames() const { return frames_; }
  int channels() const { return channels_; }
  // Reads up to `stereoFrames.size() / 2` frames as interleaved stereo; returns
  // the number of frames read (0 at the end).
  std::int64_t Read(std::span<std::int16_t> stereoFrames);

 private:
  sf_private_tag* file_ = nullptr;
  std::int64_t frames_ = 0;
  int channels_ = 0;
  std::int16_t* mono_ = nullptr;
  std::size_t monoSize_ = 0;
};

// Writes a 44100 Hz 16-bit PCM WAV file (1 or 2 channels) to a temporary file
// beside `path`; Finish() renames it into place. Destroyed unfinished, the
// temporary file is removed and nothing that looks like a result is left.
class WavWriter {
 public:
  WavWriter(const std::string& path, int channels);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void Write(std::span<const std::int16_t> interleaved);
  void Finish();

 private:
  std::string path_;
  std::string tmp_;
  sf_private_tag* file_ = nullptr;
  int channels_;
};

}  // namespace vx
