/*
 * Reports how far a measurement has come against its stopping preset, and names the file for an
 * automatic save. CheckPreset picks the quantity by the preset's kind: the spectrum clock's real
 * or live time, the summed histogram, or the caller's selection counts. It compares that with the
 * limit and phrases the result. PresetFileName fills a wall-clock time into a strftime pattern.
 */
#include "acquisition/MeasurementPreset.h"

#include <algorithm>
#include <ctime>

#include "common/Format.h"

namespace vx {

PresetProgress CheckPreset(const MeasurementPreset& p, const Measurement& m,
                           std::uint64_t selectionCounts) {
  PresetProgress r;
  const char* unit = "";
  switch (p.Kind) {
    case PresetKind::None:
      // No preset returns the defaults: not reached, value 0, empty text.
      return r;
    case PresetKind::RealTime:
      r.Value = m.spectrumClock.RealTime;
      unit = "s real time";
      break;
    case PresetKind::LiveTime:
      r.Value = m.spectrumClock.LiveTime;
      unit = "s live time";
      break;
    case PresetKind::TotalCounts: {
      std::uint64_t total = 0;
      const std::uint32_t* h = m.SpectrumHistogram();
      // The sum is kept in 64 bits so that many full channels cannot overflow it.
      for (int c = 0; c < kSpectrumChannels; ++c) total += h[c];
      r.Value = static_cast<double>(total);
      unit = "counts";
      break;
    }
    case PresetKind::SelectionCounts:
      r.Value = static_cast<double>(selectionCounts);
      unit = "counts in the selection";
      break;
  }
  // A limit of 0 is reached at once, and an overshoot shows 0 remaining. Example: a limit of 300
  // with 287.4 s of real time gives "Preset: 12.6 s real time to go".
  r.Reached = r.Value >= p.Limit;
  r.Remaining = std::max(0.0, p.Limit - r.Value);
  const bool seconds = p.Kind == PresetKind::RealTime || p.Kind == PresetKind::LiveTime;
  r.Text = r.Reached ? Format("Preset reached: %.*f %s", seconds ? 1 : 0, p.Limit, unit)
                     : Format("Preset: %.*f %s to go", seconds ? 1 : 0, r.Remaining, unit);
  return r;
}

std::string PresetFileName(const std::string& pattern, const WallTime& t) {
  const std::time_t seconds = static_cast<std::time_t>(t.wallSeconds);
  std::tm tm{};
  // gmtime_r adds no time-zone offset, so the seconds are formatted as they stand.
  gmtime_r(&seconds, &tm);  // wallSeconds already hold the wall clock's own time
  char out[512];
  const std::size_t n = std::strftime(out, sizeof out, pattern.c_str(), &tm);
  // strftime gives 0 when the result does not fit in 512 bytes or is empty; the raw pattern is
  // used then.
  return n > 0 ? std::string(out, n) : pattern;
}

}  // namespace vx
