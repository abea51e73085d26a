/*
 * Tests for CheckCalibration, EnergyScaleUsable and ChannelOfEnergy, which all work from two
 * reference points of (channel, energy). CheckCalibration derives a line in keV per channel plus
 * an offset, and it sets bit flags for channels closer than one channel after truncation (then
 * there is no line), for energies under 1 keV apart, and for a falling line. Each flag comes with
 * its own warning text. The derived line must agree with ChannelToEnergy, and ChannelOfEnergy must
 * invert it.
 */
#include <gtest/gtest.h>

#include "analysis/CalibrationLine.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Near;

TEST(CheckCalibration, LineAndWarningsOfTwoPoints) {
  struct Case {
    Calibration c;
    bool hasLine;
    double kevPerChannel, offset;
    unsigned warnings;
  };
  // Worked case: (100, 0) and (600, 1000) give a slope of 1000 / 500 = 2 and an offset of 0 - 2 *
  // 100 = -200.
  const Case cases[] = {
      {{100, 100, 600, 600, true}, true, 1.0, 0.0, 0},
      {{100, 0, 600, 1000, true}, true, 2.0, -200.0, 0},
      {{662, 661.66f, 331, 330.83f, false}, true, 0.99949, 0.0, 0},  // points in either order
      // Less than one channel apart after truncation: no line at all.
      {{100, 100, 100.99f, 600, true}, false, 0, 0, kChannelsTooClose},
      {{0, 0, 0, 0, true}, false, 0, 0, kChannelsTooClose | kEnergiesTooClose},
      // One channel apart is enough; 0.99 keV apart is not.
      {{100, 100, 101, 100.99f, true}, true, 0.99, 1.0, kEnergiesTooClose},
      {{100, 600, 600, 100, true}, true, -1.0, 700.0, kNegativeSlope},
      {{100, 100, 600, 99.5f, true}, true, -0.001, 100.1, kEnergiesTooClose | kNegativeSlope},
  };
  for (const Case& k : cases) {
    const CalibrationCheck got = CheckCalibration(k.c);
    SCOPED_TRACE(testing::Message() << k.c.ch1 << " " << k.c.E1 << " " << k.c.ch2 << " " << k.c.E2);
    EXPECT_EQ(got.HasLine, k.hasLine);
    EXPECT_EQ(got.Warnings, k.warnings);
    // One text per set flag, so the number of texts equals the popcount of the flags.
    EXPECT_EQ(got.WarningTexts.size(), static_cast<std::size_t>(__builtin_popcount(k.warnings)));
    if (k.hasLine) {
      EXPECT_TRUE(Near(got.Line.KevPerChannel, k.kevPerChannel, 1e-4));
      EXPECT_TRUE(Near(got.Line.Offset, k.offset, 1e-2));
      // The line is the one the readouts convert with.
      for (double x : {0.0, 350.0, 1024.0}) {
        // The offset plus slope times channel must reproduce ChannelToEnergy at several channels.
        EXPECT_TRUE(
            Near(got.Line.Offset + got.Line.KevPerChannel * x, ChannelToEnergy(k.c, x), 1e-6));
      }
    }
  }
}

TEST(CheckCalibration, TextsNameTheLineAndEachProblem) {
  const CalibrationCheck line = CheckCalibration({100, 0, 600, 1000, true});
  EXPECT_EQ(line.LineText, "2.00000 keV per channel, offset -200.00 keV");
  EXPECT_TRUE(line.WarningTexts.empty());
  // Channels 100 and 100.5 truncate to the same channel, and the energies are 0.5 keV apart. Both
  // texts appear, the channel one first, and the line text explains that there is no line.
  const CalibrationCheck bad = CheckCalibration({100, 600, 100.5f, 600.5f, true});
  ASSERT_EQ(bad.WarningTexts.size(), 2u);
  EXPECT_NE(bad.WarningTexts[0].find("one channel"), std::string::npos);
  EXPECT_NE(bad.WarningTexts[1].find("1 keV"), std::string::npos);
  EXPECT_EQ(bad.LineText, "No line: the reference channels coincide.");
}

TEST(EnergyScaleUsable, NeedsTheFlagALineAndARisingEnergy) {
  struct Case {
    Calibration c;
    bool usable;
  };
  // Usable needs InForce, a line and a rising energy. A rise of half a keV is enough here even
  // though CheckCalibration would warn about it.
  const Case cases[] = {
      {{100, 100, 600, 600, true}, true},     {{100, 100, 600, 600, false}, false},  // not in force
      {{100, 100, 100.5f, 600, true}, false},  // channels coincide
      {{100, 600, 600, 100, true}, false},     // falling
      {{100, 100, 600, 100, true}, false},     // flat
      {{100, 100, 600, 100.5f, true}, true},   // rising, if only by half a keV
  };
  for (const Case& k : cases) {
    EXPECT_EQ(EnergyScaleUsable(k.c), k.usable)
        << k.c.ch1 << " " << k.c.E1 << " " << k.c.ch2 << " " << k.c.E2 << " " << k.c.InForce;
  }
}

TEST(ChannelOfEnergy, InvertsChannelToEnergyWithItsOffset) {
  const Calibration c{100, 0, 600, 1000, true};
  // At 2 keV per channel and -200 keV offset, 500 keV is (500 + 200) / 2 = 350 and 0 keV is
  // channel 100.
  EXPECT_TRUE(Near(ChannelOfEnergy(c, 500.0), 350.0, 1e-9));
  EXPECT_TRUE(Near(ChannelOfEnergy(c, 0.0), 100.0, 1e-9));
  for (double x : {0.0, 12.5, 1024.0}) {
    EXPECT_TRUE(Near(ChannelOfEnergy(c, ChannelToEnergy(c, x)), x, 1e-9));
  }
}

}  // namespace
}  // namespace vx
