/*
 * Converts between the running Measurement and the file-level GammaSpectrum. MeasuredSpectrum
 * copies out the histogram, the spectrum clock, the calibration as line coefficients and
 * descriptive remarks. LoadMeasurement first checks a spectrum against the measurement's fixed
 * channel count and 32-bit counters. Only then does it clear and fill the measurement and rebuild
 * a two-point calibration from the spectrum's energy function.
 */
#include "io/MeasuredSpectrum.h"

#include <algorithm>
#include <cmath>

#include "common/Constants.h"

#ifndef VELANTRIX_VERSION
// Builds that do not define the version still compile, and their remarks say "unknown".
#define VELANTRIX_VERSION "unknown"
#endif

namespace vx {

std::vector<double> CalibrationCoefficients(const Calibration& c) {
  if (!c.InForce || !ChannelToEnergyUsable(c)) return {};
  // Computed in double from the float points. Example: channels 100 and 600 at 59.5 and 661.7 keV
  // give slope 602.2/500 = 1.2044 and intercept 59.5 - 120.44 = -60.94.
  const double slope = (static_cast<double>(c.E2) - c.E1) / (static_cast<double>(c.ch2) - c.ch1);
  return {c.E1 - c.ch1 * slope, slope};
}

GammaSpectrum MeasuredSpectrum(const Measurement& m, const Calibration& calibration,
                               const DppSettings& settings, const std::string& inputName) {
  GammaSpectrum s;
  const std::uint32_t* h = m.SpectrumHistogram();
  s.counts.assign(h, h + kSpectrumChannels);
  s.realTime = m.spectrumClock.RealTime;
  s.liveTime = m.spectrumClock.LiveTime;
  s.start = m.spectrumClock.Start;
  s.energyCoefficients = CalibrationCoefficients(calibration);
  s.title = "Velantrix pulse-height spectrum";
  s.remarks = {
      "Program: Velantrix " VELANTRIX_VERSION,
      "Input: " + inputName,
      "DPP: MinPulseHeight " + std::to_string(settings.MinPulseHeight) + ", MinPulseDuration " +
          std::to_string(settings.MinPulseDuration) + ", MaxPulseDuration " +
          std::to_string(settings.MaxPulseDuration) + ", LPF " + (settings.LpfOn ? "on" : "off") +
          " " + ExactNumber(settings.LPF_Hz) + " Hz, GainShift " +
          std::to_string(settings.GainShift),
      std::string("Live time from the detector's own dead time (mean pulse rise, "
                  "paralyzable model)") +
          (m.spectrumClock.LiveTimeReliable ? "." : "; past the rate where it can be trusted."),
  };
  // An all-zero Mossbauer spectrum stays empty, so a written file leaves it out.
  if (std::any_of(m.MossbauerSpectrum.begin(), m.MossbauerSpectrum.end(),
                  [](std::uint32_t v) { return v != 0; }))
    s.mossbauer.assign(m.MossbauerSpectrum.begin(), m.MossbauerSpectrum.end());
  return s;
}

void LoadMeasurement(const GammaSpectrum& s, const std::string& name, Measurement& m,
                     Calibration& calibration) {
  // All checks come before m.Clear(), so a rejected spectrum leaves m and calibration as they
  // were.
  if (s.counts.size() > static_cast<std::size_t>(kSpectrumChannels))
    throw SpectrumFileError(name + ": " + std::to_string(s.counts.size()) +
                            " channels; a measurement holds at most " +
                            std::to_string(kSpectrumChannels));
  for (std::size_t c = 0; c < s.counts.size(); ++c)
    if (s.counts[c] > UINT32_MAX)
      throw SpectrumFileError(name + ": channel " + std::to_string(c) + " holds " +
                              std::to_string(s.counts[c]) + " counts, more than a channel holds");
  // Every channel can fit while the sum does not, because TotalPulses is 32-bit.
  if (s.TotalCounts() > UINT32_MAX)
    throw SpectrumFileError(name + ": " + std::to_string(s.TotalCounts()) +
                            " counts in all, more than the pulse counter holds");
  m.Clear();
  std::copy(s.counts.begin(), s.counts.end(), m.SpectrumHistogram());
  m.counters.TotalPulses = static_cast<std::uint32_t>(s.TotalCounts());
  m.counters.TotalTime = static_cast<float>(s.realTime);
  m.counters.LiveTime = s.liveTime;
  m.spectrumClock.RealTime = s.realTime;
  m.spectrumClock.LiveTime = s.liveTime;
  if (s.start) m.spectrumClock.Start = *s.start;
  // A Mossbauer spectrum of another length, or one with a count too large for 32 bits, is skipped
  // rather than treated as an error.
  if (s.mossbauer.size() == m.MossbauerSpectrum.size()) {
    bool fits = true;
    for (std::uint64_t v : s.mossbauer) fits = fits && v <= UINT32_MAX;
    if (fits) std::copy(s.mossbauer.begin(), s.mossbauer.end(), m.MossbauerSpectrum.begin());
  }
  calibration = Calibration{};
  if (s.Calibrated()) {
    // last is the final channel index, kept at 1 or more so the two points differ: 1024 channels
    // give 1023, and one channel or none give 1.
    const double last = static_cast<double>(std::max<std::size_t>(s.counts.size(), 2) - 1);
    calibration.ch1 = 0.0f;
    calibration.E1 = static_cast<float>(s.EnergyAt(0.0));
    calibration.ch2 = static_cast<float>(last);
    calibration.E2 = static_cast<float>(s.EnergyAt(last));
    calibration.InForce = true;
  }
}

}  // namespace vx
