#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/Constants.h"
#include "common/Rgb.h"
#include "common/WallClock.h"

namespace vx {

// Counters of the running measurement.
struct Counters {
  std::uint32_t TotalPulses = 0;
  std::uint32_t LastSecPulses = 0;
  float WindowCounts = 0.0f;
  float TotalTime = 0.0f;    // seconds, one per detected buffer
  float LastSecTime = 0.0f;  // delivered seconds since the last-second rate was shown
  double LiveTime = 0.0;     // live seconds within TotalTime (dpp/LiveTime.h); restarts with it
};

// What the sync measurement shows: the label text and the lamp colour.
struct SyncReadout {
  // Room for the longest text up front, so that no buffer ever allocates for it.
  SyncReadout() { Text.reserve(32); }
  std::string Text = "Sync: ---";
  Rgb Lamp{0, 120, 215};  // the lamp starts in the highlight colour
  float SyncFrequency = 0.0f;
  float SyncPeriod = 0.0f;
};

// The counted time of the spectrum itself. It advances with every buffer the
// detector ran on, like TotalTime, but only clearing the histogram resets it
// (an activity-window edit restarts TotalTime, not the spectrum). Start is the
// moment of the last clearing, or of start-up. LiveTime advances with it by
// each buffer's live time (dpp/LiveTime.h); LiveTimeReliable stays false from
// the first buffer whose correction cannot be trusted until the next clearing.
struct SpectrumClock {
  double RealTime = 0.0;  // seconds
  WallTime Start;
  double LiveTime = 0.0;  // seconds
  bool LiveTimeReliable = true;
};

// Everything that grows from buffer to buffer. Allocated once; large arrays
// live on the heap so the owner can be a plain member.
struct Measurement {
  Measurement();

  std::unique_ptr<std::array<std::uint32_t, kHistogramSize>> SpectrumHistogramStore;
  std::unique_ptr<std::array<double, kRefPulseSize>> RefPulseSumStore;
  std::unique_ptr<std::array<std::uint32_t, kMossbauerTableSize>> MossbauerTableStore;
  // The table folded about its middle: channel c sums columns c and 1023 - c
  // of rows 0..127. Kept up to date as pulses are binned; whoever writes the
  // table directly must keep it in step.
  std::array<std::uint32_t, kMossbauerSpectrumSize> MossbauerSpectrum{};
  Counters counters;
  SyncReadout sync;
  SpectrumClock spectrumClock;

  std::uint32_t* SpectrumHistogram() { return SpectrumHistogramStore->data(); }
  const std::uint32_t* SpectrumHistogram() const { return SpectrumHistogramStore->data(); }
  double* RefPulseSum() { return RefPulseSumStore->data(); }
  const double* RefPulseSum() const { return RefPulseSumStore->data(); }
  // Row-major, 129 rows of 1024 columns.
  std::uint32_t* MossbauerTable() { return MossbauerTableStore->data(); }
  const std::uint32_t* MossbauerTable() const { return MossbauerTableStore->data(); }

  // The clear command: histogram, reference pulse, TotalPulses, TotalTime,
  // WindowCounts and the whole Mossbauer table with its folded spectrum; the
  // spectrum clock and its live time restart now.
  // LastSecPulses and LastSecTime stay.
  void Clear();
};

}  // namespace vx
