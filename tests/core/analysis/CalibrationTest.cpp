#include <gtest/gtest.h>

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

TEST(Calibration, EnergyToChannelHasNoOffset) {
  const Calibration c = FromSettingsText("[Calibration]\nch1=100\nE1=0\nch2=600\nE2=1000\nok=1\n");
  EXPECT_TRUE(Near(ChannelToEnergy(c, 350.0), 500.0, 1e-9));
  // Not the inverse of ChannelToEnergy: 500..600 keV is channels 250..300.
  EXPECT_EQ(EnergyToChannel(c, 500.0f), 250);
  EXPECT_EQ(EnergyToChannel(c, 600.0f), 300);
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
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ChannelToEnergyUsable(k.c), k.channelToEnergy) << k.c.ch1 << " " << k.c.ch2;
    EXPECT_EQ(EnergyToChannelUsable(k.c), k.energyToChannel) << k.c.E1 << " " << k.c.E2;
  }
}

}  // namespace
}  // namespace vx
