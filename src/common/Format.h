#pragma once
#include <string>

namespace vx {

// printf-style formatting into a std::string; the readout texts are printf formats.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vx
