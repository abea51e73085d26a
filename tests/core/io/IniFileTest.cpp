#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

TEST(IniFile, ValuesAreTrimmedUnquotedAndCut) {
  const std::string a2047(2047, 'a');
  struct Case {
    std::string value;  // as written after "Key="
    std::string read;
  };
  const Case cases[] = {
      {"  spaced out \t", "spaced out"},
      {"\"quoted value\"", "quoted value"},
      {"'single'", "single"},
      {" \" padded \" ", " padded "},  // the quotes keep the blanks inside them
      {"\"\"", ""},
      {"\"", "\""},  // one quote is no pair
      {"\"unbalanced", "\"unbalanced"},
      {"\"mixed'", "\"mixed'"},
      {"a\"b\"", "a\"b\""},  // quotes inside the value stay
      {a2047, a2047},
      {a2047 + "bc", a2047},          // cut to 2047 characters
      {"\"" + a2047 + "b\"", a2047},  // the quotes go first, then the cut
  };
  for (const Case& c : cases) {
    const IniFile ini = IniFile::FromText("[S]\nKey=" + c.value + "\n");
    const auto v = ini.ReadString("s", "KEY");
    ASSERT_TRUE(v.has_value()) << c.value;
    EXPECT_EQ(*v, c.read) << c.value;
  }
  // Quoted numbers convert like bare ones.
  const IniFile ini = IniFile::FromText("[Settings]\nGain=\"3\"\nMinPulseHeight='0x10'\n");
  const StoredSettings s = ReadSettings(ini);
  EXPECT_EQ(s.Gain, 3);
  EXPECT_EQ(s.MinPulseHeight, 16);
}

TEST(IniFile, SectionLines) {
  struct Case {
    const char* text;
    std::int32_t gain;  // Gain read from [Settings]; 0 is the default
  };
  const Case cases[] = {
      {"[Settings\nGain=3\n", 3},           // no closing bracket: the rest is the name
      {"[ Settings ]\nGain=3\n", 3},        // blanks around the name
      {"[Settings] comment\nGain=3\n", 3},  // text after the bracket
      {"[Settings]\n[Other\nGain=3\n", 0},  // an unclosed section line still ends the section
      {"[Settingsx\nGain=3\n", 0},          // a different name
      {"Gain=3\n[Settings]\n", 0},          // a key before any section
      {"[Calibration]\nGain=3\n[settings]\nGain=4\n", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSettings(IniFile::FromText(c.text)).Gain, c.gain) << c.text;
  }
  // A key written to a section whose line lacks the bracket goes below that line.
  IniFile ini = IniFile::FromText("[Settings\nGain=3\n");
  ini.WriteInteger("Settings", "LPF_on", 1);
  EXPECT_EQ(ini.Text(), "[Settings\nGain=3\nLPF_on=1\n");
}

// The settings file is the same on every system: the point is the decimal
// separator even where the user's locale uses the comma.
TEST(IniFile, FractionsUseThePointUnderACommaLocale) {
  ::setenv("LOCPATH", VELANTRIX_TEST_LOCPATH, 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the test locale is built into " VELANTRIX_TEST_LOCPATH;
  struct RestoreLocale {
    ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
  } restore;
  char check[16];
  std::snprintf(check, sizeof check, "%.1f", 0.5);
  ASSERT_STREQ(check, "0,5") << "the locale does not use the comma";

  IniFile ini = IniFile::FromText(
      "[Calibration]\nch1=661.7\nE1=1.5E2\nch2=1,5\n[ActivityMeasurements]\nslope=-0.25\n");
  const StoredSettings s = ReadSettings(ini);
  EXPECT_EQ(s.ch1, 661.7f);
  EXPECT_EQ(s.E1, 150.0f);
  EXPECT_EQ(s.ch2, 0.0f);  // the comma is not a separator here: the default
  EXPECT_EQ(s.slope, -0.25f);

  WriteSettings(ini, s);
  const std::string text = ini.Text();
  for (const char* line : {"ch1=661.700012207031\n", "E1=150\n", "slope=-0.25\n", "ch2=0\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

}  // namespace
}  // namespace vx
