// Recording while capturing: velantrix-dpp --record on the test signal and on
// a sound server's pipe source, then velantrix-dpp on the recorded file must
// give exactly what the live run accumulated over the same buffers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "PulseTestServer.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// The value of `key` in the tool's summary, as text.
std::string Field(const std::string& json, const std::string& key) {
  const auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return "missing";
  const auto from = at + key.size() + 3;
  return json.substr(from, json.find_first_of(",}", from) - from);
}

// The per-buffer part of the summary: pulses and sync text of every buffer.
std::string Buffers(const std::string& json) {
  const auto at = json.find("\"buffers\":");
  return at == std::string::npos ? "missing" : json.substr(at, json.find(']', at) - at);
}

TEST(RecordCapture, TheRecordingGivesExactlyWhatTheLiveRunAccumulated) {
  std::signal(SIGPIPE, SIG_IGN);
  ASSERT_EQ(test::Run("command -v pulseaudio >/dev/null && command -v pactl >/dev/null"), 0)
      << "pulseaudio and pactl are needed (scripts/install-deps.sh installs them)";
  test::TempDir dir;
  test::PulseServer server(dir);
  std::string out;
  ASSERT_EQ(test::Run(test::Tool("velantrix-gen") + " " + dir.file("source.wav") +
                          " --seconds 16 --seed 5",
                      &out),
            0)
      << out;
  struct Case {
    const char* what;
    const char* device;
    bool pipe;  // played into the server's pipe source
  };
  for (const Case c : {Case{"test signal", "test-signal", false}, Case{"pipe source", "0", true}}) {
    const auto f = [&](const std::string& name) { return dir.file(std::string(c.device) + name); };
    {
      test::Child capture(server.ClientEnvironment() + "exec " + test::Tool("velantrix-dpp") +
                              " --capture " + c.device + " --seconds 10 --record " + f("rec.wav") +
                              " --spectrum " + f("live.csv") + " --big " + f("live.big") +
                              " --summary " + f("live.json"),
                          f("capture.log"));
      std::unique_ptr<test::FifoPlayer> player;
      if (c.pipe)
        player = std::make_unique<test::FifoPlayer>(
            server.fifo(), test::ReadRecording(dir.file("source.wav")), /*repeat=*/true);
      ASSERT_EQ(capture.Wait(60s), 0) << c.what << test::ReadFile(f("capture.log"));
    }
    ASSERT_EQ(
        test::Run(test::Tool("velantrix-dpp") + " " + f("rec.wav") + " --spectrum " +
                      f("file.csv") + " --big " + f("file.big") + " --summary " + f("file.json"),
                  &out),
        0)
        << c.what << out;
    const std::string live = test::ReadFile(f("live.json"));
    const std::string file = test::ReadFile(f("file.json"));
    // Ten whole buffers, nothing dropped on the way, nothing skipped.
    EXPECT_EQ(Field(live, "lost_frames"), "0") << c.what;
    EXPECT_EQ(Field(file, "frames"), "441000") << c.what;
    EXPECT_EQ(Field(file, "skipped_frames"), "0") << c.what;
    EXPECT_NE(Field(live, "total_pulses"), "0") << c.what;
    for (const char* key :
         {"frames", "total_pulses", "total_time", "window_counts", "sync_text", "sync_frequency"})
      EXPECT_EQ(Field(file, key), Field(live, key)) << c.what << " " << key;
    EXPECT_EQ(Buffers(file), Buffers(live)) << c.what;
    EXPECT_EQ(test::ReadFile(f("file.csv")), test::ReadFile(f("live.csv"))) << c.what;
    EXPECT_EQ(test::ReadFile(f("file.big")), test::ReadFile(f("live.big"))) << c.what;
  }

  // A recording that cannot be created is refused before anything is captured.
  const std::string nowhere = dir.file("missing/rec.wav");
  EXPECT_EQ(test::Run(test::Tool("velantrix-dpp") + " --capture test-signal --seconds 1 --record " +
                          nowhere,
                      &out),
            2);
  EXPECT_NE(out.find("velantrix-dpp: cannot write " + nowhere + ": No such file or directory"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace vx
