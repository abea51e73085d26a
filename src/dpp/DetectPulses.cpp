#include "dpp/DetectPulses.h"

#include <cstdio>
#include <optional>

namespace vx {

DetectorWork::DetectorWork()
    : SyncedPulses(std::make_unique<std::array<SyncedPulse, kSyncedPulsesCapacity>>()) {}

namespace {

void ShowSync(Measurement& m, std::int32_t first, std::int32_t tenth) {
  SyncReadout& sync = m.sync;
  sync.SyncPeriod = static_cast<float>((tenth - first) / 9.0);
  if (tenth - first <= 0) {
    sync.Text = "Sync: NOT DETECTED\n";
    sync.SyncFrequency = 0.0f;
  } else {
    sync.SyncFrequency =
        static_cast<float>(1.0 / (static_cast<double>(sync.SyncPeriod) * (1.0 / kSampleRate)));
    char text[64];
    std::snprintf(text, sizeof text, "Sync: %1.2f Hz\n", static_cast<double>(sync.SyncFrequency));
    sync.Text = text;
  }
  sync.Lamp = SyncLamp(sync.SyncFrequency);
}

void BinMossbauer(Measurement& m, const DetectorWork& work) {
  const double P = m.sync.SyncPeriod;
  const double d = kTurnaroundMargin;
  const double half = P / 2.0;
  const double span = half - 2.0 * d;
  std::uint32_t* table = m.MossbauerTable();
  for (std::int32_t n = 1; n <= work.SyncedPulseCount; ++n) {
    const SyncedPulse& p = (*work.SyncedPulses)[n];
    const double t = p.time;
    const int row = (p.height / 8) & 127;
    std::uint32_t* r = table + row * kMossbauerColumns;
    if (d < t && t < half - d) {
      int column = static_cast<int>((t - d) * 512.0 / span);
      if (column > 511) column = 511;  // cannot happen in exact arithmetic
      ++r[column];
    } else if (half + d < t && t < P - d) {
      int c = static_cast<int>((t - half - d) * 512.0 / span);
      if (c > 511) c = 511;
      ++r[1023 - c];
    }
  }
}

void FoldMossbauer(Measurement& m) {
  const std::uint32_t* table = m.MossbauerTable();
  for (int c = 0; c < kMossbauerSpectrumSize; ++c) m.MossbauerSpectrum[c] = 0;
  for (int row = 0; row < 128; ++row) {
    const std::uint32_t* r = table + row * kMossbauerColumns;
    for (int c = 0; c < kMossbauerSpectrumSize; ++c) m.MossbauerSpectrum[c] += r[c] + r[1023 - c];
  }
}

}  // namespace

Rgb SyncLamp(float frequency) {
  Rgb lamp = colors::Red;
  if (frequency > 8.0f && frequency < 12.0f) lamp = colors::Yellow;
  if (frequency > 9.0f && frequency < 11.0f) lamp = colors::Green;
  return lamp;
}

void DetectPulses(std::span<const std::int16_t> x, Measurement& m, const DppSettings& s,
                  const Calibration& calibration, const ActivityState& activity,
                  DetectorWork& work) {
  const std::int32_t n = static_cast<std::int32_t>(x.size());
  std::uint32_t* histogram = m.SpectrumHistogram();
  Counters& counters = m.counters;

  // The activity window in channels; without a usable conversion no pulse counts in it.
  std::optional<std::int32_t> windowLow, windowHigh;
  if (EnergyToChannelUsable(calibration)) {
    windowLow = EnergyToChannel(calibration, activity.Emin);
    windowHigh = EnergyToChannel(calibration, activity.Emax);
  }
  const bool windowUsable = windowLow && windowHigh;

  const std::int32_t minRise = s.MinPulseDuration;
  const std::int32_t maxRise = s.MaxPulseDuration;
  const std::int64_t correctionFrom = 2 * static_cast<std::int64_t>(maxRise);
  const unsigned shift = s.GainShift;
  const std::int32_t minHeight = s.MinPulseHeight;

  std::int32_t baseValue = 0;
  std::int32_t baseIndex = 0;
  std::int32_t edges = 0, latestEdge = 0, firstEdge = 0, tenthEdge = 0;
  std::int32_t synced = 0;
  std::int64_t busy = 0;
  std::int32_t refused = 0;
  bool peakSinceBase = false;
  bool referenceUsed = false;
  std::int32_t* ref = work.RefPulseBuffer.data();
  SyncedPulse* syncedPulses = work.SyncedPulses->data();

  for (std::int32_t i = 1; i <= n - 2; ++i) {
    const std::int32_t prev = x[i - 1];
    const std::int32_t cur = x[i];
    const std::int32_t next = x[i + 1];

    if (prev >= kSyncLevel && cur < kSyncLevel && next < kSyncLevel &&
        prev - cur > kSyncEdgeMinDrop) {
      latestEdge = i;
      ++edges;
      if (edges == 1) firstEdge = i;
      if (edges == 10) tenthEdge = i;
    }

    if (cur <= prev && next > cur) {
      baseValue = cur;
      baseIndex = i;
      peakSinceBase = false;
      continue;
    }
    if (!(cur >= prev && next < cur)) continue;

    // A peak: edge height measurement with pile-up correction.
    const std::int32_t rise = i - baseIndex;
    const bool firstPeak = !peakSinceBase;
    peakSinceBase = true;
    if (rise < minRise || rise > maxRise) {
      // A short front needs more height than noise reaches to count as a cut-short pulse.
      const std::int32_t least = rise < minRise ? kRefusedShortHeightFactor * minHeight : minHeight;
      if (firstPeak && ShiftHeight(cur - baseValue, shift) >= least) ++refused;
      continue;
    }
    std::int32_t corr = 0;
    if (i > correctionFrom) corr = x[baseIndex - rise] - x[baseIndex];
    const std::int32_t height = ShiftHeight(corr + cur - baseValue, shift);
    if (height < minHeight) continue;

    if (height >= 0 && height <= 1023) ++histogram[height];

    if (edges >= 1 && edges <= 9 && synced < kSyncedPulsesCapacity - 1) {
      const double vertex = (0.5 * prev - 0.5 * next) / static_cast<double>(prev - 2 * cur + next);
      ++synced;
      syncedPulses[synced].height = height;
      syncedPulses[synced].time = static_cast<float>(vertex + (i - latestEdge));
    }

    if (windowUsable && *windowLow <= height && height <= *windowHigh)
      counters.WindowCounts += 1.0f;

    ++counters.TotalPulses;
    ++counters.LastSecPulses;
    busy += rise;

    if (i > 100 && i < n - 100) {
      if (!referenceUsed) {
        work.RefPulseBuffer.fill(0);
        referenceUsed = true;
      }
      const std::int16_t* window = x.data() + i - 100;
      for (int k = 0; k < kRefPulseWindow; ++k) ref[k] += window[k];
    }
  }

  if (referenceUsed) {
    double* sums = m.RefPulseSum();
    for (int k = 0; k < kRefPulseWindow; ++k) sums[k] += ref[k];
  }

  work.SyncedPulseCount = synced;
  work.SyncEdgeCount = edges;
  work.BusySamples = busy;
  work.RefusedPulses = refused;
  ShowSync(m, firstEdge, tenthEdge);
  BinMossbauer(m, work);
  FoldMossbauer(m);
}

}  // namespace vx
