#pragma once
#include <cstdint>
#include <string>

#include "common/WallClock.h"
#include "dpp/Measurement.h"

namespace vx {

// A measurement that stops itself: after the buffer whose detection reaches
// a real time, a live time or a number of counts of the spectrum (all since
// the last clearing).
enum class PresetKind { None, RealTime, LiveTime, TotalCounts, SelectionCounts };

struct MeasurementPreset {
  PresetKind Kind = PresetKind::None;
  double Limit = 0.0;  // seconds or counts
  bool AutoSave = false;
  // strftime fields (%Y, %m, %d, %H, %M, %S) for the moment the preset is
  // reached; the extension picks the spectrum file's format.
  std::string Pattern = "spectrum-%Y-%m-%d-%H%M%S.n42";
};

struct PresetProgress {
  bool Reached = false;
  double Value = 0.0;      // what the preset counts, now
  double Remaining = 0.0;  // down to 0
  std::string Text;        // "Preset: 12.0 s to go" and the like
};

// Where the measurement stands against the preset; `selectionCounts` are the
// spectrum's counts in the selected channels (0 without a selection).
PresetProgress CheckPreset(const MeasurementPreset& p, const Measurement& m,
                           std::uint64_t selectionCounts);

// The pattern's date and time fields filled in for `t` (its own wall clock).
std::string PresetFileName(const std::string& pattern, const WallTime& t);

}  // namespace vx
