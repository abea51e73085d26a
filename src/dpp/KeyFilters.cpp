/*
 * Key filters for the edit boxes: digits and backspace pass, and '\0' tells the caller to drop any
 * other key.
 */
#include "dpp/KeyFilters.h"

namespace vx {

namespace {
constexpr char kBackspace = 8;
bool IsDigit(char key) {
  return key >= '0' && key <= '9';
}
}  // namespace

char DigitKeyFilter(char key) {
  if (IsDigit(key) || key == kBackspace) return key;
  return '\0';
}

char DecimalKeyFilter(char key) {
  if (IsDigit(key) || key == kBackspace || key == ',') return key;
  // Both decimal separators end up as a comma.
  if (key == '.') return ',';
  return '\0';
}

}  // namespace vx
