/*
 * Writes a histogram of exactly kSpectrumChannels entries as CSV: a "channel,count" header, then
 * one row per channel from 0 upward.
 */
#include "io/SpectrumCsv.h"

#include "common/Constants.h"

namespace vx {

std::string SpectrumCsv(const std::uint32_t* histogram) {
  std::string out = "channel,count\n";
  out.reserve(16 * kSpectrumChannels);
  for (int c = 0; c < kSpectrumChannels; ++c) {
    out += std::to_string(c);
    out += ',';
    out += std::to_string(histogram[c]);
    out += '\n';
  }
  return out;
}

}  // namespace vx
