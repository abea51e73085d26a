// The peak fit as velantrix-dpp runs it on a recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Tool;

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class FitTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(Tool("velantrix-dpp"))) << "build velantrix-dpp first";
    ASSERT_EQ(test::Run(Tool("velantrix-gen") + " " + wav +
                        " --seconds 12 --rate 400 --line 500:1:6" + " --sync 0"),
              0);
  }
  test::TempDir dir;
  std::string wav = dir.file("peak.wav");
  std::string json = dir.file("summary.json");
};

TEST_F(FitTool, RefinesOnTheFinalSpectrumAndShowsEnergyWhenCalibrated) {
  const std::string ini = dir.file("settings.ini");
  test::WriteFile(ini, "[Calibration]\nch1=0\nE1=0\nch2=500\nE2=661.66\nok=1\n");
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --settings " + ini + " --fit 440:560 --refine 4" +
                          " --summary " + json + " " + wav,
                      &out),
            0)
      << out;
  EXPECT_NE(out.find("Fit over channels 440..560"), std::string::npos) << out;
  EXPECT_NE(out.find("xi_2: "), std::string::npos);
  EXPECT_EQ(Occurrences(out, "  step "), 4u) << out;
  EXPECT_EQ(Occurrences(out, "[keV]"), 4u) << out;

  const std::string summary = test::ReadFile(json);
  EXPECT_NE(summary.find("\"fit\":{\"seed\":["), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"seed_xi2\":"), std::string::npos);
  EXPECT_EQ(Occurrences(summary, "\"fault\":false"), 4u) << summary;
  EXPECT_EQ(Occurrences(summary, "\"params\":["), 4u);
  EXPECT_EQ(Occurrences(summary, "\"errors\":["), 4u);
}

TEST_F(FitTool, DefaultsToTwentyRefinementsAndNoEnergyUncalibrated) {
  std::string out;
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --fit 440:560 " + wav, &out), 0) << out;
  EXPECT_EQ(Occurrences(out, "  step "), 20u);
  EXPECT_EQ(Occurrences(out, "[keV]"), 0u);
}

TEST_F(FitTool, WithoutFitTheSummaryHasNoFit) {
  ASSERT_EQ(test::Run(Tool("velantrix-dpp") + " --summary " + json + " " + wav), 0);
  EXPECT_EQ(test::ReadFile(json).find("\"fit\""), std::string::npos);
}

TEST_F(FitTool, RefusesBadRangesBeforeProcessing) {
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
