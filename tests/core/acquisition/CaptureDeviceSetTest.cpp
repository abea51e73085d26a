#include <gtest/gtest.h>

#include "acquisition/CaptureDeviceSet.h"

namespace vx {
namespace {

// A backend that only records which of its devices were opened.
class FakeBackend : public CaptureDevice {
 public:
  FakeBackend(std::vector<std::string> names, std::vector<std::int32_t>* log, std::string tag)
      : names_(std::move(names)), log_(log), tag_(std::move(tag)) {}
  std::vector<std::string> DeviceNames() const override { return names_; }
  CaptureOpenResult Open(std::int32_t device, CaptureSink&) override {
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

TEST(CaptureDeviceSet, NumbersFollowOnAcrossBackends) {
  struct Case {
    std::vector<std::string> cards;  // the first backend's devices
    std::int32_t device;
    std::string opens;   // the tag of the backend opened, or "" for an error
    std::int32_t local;  // the device number within that backend
  };
  const Case cases[] = {
      {{"card A", "card B"}, 0, "cards", 0},
      {{"card A", "card B"}, 1, "cards", 1},
      {{"card A", "card B"}, 2, "signal", 0},
      {{"card A", "card B"}, -1, "cards", -1},
      {{}, 0, "signal", 0},    // no sound devices: the test signal is device 0
      {{}, -1, "signal", -1},  // and the default
      {{"card A"}, 2, "", 0},
      {{"card A"}, -2, "", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::int32_t> cardLog, signalLog;
    std::vector<std::unique_ptr<CaptureDevice>> backends;
    backends.push_back(std::make_unique<FakeBackend>(c.cards, &cardLog, "cards"));
    backends.push_back(std::make_unique<FakeBackend>(std::vector<std::string>{"test signal"},
                                                     &signalLog, "signal"));
    CaptureDeviceSet set(std::move(backends));
    std::vector<std::string> names = c.cards;
    names.push_back("test signal");
    EXPECT_EQ(set.DeviceNames(), names);

    NullSink sink;
    const CaptureOpenResult r = set.Open(c.device, sink);
    if (c.opens.empty()) {
      EXPECT_FALSE(r.ok) << c.device;
      EXPECT_NE(r.errorText.find("no input device number"), std::string::npos) << r.errorText;
      EXPECT_FALSE(set.IsOpen());
      continue;
    }
    ASSERT_TRUE(r.ok) << c.device;
    EXPECT_EQ(r.note, c.opens) << c.device;
    const auto& log = c.opens == "cards" ? cardLog : signalLog;
    ASSERT_EQ(log.size(), 1u) << c.device;
    EXPECT_EQ(log[0], c.local) << c.device;
    EXPECT_TRUE(set.IsOpen());
    set.Close();
    EXPECT_FALSE(set.IsOpen());
  }
}

}  // namespace
}  // namespace vx
