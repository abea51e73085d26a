#pragma once
#include <cstdint>
#include <string>

namespace vx {

// "channel,count" then one line per channel 0..1023.
std::string SpectrumCsv(const std::uint32_t* histogram);

}  // namespace vx
