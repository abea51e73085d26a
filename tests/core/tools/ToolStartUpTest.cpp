// velantrix-dpp loads the sound-card backend only to capture: processing a
// file must not even map Qt, which costs most of its start-up time.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vx
