/*
 * Tests the settings file round trip. IniFile loads a file or parses text, ReadSettings turns that
 * into StoredSettings with a default for each key, and SaveSettingsFile writes the values back.
 * The cases fix the exact file written from defaults and show how malformed or out-of-range values
 * fall back to defaults. They also check that foreign lines and sections survive a save while
 * missing keys are added to their own section, and that a failed write raises IniWriteError and
 * leaves the existing file as it was. Mapping running values into StoredSettings and deriving the
 * file name from the program path are covered as well.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <limits>

#include "io/SettingsFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

// The exact text a save produces from default values: three sections in this order and sixteen
// keys. It is the expected output for a missing file and also the intact original in the
// failed-write test.
const char* kDefaultsFile =
    "[Settings]\n"
    "MinPulseHeight=6\n"
    "MinPulseDuration=5\n"
    "MaxPulseDuration=25\n"
    "LPF_Hz=20000\n"
    "LPF_on=0\n"
    "AudioDevice=0\n"
    "Gain=0\n"
    "[Calibration]\n"
    "ch1=0\n"
    "ch2=0\n"
    "E1=0\n"
    "E2=0\n"
    "ok=0\n"
    "[ActivityMeasurements]\n"
    "Emin=0\n"
    "Emax=0\n"
    "bckg=0\n"
    "slope=0\n";

TEST(SettingsFile, MissingFileGivesDefaultsAndIsCreatedWithSixteenKeys) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  // A path with no file behind it is expected to load as empty, so every key takes its default.
  const StoredSettings s = ReadSettings(IniFile::Load(path));
  SaveSettingsFile(path, s);
  EXPECT_EQ(test::ReadFile(path), kDefaultsFile);
}

TEST(SettingsFile, ValuesConvertOrFallBackToTheirDefaults) {
  // Section and key names are matched regardless of case ("settings", "minpulseheight"), and
  // spaces around a value are trimmed ("MaxPulseDuration = 30 " gives 30).
  const IniFile ini = IniFile::FromText(
      "[settings]\n"
      "minpulseheight=0x10\n"
      "MinPulseDuration=abc\n"
      "MaxPulseDuration = 30 \n"
      "LPF_Hz=20000.5\n"
      "LPF_on=2\n"
      "AudioDevice=-1\n"
      "Gain=$103\n"
      "[Calibration]\n"
      "ch1=661.7\n"
      "E1=1,5\n"
      "ok=7\n");
  const StoredSettings s = ReadSettings(ini);
  EXPECT_EQ(s.MinPulseHeight, 16);
  // "abc" does not parse, so the default 5 stays.
  EXPECT_EQ(s.MinPulseDuration, 5);
  EXPECT_EQ(s.MaxPulseDuration, 30);
  // "20000.5" is not an integer, so LPF_Hz takes its default, which is also 20000.
  EXPECT_EQ(s.LPF_Hz, 20000);
  // Any nonzero integer reads as true, so LPF_on=2 gives true and ok=7 below does too.
  EXPECT_TRUE(s.LPF_on);
  EXPECT_EQ(s.AudioDevice, -1);
  EXPECT_EQ(ToDppSettings(s).GainShift, 3);  // the low 8 bits of 0x103
  EXPECT_EQ(s.ch1, 661.7f);
  EXPECT_EQ(s.E1, 0.0f);  // the comma is not the decimal separator here
  EXPECT_TRUE(s.ok);
}

// Values are checked against single precision. 1e39, -1e39, -3.5e38 and the 43-digit number are
// not finite as floats and take the default 0. 3.4028235e38 rounds to the largest float and is
// kept.
TEST(SettingsFile, ValuesBeyondSinglePrecisionTakeTheirDefaults) {
  const StoredSettings s = ReadSettings(IniFile::FromText(
      "[Calibration]\nch1=100\nch2=1e39\nE1=-1e39\nE2=3.4028235e38\n"
      "[ActivityMeasurements]\nEmin=1234567890123456789012345678901234567890123\nEmax=600\n"
      "bckg=-3.5e38\nslope=2\n"));
  EXPECT_EQ(s.ch1, 100.0f);
  EXPECT_EQ(s.ch2, 0.0f);
  EXPECT_EQ(s.E1, 0.0f);
  EXPECT_EQ(s.E2, std::numeric_limits<float>::max());
  EXPECT_EQ(s.Emin, 0.0f);
  EXPECT_EQ(s.Emax, 600.0f);
  EXPECT_EQ(s.bckg, 0.0f);
  EXPECT_EQ(s.slope, 2.0f);
}

// A save rewrites known keys in place with their canonical spelling ("emin" becomes "Emin") and
// normalised values ("LPF_on=2" becomes "LPF_on=1"). It keeps comments, blank lines, foreign keys
// and foreign sections where they stand, and keeps the file's own section case ("[SETTINGS]").
// Missing keys go after the last key of their section, before the blank line. A section the file
// lacks entirely ([Calibration]) is appended at the end.
TEST(SettingsFile, RoundTripKeepsForeignLinesAndAddsNewKeysToTheirSection) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  test::WriteFile(path,
                  "; written by hand\n"
                  "[ActivityMeasurements]\n"
                  "emin=100\n"
                  "Note=keep me\n"
                  "\n"
                  "[Other]\n"
                  "x=1\n"
                  "[SETTINGS]\n"
                  "LPF_on=2\n"
                  "Gain=3\n");
  StoredSettings s = ReadSettings(IniFile::Load(path));
  EXPECT_EQ(s.Emin, 100.0f);
  EXPECT_TRUE(s.LPF_on);
  EXPECT_EQ(s.Gain, 3);
  // The float 661.7f is written with 15 significant digits of its float value, "661.700012207031",
  // which reads back as the same float.
  s.ch1 = 661.7f;
  SaveSettingsFile(path, s);
  EXPECT_EQ(test::ReadFile(path),
            "; written by hand\n"
            "[ActivityMeasurements]\n"
            "Emin=100\n"
            "Note=keep me\n"
            "Emax=0\n"
            "bckg=0\n"
            "slope=0\n"
            "\n"
            "[Other]\n"
            "x=1\n"
            "[SETTINGS]\n"
            "LPF_on=1\n"
            "Gain=3\n"
            "MinPulseHeight=6\n"
            "MinPulseDuration=5\n"
            "MaxPulseDuration=25\n"
            "LPF_Hz=20000\n"
            "AudioDevice=0\n"
            "[Calibration]\n"
            "ch1=661.700012207031\n"
            "ch2=0\n"
            "E1=0\n"
            "E2=0\n"
            "ok=0\n");
  // And it reads back as written.
  const StoredSettings again = ReadSettings(IniFile::Load(path));
  EXPECT_EQ(again.ch1, 661.7f);
  EXPECT_EQ(again.Gain, 3);
}

TEST(SettingsFile, WindowsLineEndingsStaySo) {
  // CRLF line endings are read like LF, and a write keeps them on the rewritten line.
  IniFile ini = IniFile::FromText("[Settings]\r\nGain=2\r\n");
  EXPECT_EQ(ini.ReadInteger("Settings", "Gain", 0), 2);
  ini.WriteInteger("Settings", "Gain", 4);
  EXPECT_EQ(ini.Text(), "[Settings]\r\nGain=4\r\n");
}

TEST(SettingsFile, RunningValuesMapToTheFile) {
  DppSettings d;
  d.LPF_Hz = 1234.9f;
  d.GainShift = 5;
  d.AudioDevice = 2;
  // Only the true InForce flag is checked here; it becomes ok in the file.
  Calibration c{1.0f, 2.0f, 3.0f, 4.0f, true};
  ActivityState a;
  a.slope = 0.25f;
  const StoredSettings s = FromRunning(d, c, a);
  EXPECT_EQ(s.LPF_Hz, 1234);  // truncated toward zero
  EXPECT_EQ(s.Gain, 5);
  EXPECT_EQ(s.AudioDevice, 2);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.slope, 0.25f);
}

// An existing extension is replaced and a missing one is appended. A dot in a folder name ("v.x")
// is not taken as the extension.
TEST(SettingsFile, NameReplacesTheExtension) {
  EXPECT_EQ(SettingsFileNameFor("/opt/vx/velantrix"), "/opt/vx/velantrix.ini");
  EXPECT_EQ(SettingsFileNameFor("/opt/vx/Velantrix.exe"), "/opt/vx/Velantrix.ini");
  EXPECT_EQ(SettingsFileNameFor("/opt/v.x/velantrix"), "/opt/v.x/velantrix.ini");
}

TEST(SettingsFile, FailedWriteRaisesAndLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string path = dir.file("velantrix.ini");
  test::WriteFile(path, kDefaultsFile);

  // A folder that does not exist.
  const std::string nowhere = dir.file("missing/velantrix.ini");
  try {
    // A target in a folder that does not exist fails, and the message names the full path.
    SaveSettingsFile(nowhere, StoredSettings{});
    FAIL() << "no error";
  } catch (const IniWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + nowhere);
  }

  // A disk that fills up half way (a file size limit stands in for it; it
  // holds for root too).
  StoredSettings changed;
  changed.Gain = 4;
  // With SIGXFSZ ignored, writing past the file-size limit returns an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // 40 bytes is far less than the defaults text, so the new content cannot be written in full.
  small.rlim_cur = 40;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    SaveSettingsFile(path, changed);
  } catch (const IniWriteError&) {
    raised = true;
  }
  // Limit and signal handling are restored before the checks, so a failing expectation cannot
  // leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_TRUE(raised);
  // The old file is unchanged, so the save must not truncate the target before the new content is
  // complete.
  EXPECT_EQ(test::ReadFile(path), kDefaultsFile);
  // No temporary file is left behind.
  int files = 0;
  // Directories are not counted; only the one settings file may remain.
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace vx
