#include <gtest/gtest.h>

#include <cmath>

#include "analysis/Calibration.h"
#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Near;

Calibration FromSettingsText(const char* text) {
  return ToCalibration(ReadSettings(IniFile::FromText(text)));
}

TEST(Calibration, IdentityLine) {
  const Calibration c = FromSettingsText("[Calibration]\nch1=100\nE1=100\nch2=600\nE2=600\nok=1\n");
  EXPECT_TRUE(c.InForce);
  ASSERT_TRUE(ChannelToEnergyUsable(c));
  ASSERT_TRUE(EnergyToChannelUsable(c));
  EXPECT_TRUE(Near(ChannelToEnergy(c, 350.0), 350.0, 1e-9));
  EXPECT_EQ(EnergyToChannel(c, 300.0f), 300);
  EXPECT_EQ(EnergyToChannel(c, 400.0f), 400);
}

TEST(Calibration, EnergyToChannelFollowsTheCalibrationLine) {
  struct Case {
    Calibration c;
    float energy;
    std::int32_t channel;
  };
  const Case cases[] = {
      // 100 ch = 0 keV, 600 ch = 1000 keV: 500..600 keV is channels 350..400.
      {{100, 0, 600, 1000, true}, 500.0f, 350},
      {{100, 0, 600, 1000, true}, 600.0f, 400},
      {{100, 0, 600, 1000, true}, 0.0f, 100},
      // Truncated toward zero, on both sides of it.
      {{100, 0, 600, 1000, true}, 601.9f, 400},
      {{0, 100, 10, 200, true}, 55.0f, -4},      // -4.5
      {{0, 0, 1, 49, true}, 49.0f, 1},           // 1/49 first would give 0.999...
      {{600, 1000, 100, 0, true}, 500.0f, 350},  // reversed reference points
      // Far beyond every channel: the nearest 32-bit channel, no wrap-around.
      {{0, 0, 1000, 1, true}, 3e38f, INT32_MAX},
      {{0, 0, 1000, 1, true}, -3e38f, INT32_MIN},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.c.ch1 << "," << k.c.E1 << " " << k.c.ch2 << "," << k.c.E2
                                    << " at " << k.energy);
    ASSERT_TRUE(EnergyToChannelUsable(k.c));
    EXPECT_EQ(EnergyToChannel(k.c, k.energy), k.channel);
  }
  // A channel that is not a number selects nothing.
  EXPECT_EQ(EnergyToChannel({0, 0, 1000, 1, true}, NAN), std::nullopt);
  // The inverse of ChannelToEnergy, up to the truncation.
  const Calibration c = FromSettingsText("[Calibration]\nch1=100\nE1=0\nch2=600\nE2=1000\nok=1\n");
  EXPECT_TRUE(Near(ChannelToEnergy(c, 350.0), 500.0, 1e-9));
  EXPECT_EQ(EnergyToChannel(c, 500.0f), 350);
}

TEST(Calibration, UsabilityTruncatesTheDifferences) {
  struct Case {
    Calibration c;
    bool channelToEnergy, energyToChannel;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, true}, false, false},  // flag set, nothing usable
      {{100, 0, 100.99f, 0.99f, true}, false, false},
      {{100, 0, 101.0f, 1.0f, true}, true, true},
      {{100, 5, 99.0f, 4.0f, true}, true, true},  // reversed points count as well
      {{100, 0, 600, 1000, false}, true, true},   // usable without the flag
      // Differences beyond every integer type, and not a number.
      {{-3e38f, -3e38f, 3e38f, 3e38f, true}, true, true},
      {{NAN, NAN, 1, 1, true}, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ChannelToEnergyUsable(k.c), k.channelToEnergy) << k.c.ch1 << " " << k.c.ch2;
    EXPECT_EQ(EnergyToChannelUsable(k.c), k.energyToChannel) << k.c.E1 << " " << k.c.E2;
  }
}

}  // namespace
}  // namespace vx
