#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "display/Surface.h"

namespace vx {

// One detected buffer of the count-rate history.
struct RatePoint {
  std::int64_t Buffer = 0;  // detected buffers since start-up, from 1
  double RealTime = 0.0;    // seconds of signal the buffer held
  double LiveTime = 0.0;    // its live time, seconds
  std::uint32_t Total = 0;  // pulses counted in it
  // Pulses counted into the selected channels, while a selection stands.
  std::optional<std::uint32_t> InSelection;
};

// The counts of the last detected buffers, up to an hour of them. Owned by the
// window's history view; user-interface thread only.
class RateHistory {
 public:
  static constexpr std::size_t kCapacity = 3600;

  void Add(RatePoint p);
  const std::deque<RatePoint>& Points() const { return points_; }

 private:
  std::deque<RatePoint> points_;
};

// The sum of histogram channels begin .. end-1 (end at most 1024).
std::uint64_t CountsIn(const std::uint32_t* histogram, std::uint32_t begin, std::uint32_t end);

// The strip chart: counts per second of each buffer (its counts divided by its
// real time), the oldest on the left, the newest at the right edge, one
// buffer per pixel column as far as the surface is wide; the total in blue,
// the selection's in red where it stood; a scale from 0 to the largest rate
// shown, labelled.
void DrawRateHistory(Surface& s, const RateHistory& history);

}  // namespace vx
