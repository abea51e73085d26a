#include <gtest/gtest.h>

#include "acquisition/CaptureDeviceSet.h"
#include "common/Constants.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

// A backend that only records which of its devices were opened. Like a real
// one it opens the default (-1) only when it has a device.
class FakeBackend : public CaptureDevice {
 public:
  FakeBackend(std::vector<std::string> names, std::vector<std::int32_t>* log, std::string tag)
      : names_(std::move(names)), log_(log), tag_(std::move(tag)) {}
  std::vector<std::string> DeviceNames() const override { return names_; }
  CaptureOpenResult Open(std::int32_t device, CaptureSink&) override {
    const auto count = static_cast<std::int32_t>(names_.size());
    if (device < -1 || device >= count || count == 0) return {false, "no such device", {}};
    log_->push_back(device);
    opened_ = true;
    return {true, {}, tag_};
  }
  bool Queue(std::span<std::int16_t>) override { return opened_; }
  void Stop() override {}
  void Close() override { opened_ = false; }
  bool IsOpen() const override { return opened_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::int32_t>* log_;
  std::string tag_;
  bool opened_ = false;
};

struct NullSink : CaptureSink {
  void CaptureBufferFull() override {}
};

// No number, the default included, ever reaches the test signal: with no
// sound input at all, opening fails instead of showing synthetic data.
TEST(CaptureDeviceSet, NumbersReachOnlyTheSoundInputs) {
  struct Case {
    std::vector<std::string> cards;
    std::int32_t device;
    bool opens;  // a sound input is opened (else the opening fails)
  };
  const Case cases[] = {
      {{"card A", "card B"}, 0, true},
      {{"card A", "card B"}, 1, true},
      {{"card A", "card B"}, -1, true},
      {{"card A", "card B"}, 2, false},  // one past the cards: once the test signal
      {{}, 0, false},                    // no sound input: not the test signal
      {{}, -1, false},                   // nor as the default
      {{"card A"}, -2, false},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> cardLog, signalLog;
    CaptureDeviceSet set(std::make_unique<FakeBackend>(c.cards, &cardLog, "cards"),
                         std::make_unique<FakeBackend>(std::vector<std::string>{"test signal"},
                                                       &signalLog, "signal"));
    EXPECT_EQ(set.DeviceNames(), c.cards);
    EXPECT_EQ(set.TestSignalName(), "test signal");

    NullSink sink;
    const CaptureOpenResult r = set.Open(c.device, sink);
    EXPECT_TRUE(signalLog.empty()) << c.device;
    EXPECT_FALSE(set.TestSignalOpen());
    EXPECT_EQ(r.ok, c.opens) << c.device;
    EXPECT_EQ(set.IsOpen(), c.opens) << c.device;
    if (c.opens) {
      EXPECT_EQ(r.note, "cards");
      EXPECT_EQ(cardLog, std::vector<std::int32_t>{c.device});
    } else {
      EXPECT_FALSE(r.errorText.empty());
    }

    // Asked for by name, the test signal opens whatever the cards are.
    const CaptureOpenResult t = set.OpenTestSignal(sink);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.note, "signal");
    EXPECT_TRUE(set.TestSignalOpen());
    EXPECT_TRUE(set.IsOpen());
    // Opening a number closes the test signal.
    set.Open(c.device, sink);
    EXPECT_FALSE(set.TestSignalOpen());
    set.Close();
    EXPECT_FALSE(set.IsOpen());
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// A recording is opened only by asking for it, and only while it is the open
// device does the set report it.
TEST(CaptureDeviceSet, ARecordingIsOpenedByNameAndGivesWayToOtherInputs) {
  test::TempDir dir;
  const std::string wav = dir.file("rec.wav");
  {
    WavWriter w(wav, 2);
    w.Write(std::vector<std::int16_t>(2 * kBufferFrames, 0));
    w.Finish();
  }
  std::vector<std::int32_t> cardLog, signalLog;
  CaptureDeviceSet set(
      std::make_unique<FakeBackend>(std::vector<std::string>{"card A"}, &cardLog, "cards"),
      std::make_unique<FakeBackend>(std::vector<std::string>{"test signal"}, &signalLog, "signal"));
  NullSink sink;
  EXPECT_EQ(set.Replay(), nullptr);
  ASSERT_TRUE(set.OpenReplay(std::make_unique<ReplayDevice>(wav, ReplayPace::Fast), sink).ok);
  ASSERT_NE(set.Replay(), nullptr);
  EXPECT_EQ(set.Replay()->path(), wav);
  EXPECT_TRUE(set.IsOpen());
  EXPECT_EQ(set.DeviceNames(), std::vector<std::string>{"card A"}) << "never in the list";

  ASSERT_TRUE(set.Open(0, sink).ok);
  EXPECT_EQ(set.Replay(), nullptr);
  EXPECT_EQ(cardLog, std::vector<std::int32_t>{0});

  // A refused file leaves nothing open.
  const CaptureOpenResult r =
      set.OpenReplay(std::make_unique<ReplayDevice>(dir.file("none.wav"), ReplayPace::Fast), sink);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(set.Replay(), nullptr);
  EXPECT_FALSE(set.IsOpen());
}

}  // namespace
}  // namespace vx
