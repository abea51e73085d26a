// The peak fit as velantrix-dpp runs it on a recording.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "analysis/Calibration.h"
#include "analysis/FitReadout.h"
#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "io/IniFile.h"
#include "io/SettingsFile.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Tool;

// The search restarts one past each match, so overlapping occurrences are counted too.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The numbers of the last `"key":[...]` array in a JSON text.
std::vector<double> LastArray(const std::string& json, const std::string& key) {
  // rfind picks the last array with this key, which is the final refinement step.
  std::vector<double> values;
  const auto at = json.rfind("\"" + key + "\":[");
  if (at == std::string::npos) return values;
  // Skips the quote, the key, the closing quote, the colon and the bracket (key.size() + 4
  // characters).
  const char* p = json.data() + at + key.size() + 4;
  const char* end = json.data() + json.size();
  while (p < end && *p != ']') {
    double v = 0.0;
    const auto r = std::from_chars(p, end, v);
    // from_chars accepts no leading spaces, so parsing stops at the first value that is not a bare
    // number.
    if (r.ec != std::errc()) break;
    values.push_back(v);
    p = r.ptr;
    if (p < end && *p == ',') ++p;
  }
  return values;
}

// The fixture checks that velantrix-dpp was built, then uses velantrix-gen to write a 12-second
// recording with a line near channel 500 into a temporary directory.
class FitTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Tool("velantrix-dpp"))) << "build velantrix-dpp first";
    ASSERT_EQ(test::Run(Tool("velantrix-gen") + " " + wav +
                        " --seconds 12 --rate 400 --line 500:1:6" + " --sync 0"),
              0);
  }
  // Declared before wav and json so that it is constructed first, because their initialisers call
  // dir.file.
  test::TempDir dir;
  std::string wav = dir.file("peak.wav");
  std::string json = dir.file("summary.json");
};

TEST_F(FitTool, RefinesOnTheFinalSpectrumAndShowsEnergyWhenCalibrated) {
  const std::string ini = dir.file("settings.ini");
  // Channel 0 is 0 keV and channel 500 is 661.66 keV, so the energy of a centre is 661.66 * centre
  // / 500.
  test::WriteFile(ini, "[Calibration]\nch1=0\nE1=0\nch2=500\nE2=661.66\nok=1\n");
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --settings " + ini + " --fit 440:560 --refine 4" +
                          " --summary " + json + " " + wav,
                      &out),
            0)
      << out;
  EXPECT_NE(out.find("Fit over channels 440..560"), std::string::npos) << out;
  EXPECT_NE(out.find("xi_2: "), std::string::npos);
  // One printed step per refinement, and each step carries an energy because the calibration is in
  // force.
  EXPECT_EQ(Occurrences(out, "  step "), 4u) << out;
  EXPECT_EQ(Occurrences(out, "[keV]"), 4u) << out;

  const std::string summary = test::ReadFile(json);
  EXPECT_NE(summary.find("\"fit\":{\"seed\":["), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"seed_xi2\":"), std::string::npos);
  // The summary keeps a seed and one record per step, and here every step is free of faults.
  EXPECT_EQ(Occurrences(summary, "\"fault\":false"), 4u) << summary;
  EXPECT_EQ(Occurrences(summary, "\"params\":["), 4u);
  EXPECT_EQ(Occurrences(summary, "\"errors\":["), 4u);
}

// The tool's numbers are those of the fit run in-process on the same spectrum,
// and the energy is the calibration applied to the fitted centre.
TEST_F(FitTool, PrintsAndStoresTheFitOfTheProcessedSpectrum) {
  const std::string ini = dir.file("settings.ini");
  test::WriteFile(ini, "[Calibration]\nch1=0\nE1=0\nch2=500\nE2=661.66\nok=1\n");
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --settings " + ini + " --fit 440:560 --refine 4" +
                          " --summary " + json + " " + wav,
                      &out),
            0)
      << out;

  // Repeats the tool's processing in-process with the same settings. Reading stops at the first
  // read that returns fewer than kBufferFrames frames, so a trailing partial buffer is not
  // processed.
  AcquisitionCycle cycle;
  const StoredSettings stored = ReadSettings(IniFile::Load(ini));
  cycle.settings = ToDppSettings(stored);
  cycle.calibration = ToCalibration(stored);
  cycle.activity = ToActivity(stored);
  WavReader reader(wav);
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  while (reader.Read(frames) == kBufferFrames) {
    cycle.ProcessBuffer(frames);
    cycle.AdvanceTime();
  }
  const std::uint32_t* h = cycle.measurement.SpectrumHistogram();
  const PeakEstimate e = EstimatePeak(h, 440, 560);
  PeakFit fit;
  // Seeds from the estimate over 440..560, then refines four times to match --refine 4.
  fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, h, 440, 560);
  for (int n = 0; n < 4; ++n) fit.RefineFit();
  const FitResult& r = fit.Result();
  const double centre = r.parameters.PeakCentre;
  ASSERT_TRUE(test::Near(centre, 502.0, 8.0)) << "the generated line at 500";

  // "  step 4: xi_2: X  centre: C +- dC [ch.]  FWHM: F +- dF [%]  energy: E [keV]"
  const auto line = out.find("  step 4: ");
  ASSERT_NE(line, std::string::npos) << out;
  double xi2 = 0, c = 0, dc = 0, f = 0, df = 0, energy = 0;
  // All six fields must match. %% stands for the literal percent sign in the tool's line.
  ASSERT_EQ(std::sscanf(out.c_str() + line,
                        "  step 4: xi_2: %lf  centre: %lf +- %lf [ch.]  FWHM: %lf +- %lf [%%]"
                        "  energy: %lf [keV]",
                        &xi2, &c, &dc, &f, &df, &energy),
            6)
      << out.substr(line);
  EXPECT_TRUE(test::Near(xi2, r.xi_2, 0.0005));
  EXPECT_TRUE(test::Near(c, centre, 0.0005));
  EXPECT_TRUE(test::Near(dc, r.errors[3], 0.0005));
  EXPECT_GT(dc, 0.0);
  // The FWHM and its error are printed as percentages of the fitted centre.
  EXPECT_TRUE(test::Near(f, 100.0 * r.parameters.PeakFwhm / centre, 0.0005));
  EXPECT_TRUE(test::Near(df, 100.0 * r.errors[4] / centre, 0.0005));
  EXPECT_GT(df, 0.0);
  EXPECT_TRUE(test::Near(energy, 661.66 * centre / 500.0, 0.006));
  // Graded by the last xi_2; no refinement failed.
  EXPECT_NE(out.find("\n  In situ Least Squares Fit.\n"), std::string::npos) << out;
  // No step may report a fault anywhere in the output.
  EXPECT_EQ(out.find("fault"), std::string::npos) << out;

  // The summary keeps the last step's values at full precision.
  const std::string summary = test::ReadFile(json);
  // Exact equality below requires that the summary prints enough digits for each double to read
  // back unchanged.
  const std::vector<double> params = LastArray(summary, "params");
  const std::vector<double> errors = LastArray(summary, "errors");
  ASSERT_EQ(params.size(), 5u) << summary;
  ASSERT_EQ(errors.size(), 5u) << summary;
  for (int k = 0; k < FitParameters::kCount; ++k) {
    EXPECT_EQ(params[k], r.parameters[k]) << "parameter " << k;
    EXPECT_EQ(errors[k], r.errors[k]) << "error " << k;
  }
  EXPECT_EQ(Occurrences(summary, "\"fault\":false"), 4u) << summary;
  EXPECT_EQ(Occurrences(summary, "\"fault\":true"), 0u) << summary;
}

TEST_F(FitTool, DefaultsToTwentyRefinementsAndNoEnergyUncalibrated) {
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --fit 440:560 " + wav, &out), 0) << out;
  // Without --refine the tool runs 20 steps, and without settings it prints no energy.
  EXPECT_EQ(Occurrences(out, "  step "), 20u);
  EXPECT_EQ(Occurrences(out, "[keV]"), 0u);
}

TEST_F(FitTool, WithoutFitTheSummaryHasNoFit) {
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --summary " + json + " " + wav), 0);
  // Without --fit the summary has no "fit" key at all.
  EXPECT_EQ(test::ReadFile(json).find("\"fit\""), std::string::npos);
}

TEST_F(FitTool, RefusesBadRangesBeforeProcessing) {
  // Each argument set must end with exit code 2 and a message prefixed with the tool's name. No
  // summary file may be written, which shows the arguments are checked before any processing.
  const char* bad[] = {"--fit 0:2",   "--fit 10:12",   "--fit 1000:1025",
                       "--fit -1:40", "--fit 600:500", "--fit 5",
                       "--fit a:b",   "--refine 3",    "--fit 5:50 --refine -1"};
  for (const char* args : bad) {
    std::string out;
    EXPECT_EQ(
        test::Run(Tool("velantrix-dpp") + " " + args + " --summary " + json + " " + wav, &out), 2)
        << args << ": " << out;
    EXPECT_NE(out.find("velantrix-dpp: "), std::string::npos) << args;
    EXPECT_FALSE(std::filesystem::exists(json)) << args;
  }
}

}  // namespace
}  // namespace vx
