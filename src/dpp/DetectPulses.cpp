#include "dpp/DetectPulses.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vx {

DetectorWork::DetectorWork()
    : SyncedPulses(std::make_unique<std::array<SyncedPulse, kSyncedPulsesCapacity>>()) {}

namespace {

void ShowSync(Measurement& m, std::int32_t first, std::int32_t tenth) {
  SyncReadout& sync = m.sync;
  sync.SyncPeriod = static_cast<float>((tenth - first) / 9.0);
  if (tenth - first <= 0) {
    sync.Text = kSyncNotDetectedText;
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

// Bins the synced pulses into the table and keeps the folded spectrum as a
// running total: column c and its mirror 1023 - c of every folded row (0..127)
// both add to spectrum channel c.
void BinMossbauer(Measurement& m, const DetectorWork& work) {
  const double P = m.sync.SyncPeriod;
  const double d = kTurnaroundMargin;
  const double half = P / 2.0;
  const double span = half - 2.0 * d;
  std::uint32_t* table = m.MossbauerTable();
  std::uint32_t* folded = m.MossbauerSpectrum.data();
  for (std::int32_t n = 1; n <= work.SyncedPulseCount; ++n) {
    const SyncedPulse& p = (*work.SyncedPulses)[n];
    const double t = p.time;
    const int row = (p.height / 8) & 127;
    std::uint32_t* r = table + row * kMossbauerColumns;
    if (d < t && t < half - d) {
      int column = static_cast<int>((t - d) * 512.0 / span);
      if (column > 511) column = 511;  // cannot happen in exact arithmetic
      ++r[column];
      ++folded[column];
    } else if (half + d < t && t < P - d) {
      int c = static_cast<int>((t - half - d) * 512.0 / span);
      if (c > 511) c = 511;
      ++r[1023 - c];
      ++folded[c];
    }
  }
}

// The samples the scan has to look at, 64 at a time: bit j of each mask
// stands for sample from + j, with the very tests of the scan.
struct Marks {
  std::uint64_t valleys = 0;  // cur <= prev && next > cur
  std::uint64_t peaks = 0;    // cur >= prev && next < cur
  std::uint64_t edges = 0;    // a sync edge
};

// Samples from .. from + count - 1 (count <= 64); reads x[from - 1 .. from + count].
Marks Mark(const std::int16_t* x, std::int32_t from, std::int32_t count) {
  Marks m;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t prev = x[from + j - 1];
    const std::int32_t cur = x[from + j];
    const std::int32_t next = x[from + j + 1];
    const std::uint64_t bit = std::uint64_t{1} << j;
    if (prev >= kSyncLevel && cur < kSyncLevel && next < kSyncLevel &&
        prev - cur > kSyncEdgeMinDrop)
      m.edges |= bit;
    if (cur <= prev && next > cur) {
      m.valleys |= bit;
    } else if (cur >= prev && next < cur) {
      m.peaks |= bit;
    }
  }
  return m;
}

#ifdef __SSE2__
// Mark for 64 samples, eight at a time.
Marks Mark64(const std::int16_t* x, std::int32_t from) {
  const __m128i level = _mm_set1_epi16(kSyncLevel);
  const __m128i belowLevel = _mm_set1_epi16(kSyncLevel - 1);
  const __m128i minDrop = _mm_set1_epi16(kSyncEdgeMinDrop);
  auto bits = [](__m128i a, __m128i b) {
    return static_cast<std::uint64_t>(
        static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))));
  };
  Marks m;
  for (int group = 0; group < 4; ++group) {
    __m128i valley[2], peak[2], edge[2];
    for (int half = 0; half < 2; ++half) {
      const std::int16_t* at = x + from + 16 * group + 8 * half;
      const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
      const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
      valley[half] = _mm_andnot_si128(_mm_cmpgt_epi16(cur, prev), _mm_cmpgt_epi16(next, cur));
      peak[half] = _mm_andnot_si128(_mm_cmpgt_epi16(prev, cur), _mm_cmpgt_epi16(cur, next));
      // The drop saturates instead of wrapping, which keeps "more than 128" exact.
      const __m128i drop = _mm_cmpgt_epi16(_mm_subs_epi16(prev, cur), minDrop);
      edge[half] = _mm_and_si128(
          _mm_and_si128(_mm_cmpgt_epi16(prev, belowLevel), _mm_cmpgt_epi16(level, cur)),
          _mm_and_si128(_mm_cmpgt_epi16(level, next), drop));
    }
    const int shift = 16 * group;
    m.valleys |= bits(valley[0], valley[1]) << shift;
    m.peaks |= bits(peak[0], peak[1]) << shift;
    m.edges |= bits(edge[0], edge[1]) << shift;
  }
  return m;
}
#endif

// The samples of i = 1 .. n-2 where the scan has something to do, in order:
// sync edges, and peaks whose rise can reach minRise. The marks of a block of
// 64 samples are made at once; a peak with a valley fewer than minRise
// samples before it has too short a rise and is passed over. For every peak
// the base is the latest valley before it, as a scan sample by sample has it.
class EventScan {
 public:
  EventScan(std::span<const std::int16_t> x, std::int32_t minRise)
      : x_(x),
        n_(static_cast<std::int32_t>(x.size())),
        closeSpan_(std::clamp(minRise - 1, 0, 63)) {}

  // Moves to the next sample with something to do; false at the end.
  bool Next() {
    while (events_ == 0) {
      if (marks_.valleys != 0) latestValley_ = from_ + 63 - std::countl_zero(marks_.valleys);
      const std::uint64_t valleysBefore = marks_.valleys;
      from_ += 64;
      if (from_ > n_ - 2) return false;
      const std::int32_t count = std::min<std::int32_t>(64, n_ - 1 - from_);
#ifdef __SSE2__
      marks_ = count == 64 ? Mark64(x_.data(), from_) : Mark(x_.data(), from_, count);
#else
      marks_ = Mark(x_.data(), from_, count);
#endif
      std::uint64_t tooClose = 0;
      for (int k = 1; k <= closeSpan_; ++k)
        tooClose |= (marks_.valleys << k) | (valleysBefore >> (64 - k));
      peaks_ = marks_.peaks & ~tooClose;
      events_ = peaks_ | marks_.edges;
    }
    bit_ = std::countr_zero(events_);
    events_ &= events_ - 1;
    return true;
  }
  std::int32_t index() const {
    return from_ + bit_;
  }
  bool edge() const {
    return (marks_.edges >> bit_) & 1;
  }
  bool peak() const {
    return (peaks_ >> bit_) & 1;
  }
  // The latest valley before index(); 0 when there was none.
  std::int32_t latestValley() const {
    const std::uint64_t before = marks_.valleys & ((std::uint64_t{1} << bit_) - 1);
    return before != 0 ? from_ + 63 - std::countl_zero(before) : latestValley_;
  }

 private:
  std::span<const std::int16_t> x_;
  std::int32_t n_;
  int closeSpan_;
  std::int32_t from_ = 1 - 64;
  Marks marks_;
  std::uint64_t peaks_ = 0;
  std::uint64_t events_ = 0;
  int bit_ = 0;
  std::int32_t latestValley_ = 0;  // before the current block
};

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
  // The base of the latest peak visited: a peak on the same base is not the
  // first peak since its minimum (-1: no peak yet).
  std::int32_t lastPeakBase = -1;
  bool referenceUsed = false;
  std::int32_t* ref = work.RefPulseBuffer.data();
  SyncedPulse* syncedPulses = work.SyncedPulses->data();

  // Every peak is visited (a minimum rise of 1): the dead time counts the
  // first peak after each minimum, short fronts included.
  for (EventScan scan(x, 1); scan.Next();) {
    const std::int32_t i = scan.index();
    const std::int32_t prev = x[i - 1];
    const std::int32_t cur = x[i];
    const std::int32_t next = x[i + 1];

    if (scan.edge()) {
      latestEdge = i;
      ++edges;
      if (edges == 1) firstEdge = i;
      if (edges == 10) tenthEdge = i;
    }

    if (!scan.peak()) continue;
    baseIndex = scan.latestValley();
    baseValue = baseIndex > 0 ? x[baseIndex] : 0;

    // A peak: edge height measurement with pile-up correction.
    const std::int32_t rise = i - baseIndex;
    const bool firstPeak = baseIndex != lastPeakBase;
    lastPeakBase = baseIndex;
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
}

}  // namespace vx
