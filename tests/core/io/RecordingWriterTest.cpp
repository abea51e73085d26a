#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/Constants.h"
#include "io/RecordingWriter.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

// One buffer of stereo frames whose every sample says where it is.
std::vector<std::int16_t> Numbered(int buffer) {
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  for (std::size_t i = 0; i < frames.size(); ++i)
    frames[i] = static_cast<std::int16_t>(i * 7 + static_cast<std::size_t>(buffer) * 1000 + i % 2);
  return frames;
}

struct Opened {
  SF_INFO info{};
  std::vector<std::int16_t> frames;
};

// The file as libsndfile reads it (the way the tool and the replay read it).
Opened Open(const std::string& path) {
  Opened o;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &o.info);
  EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
  if (!f) return o;
  o.frames.resize(static_cast<std::size_t>(o.info.frames) * 2);
  EXPECT_EQ(sf_readf_short(f, o.frames.data(), o.info.frames), o.info.frames);
  sf_close(f);
  return o;
}

TEST(RecordingWriter, TheFileIsCompleteAfterEveryBuffer) {
  test::TempDir dir;
  const std::string path = dir.file("rec.wav");
  RecordingWriter writer(path);
  std::vector<std::int16_t> all;
  for (int n = 0; n < 3; ++n) {
    const auto buffer = Numbered(n);
    ASSERT_TRUE(writer.Write(buffer));
    all.insert(all.end(), buffer.begin(), buffer.end());
    // Read while the recording goes on, as after a crash at this point.
    const Opened o = Open(path);
    EXPECT_EQ(o.info.samplerate, 44100);
    EXPECT_EQ(o.info.channels, 2);
    EXPECT_EQ(o.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    // Below 4 GiB it is a plain WAV file (libsndfile names it RF64 all the same).
    EXPECT_EQ(test::ReadFile(path).substr(0, 4), "RIFF");
    EXPECT_EQ(o.frames, all) << "after buffer " << n;
    EXPECT_EQ(writer.frames(), (n + 1) * kBufferFrames);
    EXPECT_EQ(writer.bytes(), static_cast<std::int64_t>(std::filesystem::file_size(path)));
  }
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(Open(path).frames, all);
  // The tool's reader takes it.
  WavReader reader(path);
  EXPECT_EQ(reader.frames(), 3 * kBufferFrames);
}

TEST(RecordingWriter, AFullDiskEndsTheRecordingAtTheLastWholeBuffer) {
  test::TempDir dir;
  const std::string path = dir.file("rec.wav");
  std::vector<std::int16_t> all;
  std::string error;
  std::int64_t bytesAtError = 0;
  std::int64_t header = 0;
  {
    RecordingWriter writer(path);
    header = writer.bytes();
    // A disk that fills up in the middle of the fourth buffer (a file size
    // limit stands in for it; it holds for root too).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(writer.bytes() + 3.5 * kBufferBytes);
    setrlimit(RLIMIT_FSIZE, &small);
    int written = 0;
    for (int n = 0; n < 6; ++n) {
      const auto buffer = Numbered(n);
      if (!writer.Write(buffer)) break;
      all.insert(all.end(), buffer.begin(), buffer.end());
      ++written;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(written, 3);
    EXPECT_FALSE(writer.open());
    EXPECT_FALSE(writer.Write(Numbered(9))) << "nothing after the error";
    EXPECT_EQ(writer.frames(), 3 * kBufferFrames);
    error = writer.error();
    bytesAtError = writer.bytes();
    EXPECT_FALSE(writer.Close());
  }
  EXPECT_EQ(error, "cannot write " + path + ": File too large");
  // Whole buffers only, and the header says so: no partial buffer at the end.
  const Opened o = Open(path);
  EXPECT_EQ(o.info.frames, 3 * kBufferFrames);
  EXPECT_EQ(o.frames, all);
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), bytesAtError);
  EXPECT_EQ(bytesAtError, header + 3 * kBufferBytes);
  // The header's own sizes agree with the file (other readers trust them).
  const std::string bytes = test::ReadFile(path);
  std::uint32_t riffSize = 0;
  std::memcpy(&riffSize, bytes.data() + 4, 4);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(riffSize + 8u, bytes.size());
}

TEST(RecordingWriter, ARemovedFileOrFolderEndsTheRecording) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("night"));
  const std::string path = dir.file("night/rec.wav");
  RecordingWriter writer(path);
  ASSERT_TRUE(writer.Write(Numbered(0)));
  std::filesystem::remove_all(dir.file("night"));
  EXPECT_FALSE(writer.Write(Numbered(1)));
  EXPECT_EQ(writer.error(), "cannot write " + path + ": the file or its folder was removed");

  // A folder that does not exist: refused at once.
  const std::string nowhere = dir.file("missing/rec.wav");
  try {
    RecordingWriter w(nowhere);
    FAIL() << "no error";
  } catch (const WavError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write " + nowhere + ": No such file or directory");
  }
}

}  // namespace
}  // namespace vx
