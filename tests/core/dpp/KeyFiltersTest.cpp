/*
 * For each key in the table, checks what the digit filter and the decimal filter return: the key
 * itself to pass it, 0 to discard it, or a comma in place of the point for the decimal filter.
 */
#include <gtest/gtest.h>

#include "dpp/KeyFilters.h"

namespace vx {
namespace {

TEST(KeyFilters, PassChangeOrDiscard) {
  struct Case {
    char key;
    char digit;    // what DigitKeyFilter returns
    char decimal;  // what DecimalKeyFilter returns
  };
  const Case cases[] = {
      {'0', '0', '0'},
      {'9', '9', '9'},
      {8, 8, 8},
      {',', 0, ','},
      {'.', 0, ','},
      {'-', 0, 0},
      {'a', 0, 0},
      {13, 0, 0},
      {' ', 0, 0},
      {'e', 0, 0},
      {static_cast<char>(0xB1), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigitKeyFilter(c.key), c.digit) << "key " << int(c.key);
    EXPECT_EQ(DecimalKeyFilter(c.key), c.decimal) << "key " << int(c.key);
  }
}

}  // namespace
}  // namespace vx
