/*
 * Checks the byte layout that BigFileBytes makes from the Mossbauer table, and the result
 * WriteBigFile reports for a save, an overwrite and two failures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/Constants.h"
#include "io/BigFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

TEST(BigFile, RowMajorLittleEndianWithAnEmptyLastRow) {
  std::vector<std::uint32_t> table(kMossbauerTableSize, 0);
  table[0] = 1;
  table[3 * kMossbauerColumns + 5] = 0x01020304;
  table[127 * kMossbauerColumns + 1023] = 0xFFFFFFFF;
  const std::string bytes = BigFileBytes(table.data());
  // 528384 bytes are 129 rows of 4096 bytes: 128 rows of 1024 four-byte cells, then one row of
  // zeros, which the last loop checks.
  ASSERT_EQ(bytes.size(), 528384u);
  auto at = [&](std::size_t offset) { return static_cast<unsigned char>(bytes[offset]); };
  EXPECT_EQ(at(0), 1);
  // Cell 5 of row 3 starts at 3 * 4096 + 4 * 5 = 12308, with its least significant byte first.
  const std::size_t o = 4096 * 3 + 4 * 5;
  EXPECT_EQ(at(o), 0x04);
  EXPECT_EQ(at(o + 1), 0x03);
  EXPECT_EQ(at(o + 2), 0x02);
  EXPECT_EQ(at(o + 3), 0x01);
  EXPECT_EQ(at(4096 * 127 + 4092), 0xFF);
  for (std::size_t i = 4096 * 128; i < bytes.size(); ++i) ASSERT_EQ(at(i), 0) << i;
}

TEST(BigFile, SavedOverwrittenAndFailures) {
  test::TempDir dir;
  std::vector<std::uint32_t> table(kMossbauerTableSize, 7);
  const std::string path = dir.file("run");  // no extension is added
  test::WriteFile(path, "an older, shorter file");
  EXPECT_EQ(WriteBigFile(path, table.data()), BigSaveResult::Saved);
  EXPECT_EQ(test::ReadFile(path), BigFileBytes(table.data()));

  // A missing folder fails at the open, while /dev/full opens but fails the write.
  EXPECT_EQ(WriteBigFile(dir.file("no/such/folder.big"), table.data()), BigSaveResult::OpenFailed);
  // A full disk is a failed save, not a saved file.
  EXPECT_EQ(WriteBigFile("/dev/full", table.data()), BigSaveResult::WriteFailed);
}

}  // namespace
}  // namespace vx
