/*
 * Wraps libsndfile for reading and writing 16-bit PCM WAV recordings. WavReader checks the format
 * on opening, then hands out interleaved stereo frames, widening mono through a scratch buffer
 * that it reuses. WavWriter writes into a mkstemp file beside the target; Finish syncs, closes and
 * renames it into place, and a writer destroyed before Finish closes and unlinks the temporary
 * file.
 */
#include "io/WavFile.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/Constants.h"

namespace vx {

WavReader::WavReader(const std::string& path) {
  SF_INFO info{};
  // With a null handle, sf_strerror reports why the last open failed.
  file_ = sf_open(path.c_str(), SFM_READ, &info);
  if (!file_) throw WavError("cannot read " + path + ": " + sf_strerror(nullptr));
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  std::string problem;
  // Checked in this order: only the first problem found is reported.
  if (info.samplerate != kSampleRate)
    problem = "sample rate is " + std::to_string(info.samplerate) + " Hz, 44100 Hz is needed";
  else if (subtype != SF_FORMAT_PCM_16)
    problem = "samples are not 16-bit integer PCM";
  else if (info.channels != 1 && info.channels != 2)
    problem = std::to_string(info.channels) + " channels, mono or stereo is needed";
  if (!problem.empty()) {
    // Closed here because the destructor does not run for a constructor that throws.
    sf_close(file_);
    file_ = nullptr;
    throw WavError(path + ": " + problem);
  }
  frames_ = info.frames;
  channels_ = info.channels;
}

WavReader::~WavReader() {
  if (file_) sf_close(file_);
  std::free(mono_);
}

std::int64_t WavReader::Read(std::span<std::int16_t> stereoFrames) {
  // An odd span size leaves its last sample unused.
  const std::size_t want = stereoFrames.size() / 2;
  if (channels_ == 2)
    return sf_readf_short(file_, stereoFrames.data(), static_cast<sf_count_t>(want));
  // The scratch buffer only grows and is freed in the destructor.
  if (monoSize_ < want) {
    std::free(mono_);
    mono_ = static_cast<std::int16_t*>(std::malloc(want * sizeof(std::int16_t)));
    // The size is set back to 0 when malloc fails, so the next call tries again.
    monoSize_ = mono_ ? want : 0;
    if (!mono_) throw WavError("out of memory");
  }
  const sf_count_t got = sf_readf_short(file_, mono_, static_cast<sf_count_t>(want));
  for (sf_count_t i = 0; i < got; ++i) {
    // Mono samples go to the left channel, and the right channel is set to 0.
    stereoFrames[2 * i] = mono_[i];
    stereoFrames[2 * i + 1] = 0;
  }
  return got;
}

WavWriter::WavWriter(const std::string& path, int channels) : path_(path), channels_(channels) {
  std::string tmpl = path + ".XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw WavError("cannot write " + path);
  tmp_ = name.data();
  // mkstemp makes the file private; a recording gets the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // With SF_TRUE, sndfile closes the descriptor when the file is closed.
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) {
    ::unlink(tmp_.c_str());
    throw WavError("cannot write " + path + ": " + sf_strerror(nullptr));
  }
}

// file_ is null after Finish, so only an unfinished writer removes its temporary file.
WavWriter::~WavWriter() {
  if (file_) {
    sf_close(file_);
    ::unlink(tmp_.c_str());
  }
}

void WavWriter::Write(std::span<const std::int16_t> interleaved) {
  // Integer division drops a trailing partial frame.
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels_;
  if (sf_writef_short(file_, interleaved.data(), frames) != frames)
    throw WavError("cannot write " + path_ + ": " + sf_strerror(file_));
}

void WavWriter::Finish() {
  if (!file_) return;
  sf_write_sync(file_);
  const int rc = sf_close(file_);
  // Nulled before the checks, so the destructor never closes the file twice.
  file_ = nullptr;
  // Renamed only when the close succeeded; otherwise the temporary file is removed.
  if (rc != 0 || std::rename(tmp_.c_str(), path_.c_str()) != 0) {
    ::unlink(tmp_.c_str());
    throw WavError("cannot write " + path_);
  }
}

}  // namespace vx
