#pragma once

namespace vx {

// Key filters of the numeric edit boxes. A returned '\0' means the key is
// discarded. Keys are taken as signed 8-bit codes: codes 128..255 (negative
// here) never pass.
char DigitKeyFilter(char key);    // '0'..'9' and backspace
char DecimalKeyFilter(char key);  // '0'..'9', backspace and ','; '.' becomes ','

}  // namespace vx
