// velantrix-dpp loads the sound-card backend only to capture: processing a
// file must not even map Qt, which costs most of its start-up time.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace vx {
namespace {

TEST(ToolStartUp, ProcessingAFileLoadsNoQt) {
  test::TempDir dir;
  std::string out;
  ASSERT_EQ(test::Run(test::Tool("velantrix-gen") + " " + dir.file("a.wav") + " --seconds 1", &out),
            0)
      << out;
  // The dynamic loader names every library it opens.
  ASSERT_EQ(test::Run("LD_DEBUG=libs " + test::Tool("velantrix-dpp") + " --spectrum " +
                          dir.file("a.csv") + " " + dir.file("a.wav"),
                      &out),
            0)
      << out;
  ASSERT_NE(out.find("libsndfile"), std::string::npos) << out;  // the listing is there
  EXPECT_EQ(out.find("libQt"), std::string::npos) << out;
}

TEST(ToolStartUp, AToolWithoutItsCaptureModuleRefusesToCapture) {
  // Copied away from its module, the tool still processes files and says why
  // it cannot list or capture, instead of failing some other way.
  test::TempDir dir;
  const std::string tool = dir.file("velantrix-dpp");
  std::filesystem::copy_file(test::Tool("velantrix-dpp"), tool);
  std::string out;
  EXPECT_EQ(test::Run(tool + " --list-devices", &out), 2) << out;
  EXPECT_NE(out.find("sound input"), std::string::npos) << out;
  EXPECT_EQ(test::Run(tool + " --capture -1 --seconds 1", &out), 2) << out;
  EXPECT_NE(out.find("sound input"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx
