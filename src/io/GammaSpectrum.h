#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/WallClock.h"

namespace vx {

// A pulse-height spectrum as the spectrum files carry it, independent of the
// format. Conventions of every reader and writer:
//  - channel c holds the pulses of height c (counts[0] is height 0);
//  - `energyCoefficients` is the polynomial a0 + a1*c + a2*c^2 + ... in the
//    channel number c, giving the energy in keV of channel c's lower edge;
//    empty when the spectrum is not calibrated;
//  - realTime is the counted time of the spectrum in seconds, liveTime the
//    part of it the detector was ready (equal to realTime for our own spectra).
struct GammaSpectrum {
  std::vector<std::uint64_t> counts;
  double realTime = 0.0;
  double liveTime = 0.0;
  std::optional<WallTime> start;
  std::vector<double> energyCoefficients;
  std::string title;                 // a one-line description (SPE $SPEC_ID, N42 remark)
  std::vector<std::string> remarks;  // instrument information, settings, one per line
  // The folded Mossbauer spectrum where the file carries one (empty otherwise).
  std::vector<std::uint64_t> mossbauer;

  bool Calibrated() const { return !energyCoefficients.empty(); }
  // The energy of channel c's lower edge; only meaningful when calibrated.
  double EnergyAt(double c) const;
  std::uint64_t TotalCounts() const;
};

// Readers refuse more channels than this: far above any instrument's
// 16384, low enough that a malformed header cannot make us allocate gigabytes.
inline constexpr std::size_t kMaxSpectrumChannels = 65536;

// A file that cannot be read as a spectrum. what() names the file, the place
// (line or element) and what is wrong.
class SpectrumFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Calibration coefficients that are all zero (or give every channel the same
// energy) mean "not calibrated" in several programs' files; this empties them.
void DropUnusableCalibration(GammaSpectrum& s);

// One count as a text: a non-negative whole number (also written as "12.0"
// or "1.2E+01"), at most 2^53. Nothing otherwise.
std::optional<std::uint64_t> ParseCount(std::string_view text);
// A floating-point number, the whole text. Nothing otherwise.
std::optional<double> ParseNumber(std::string_view text);

// Shortest decimal text that reads back to the same double.
std::string ExactNumber(double v);

// The 1-based line of byte `offset` in `text`.
std::size_t LineOf(std::string_view text, std::size_t offset);

}  // namespace vx
