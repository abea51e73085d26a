/*
 * Places a loaded spectrum on the measurement's channels. It copies counts channel by channel, or,
 * when the channel counts differ and both sides carry a rising calibration, shares each reference
 * channel's counts among the measurement channels its energy overlaps. The placed counts stay
 * unscaled: ReferenceScale converts them to the measurement's counted time for drawing, for the
 * comparison sums and for the legend. CompareWithReference sums both spectra over an inclusive
 * channel range and combines their Poisson uncertainties.
 */
#include "analysis/ReferenceSpectrum.h"

#include <algorithm>
#include <cmath>

#include "common/Format.h"

namespace vx {

namespace {

// Energy of the lower edge of channel c under `a` (constant term first).
double Energy(std::span<const double> a, double c) {
  double e = 0.0;
  // Horner's rule from the highest coefficient down: for a = {1, 2, 3} at c = 2, e goes 3, then
  // 3*2+2 = 8, then 8*2+1 = 17; an empty polynomial gives 0.
  for (auto k = a.rbegin(); k != a.rend(); ++k) e = e * c + *k;
  return e;
}

// True when the polynomial rises over the channel edges 0..n (so energy
// intervals map to channel intervals one to one).
bool Rising(std::span<const double> a, std::size_t n) {
  double previous = Energy(a, 0.0);
  for (std::size_t c = 1; c <= n; ++c) {
    const double e = Energy(a, static_cast<double>(c));
    // Written as a negation so that a NaN energy also fails; equal neighbouring edges count as not
    // rising.
    if (!(e > previous)) return false;
    previous = e;
  }
  return true;
}

}  // namespace

std::optional<ReferenceSpectrum> PlaceReference(const GammaSpectrum& reference,
                                                const std::string& name,
                                                std::span<const double> measurementCoefficients,
                                                std::size_t measurementChannels, std::string* why) {
  ReferenceSpectrum r;
  r.name = name;
  r.realTime = reference.realTime;
  r.channels.assign(measurementChannels, 0.0);
  const std::size_t n = reference.counts.size();
  const bool bothCalibrated = reference.Calibrated() && !measurementCoefficients.empty();
  // Equal channel counts go channel by channel even when both calibrations differ; unequal counts
  // without both calibrations fall through to the copy below.
  if (n != measurementChannels && bothCalibrated) {
    if (!Rising(reference.energyCoefficients, n) ||
        !Rising(measurementCoefficients, measurementChannels)) {
      *why = name +
             ": its or the measurement's energy calibration does not rise with the "
             "channel number; cannot compare by energy";
      return std::nullopt;
    }
    r.byEnergy = true;
    // Both edge lists rise: walk them together and share each reference
    // channel's counts in proportion to the overlapping energy.
    std::size_t m = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const double lo = reference.EnergyAt(static_cast<double>(k));
      const double hi = reference.EnergyAt(static_cast<double>(k + 1));
      const double counts = static_cast<double>(reference.counts[k]);
      while (m < measurementChannels &&
             Energy(measurementCoefficients, static_cast<double>(m + 1)) <= lo)
        ++m;
      for (std::size_t j = m; j < measurementChannels; ++j) {
        const double mlo = Energy(measurementCoefficients, static_cast<double>(j));
        const double mhi = Energy(measurementCoefficients, static_cast<double>(j + 1));
        if (mlo >= hi) break;
        const double overlap = std::min(hi, mhi) - std::max(lo, mlo);
        // Example: a reference channel spanning 10..12 keV with 100 counts, over measurement
        // channels 9..11 and 11..13, overlaps each by 1 keV, so each gets 100*1/2 = 50. Counts
        // beyond the measurement's energy range are dropped.
        if (overlap > 0.0) r.channels[j] += counts * overlap / (hi - lo);
      }
    }
    return r;
  }
  // Only a reference with more channels fails; a shorter one is copied and the channels above it
  // stay 0.
  if (n > measurementChannels) {
    *why = name + ": " + std::to_string(n) + " channels do not fit in the " +
           std::to_string(measurementChannels) +
           " of the measurement, and without an energy calibration in both it cannot be shown "
           "by energy";
    return std::nullopt;
  }
  for (std::size_t c = 0; c < n; ++c) r.channels[c] = static_cast<double>(reference.counts[c]);
  return r;
}

double ReferenceScale(const ReferenceSpectrum& r, double measurementTime) {
  // Example: 60 s measured against a 3600 s reference gives 0.0167; a time of zero or less leaves
  // the counts unscaled.
  return r.realTime > 0.0 ? measurementTime / r.realTime : 1.0;
}

std::vector<double> ScaledReference(const ReferenceSpectrum& r, double measurementTime) {
  const double f = ReferenceScale(r, measurementTime);
  std::vector<double> scaled(r.channels);
  for (double& v : scaled) v *= f;
  return scaled;
}

ReferenceComparison CompareWithReference(std::span<const std::uint32_t> histogram,
                                         const ReferenceSpectrum& r, double measurementTime,
                                         std::size_t begin, std::size_t end) {
  ReferenceComparison c;
  double reference = 0.0;
  // The end is clipped to the last channel of both arrays; begin is not clipped, and begin > end
  // sums nothing, leaving every field 0.
  end = std::min({end, histogram.size() - 1, r.channels.size() - 1});
  for (std::size_t k = begin; k <= end; ++k) {
    c.gross += histogram[k];
    reference += r.channels[k];
  }
  const double f = ReferenceScale(r, measurementTime);
  c.grossSigma = std::sqrt(c.gross);
  c.scaled = f * reference;
  // The sigma uses the unscaled reference sum: 900 counts at factor 0.5 give 450 with sigma 0.5*30
  // = 15.
  c.scaledSigma = f * std::sqrt(reference);
  c.net = c.gross - c.scaled;
  // Example: gross 1234 (sigma 35.1) minus scaled 450 (sigma 15) gives net 784 with sigma
  // sqrt(35.1^2 + 15^2), about 38.2.
  c.netSigma = std::hypot(c.grossSigma, c.scaledSigma);
  return c;
}

std::string ReferenceLegend(const ReferenceSpectrum& r, double measurementTime) {
  std::string text = "Reference: " + r.name;
  if (r.realTime > 0.0)
    text += Format(", %.0f s, x %.4g", r.realTime, ReferenceScale(r, measurementTime));
  else
    text += ", no time, not scaled";
  if (r.byEnergy) text += ", by energy";
  return text;
}

std::string ComparisonText(const ReferenceComparison& c, std::size_t begin, std::size_t end) {
  return Format(
      "Gross %.0f \xC2\xB1 %.1f  Reference %.1f \xC2\xB1 %.1f  Net %.1f \xC2\xB1 %.1f counts (ch. "
      "%zu..%zu)",
      c.gross, c.grossSigma, c.scaled, c.scaledSigma, c.net, c.netSigma, begin, end);
}

}  // namespace vx
