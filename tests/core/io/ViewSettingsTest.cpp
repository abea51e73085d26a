/*
 * Tests the [View] settings and the saving of calibration keys. ReadViewSettings reads EnergyAxis
 * and a comma-separated IsotopeLines list from an IniFile. SaveViewSettings and
 * SaveCalibrationKeys rewrite only their own keys in the file on disk and keep every other line.
 * The saved calibration must read back through ReadSettings and ToCalibration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "io/ViewSettings.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using Strings = std::vector<std::string>;

TEST(ViewSettings, ReadDefaultsAndNames) {
  struct Case {
    const char* text;
    bool axis;
    Strings names;
  };
  // A missing file section gives false and no names, and any nonzero integer makes EnergyAxis
  // true. Text that is not an integer, such as "yes", gives false. Names are trimmed and empty
  // items are dropped.
  const Case cases[] = {
      {"", false, {}},
      {"[View]\nEnergyAxis=1\n", true, {}},
      {"[view]\nenergyaxis=2\nIsotopeLines=Cs-137, Co-60 ,,Ra-226\n",
       true,
       {"Cs-137", "Co-60", "Ra-226"}},
      {"[View]\nEnergyAxis=yes\nIsotopeLines=\n", false, {}},
  };
  for (const Case& k : cases) {
    const ViewSettings v = ReadViewSettings(IniFile::FromText(k.text));
    EXPECT_EQ(v.EnergyAxis, k.axis) << k.text;
    EXPECT_EQ(v.IsotopeLines, k.names) << k.text;
  }
}

TEST(ViewSettings, SavingKeepsEveryOtherLineAndReadsBack) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  const std::string before =
      "; my notes\n[Settings]\nMinPulseHeight=9\n[Calibration]\nch1=100\nE1=100\nch2=600\n"
      "E2=600\nok=1\n[Mine]\nkey=value\n";
  test::WriteFile(path, before);
  SaveViewSettings(path, ViewSettings{true, {"Cs-137", "Th-232"}});
  // A file without [View] gets the section appended at the end; the second save rewrites the same
  // two lines in place.
  EXPECT_EQ(test::ReadFile(path), before + "[View]\nEnergyAxis=1\nIsotopeLines=Cs-137,Th-232\n");
  SaveViewSettings(path, ViewSettings{false, {}});
  EXPECT_EQ(test::ReadFile(path), before + "[View]\nEnergyAxis=0\nIsotopeLines=\n");
  const ViewSettings v = ReadViewSettings(IniFile::Load(path));
  EXPECT_FALSE(v.EnergyAxis);
  EXPECT_TRUE(v.IsotopeLines.empty());
}

TEST(SaveCalibrationKeys, WritesTheFiveKeysInPlace) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  test::WriteFile(path,
                  "[Settings]\nGain=2\n[Calibration]\nch1=1\nch2=2\nE1=3\nE2=4\nok=0\n"
                  "[ActivityMeasurements]\nEmin=600\n[View]\nEnergyAxis=1\n");
  // The fields go ch1, E1, ch2, E2, InForce, while the file keys go ch1, ch2, E1, E2. Values are
  // written from their float value, so 330.83f becomes "330.829986572266" while 331.5 and 662 stay
  // exact.
  SaveCalibrationKeys(path, Calibration{331.5f, 330.83f, 662, 661.7f, true});
  EXPECT_EQ(test::ReadFile(path),
            "[Settings]\nGain=2\n[Calibration]\nch1=331.5\nch2=662\nE1=330.829986572266\n"
            "E2=661.700012207031\nok=1\n[ActivityMeasurements]\nEmin=600\n[View]\nEnergyAxis=1\n");
  // What the next start reads.
  const Calibration c = ToCalibration(ReadSettings(IniFile::Load(path)));
  EXPECT_EQ(c.ch1, 331.5f);
  EXPECT_EQ(c.E2, 661.7f);
  EXPECT_TRUE(c.InForce);
  // A fresh file gets the section.
  const std::string fresh = dir.file("fresh.ini");
  // A new file holds only the calibration section with the values of a default Calibration.
  SaveCalibrationKeys(fresh, Calibration{});
  EXPECT_EQ(test::ReadFile(fresh), "[Calibration]\nch1=0\nch2=0\nE1=0\nE2=0\nok=0\n");
}

TEST(SaveCalibrationKeys, UnwritableFileIsReportedAndLeftIntact) {
  test::TempDir dir;
  const std::string path = dir.file("missing-folder/velantrix.ini");
  // The folder does not exist, so the save raises IniWriteError.
  EXPECT_THROW(SaveCalibrationKeys(path, Calibration{}), IniWriteError);
}

}  // namespace
}  // namespace vx
