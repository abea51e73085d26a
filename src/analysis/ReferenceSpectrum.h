#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/GammaSpectrum.h"

namespace vx {

// A spectrum loaded for comparison (a background, a known source), placed on
// the measurement's channels. Built once when the file is opened; the live
// measurement is compared with it at every drawing.
struct ReferenceSpectrum {
  std::string name;              // the file name, for the legend
  double realTime = 0.0;         // its counted time, 0 when the file states none
  bool byEnergy = false;         // rebinned through both calibrations
  std::vector<double> channels;  // counts per measurement channel, unscaled
};

// Places `reference` on `measurementChannels` channels. A spectrum with the
// measurement's channel count goes channel by channel; one with another count
// goes by energy when both are calibrated (each reference channel's counts
// shared among the measurement channels its energy interval overlaps), and
// channel by channel when it fits. Otherwise nothing, with the reason in `why`.
// `measurementCoefficients` is the measurement's calibration polynomial
// (lower edges), empty when none is in force.
std::optional<ReferenceSpectrum> PlaceReference(const GammaSpectrum& reference,
                                                const std::string& name,
                                                std::span<const double> measurementCoefficients,
                                                std::size_t measurementChannels, std::string* why);

// The reference's counts scaled to the measurement's counted time: the
// factor measurementTime / reference time, 1 when the reference has no time.
double ReferenceScale(const ReferenceSpectrum& r, double measurementTime);
// Its channels times that factor: what is drawn.
std::vector<double> ScaledReference(const ReferenceSpectrum& r, double measurementTime);

// The comparison over the channels begin..end (inclusive): the measurement's
// gross counts, the reference's counts scaled to the measurement's time and
// the net counts, each with its one-sigma (Poisson) uncertainty:
// sigma(gross) = sqrt(gross), sigma(scaled) = factor * sqrt(reference counts),
// sigma(net) = sqrt(sigma(gross)^2 + sigma(scaled)^2).
struct ReferenceComparison {
  double gross = 0.0, grossSigma = 0.0;
  double scaled = 0.0, scaledSigma = 0.0;
  double net = 0.0, netSigma = 0.0;
};
ReferenceComparison CompareWithReference(std::span<const std::uint32_t> histogram,
                                         const ReferenceSpectrum& r, double measurementTime,
                                         std::size_t begin, std::size_t end);

// The legend's line: "Reference: bg.n42, 3600 s, x 0.0167" (or "no time,
// not scaled"; ", by energy" when rebinned).
std::string ReferenceLegend(const ReferenceSpectrum& r, double measurementTime);
// "Gross 1234 ± 35.1  Reference 567.0 ± 12.3  Net 667.0 ± 37.2 counts (ch. 100..200)"
std::string ComparisonText(const ReferenceComparison& c, std::size_t begin, std::size_t end);

}  // namespace vx
