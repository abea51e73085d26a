#include "acquisition/LowPassFilter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vx {

// Why the short cuts below give exactly the plain loop's samples.
//
// One step is y' = f(y) = T(b*y + a*x) with T truncation toward zero and
// saturation. For b >= 0 every part of f is non-decreasing in y (a product with
// a non-negative number, a sum and a truncation all keep order in IEEE
// arithmetic), so two runs started from -32768 and 32767 enclose the run from
// any 16-bit state, step by step. Once they hold the same value the state is
// known exactly, whatever came before, and the runs never part again. For b in
// [0, 1) they shrink their distance by about b each step and usually meet
// within a few hundred samples; where they do not (a band of stable values
// under a flat input, a very low cut-off) the plain loop runs.
//
// Every short cut evaluates the very expression of the plain loop, b*y + a*x
// in double (the file is built without contraction to fused multiply-adds).

namespace {

constexpr double kLowest = -32768.0;
constexpr double kHighest = 32767.0;
constexpr std::size_t kMeetCheckEvery = 16;
constexpr std::size_t kMaxLanes = 16;

std::int16_t ToSample(double y) {
  // Truncation toward zero. The output stays within the input's range for the
  // weights 0..1 of a real filter; saturate instead of wrapping for settings
  // that make them negative or larger than one.
  if (!(y > -32768.0)) return y != y ? 0 : -32768;
  if (y > 32767.0) return 32767;
  return static_cast<std::int16_t>(y);
}

struct Weights {
  double a = 0.0;
  double b = 0.0;
  // Monotone and contracting, and so small that b*y + a*x stays within
  // (-32769, 32768) where truncation alone is the saturating conversion.
  bool bracketable = false;
  // How many samples two enclosing runs are given to meet.
  std::size_t window = 0;
};

Weights MakeWeights(float fc, float fs) {
  Weights w;
  const double sum = static_cast<double>(fc) + fs;
  w.a = static_cast<double>(fc) / sum;
  w.b = static_cast<double>(fs) / sum;
  // NaN fails every comparison here.
  w.bracketable = w.a >= 0.0 && w.b >= 0.0 && w.b < 1.0 && w.a + w.b <= 1.0 + 1e-9;
  if (w.bracketable) {
    // The distance 65535 shrinks by b per step; truncation adds a little, so
    // twice the estimate and a margin (20 kHz: 124, 1 kHz: about 1060).
    const double estimate = w.b > 0.0 ? std::log(65536.0) / -std::log(w.b) : 0.0;
    w.window = estimate < 1e7 ? static_cast<std::size_t>(2.0 * estimate) + 64 : SIZE_MAX;
  }
  return w;
}

// One step where the weights are bracketable: the state stays an integer-valued double.
inline double Step(double y, double b, double ax) {
  return static_cast<double>(static_cast<std::int32_t>(b * y + ax));
}

// The plain recurrence from state y over `count` samples; writes them when `out` is given.
std::int16_t PlainRun(const std::int16_t* x, std::size_t count, std::int16_t y, std::int16_t* out,
                      const Weights& w) {
  for (std::size_t i = 0; i < count; ++i) {
    y = ToSample(w.b * y + w.a * x[i]);
    if (out) out[i] = y;
  }
  return y;
}

// The state after x[count - 1] whatever the state before x[0], when the two
// enclosing runs meet within the samples; nothing otherwise.
std::optional<std::int16_t> ProvenStateAfter(const std::int16_t* x, std::size_t count,
                                             const Weights& w) {
  double lo = kLowest, hi = kHighest;
  std::size_t i = 0;
  while (i < count) {
    const std::size_t end = std::min(count, i + kMeetCheckEvery);
    for (; i < end; ++i) {
      const double ax = w.a * x[i];
      lo = Step(lo, w.b, ax);
      hi = Step(hi, w.b, ax);
    }
    if (lo == hi) {
      for (; i < count; ++i) lo = Step(lo, w.b, w.a * x[i]);
      return static_cast<std::int16_t>(lo);
    }
  }
  return std::nullopt;
}

// A stretch of the output whose state before `begin` is known.
struct Lane {
  std::size_t begin = 0;
  std::size_t end = 0;
  double y = 0.0;
};

// N independent runs side by side for `steps` samples each (N even), so that
// the CPU overlaps their dependency chains. The inputs are weighted a chunk at
// a time into a table on the stack; the runs go in pairs, one pair per SSE2
// register where there is one.
template <std::size_t N>
void Lockstep(const std::int16_t* x, std::int16_t* out, Lane* lanes, std::size_t steps,
              const Weights& w) {
  static_assert(N % 2 == 0);
  constexpr std::size_t kChunk = 128;
  alignas(16) double ax[N][kChunk];
  std::array<std::int16_t*, N> to;
  for (std::size_t s = 0; s < N; ++s) to[s] = out + lanes[s].begin;
#ifdef __SSE2__
  __m128d y[N / 2];
  for (std::size_t p = 0; p < N / 2; ++p) y[p] = _mm_set_pd(lanes[2 * p + 1].y, lanes[2 * p].y);
  const __m128d b = _mm_set1_pd(w.b);
#else
  std::array<double, N> y;
  for (std::size_t s = 0; s < N; ++s) y[s] = lanes[s].y;
  const double b = w.b;
#endif
  for (std::size_t done = 0; done < steps; done += kChunk) {
    const std::size_t length = std::min(kChunk, steps - done);
    for (std::size_t s = 0; s < N; ++s) {
      const std::int16_t* in = x + lanes[s].begin + done;
      for (std::size_t k = 0; k < length; ++k) ax[s][k] = w.a * in[k];
    }
    for (std::size_t k = 0; k < length; ++k) {
#ifdef __SSE2__
      for (std::size_t p = 0; p < N / 2; ++p) {
        const __m128d weighted = _mm_loadh_pd(_mm_load_sd(&ax[2 * p][k]), &ax[2 * p + 1][k]);
        const __m128i v = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(b, y[p]), weighted));
        to[2 * p][done + k] = static_cast<std::int16_t>(_mm_cvtsi128_si32(v));
        to[2 * p + 1][done + k] = static_cast<std::int16_t>(_mm_extract_epi16(v, 2));
        y[p] = _mm_cvtepi32_pd(v);
      }
#else
      for (std::size_t s = 0; s < N; ++s) {
        const std::int32_t v = static_cast<std::int32_t>(b * y[s] + ax[s][k]);
        to[s][done + k] = static_cast<std::int16_t>(v);
        y[s] = v;
      }
#endif
    }
  }
  for (std::size_t s = 0; s < N; ++s) {
#ifdef __SSE2__
    const __m128d pair = y[s / 2];
    lanes[s].y = _mm_cvtsd_f64(s % 2 == 0 ? pair : _mm_unpackhi_pd(pair, pair));
#else
    lanes[s].y = y[s];
#endif
    lanes[s].begin += steps;
  }
}

void RunLanes(const std::int16_t* x, std::int16_t* out, Lane* lanes, std::size_t count,
              const Weights& w) {
  while (count > 0) {
    std::size_t steps = SIZE_MAX;
    for (std::size_t s = 0; s < count; ++s) steps = std::min(steps, lanes[s].end - lanes[s].begin);
    // An odd lane out is paired with a copy of the first lane, which writes
    // the very same samples to the same place.
    std::array<Lane, kMaxLanes + 1> even;
    std::copy(lanes, lanes + count, even.begin());
    if (count % 2 != 0) even[count] = lanes[0];
    switch ((count + 1) / 2) {
      case 1:
        Lockstep<2>(x, out, even.data(), steps, w);
        break;
      case 2:
        Lockstep<4>(x, out, even.data(), steps, w);
        break;
      case 3:
        Lockstep<6>(x, out, even.data(), steps, w);
        break;
      case 4:
        Lockstep<8>(x, out, even.data(), steps, w);
        break;
      case 5:
        Lockstep<10>(x, out, even.data(), steps, w);
        break;
      case 6:
        Lockstep<12>(x, out, even.data(), steps, w);
        break;
      case 7:
        Lockstep<14>(x, out, even.data(), steps, w);
        break;
      default:
        Lockstep<16>(x, out, even.data(), steps, w);
        break;
    }
    std::copy(even.begin(), even.begin() + count, lanes);
    count = static_cast<std::size_t>(
        std::remove_if(lanes, lanes + count, [](const Lane& l) { return l.begin == l.end; }) -
        lanes);
  }
}

// The second pass from state `start`: cut into lanes whose start states are
// proven by enclosing runs over the samples before them, a lane whose runs do
// not meet joining the one before it.
void SecondPass(const std::int16_t* x, std::size_t n, std::int16_t start, std::int16_t* out,
                const Weights& w) {
  const std::size_t window = w.bracketable ? w.window : SIZE_MAX;
  // Each lane at least four windows long, so the proofs cost little and stay
  // inside the lane before.
  const std::size_t lanes = window <= n / 8 ? std::min(kMaxLanes, n / (4 * window)) : 1;
  if (lanes < 2) {
    PlainRun(x, n, start, out, w);
    return;
  }

  // Enclosing runs for lanes 1.., all side by side in steps of kMeetCheckEvery.
  struct Proof {
    std::size_t lane;
    std::size_t from;  // the first sample the runs read
    double lo, hi;
  };
  std::array<Proof, kMaxLanes> open{};
  std::size_t openCount = 0;
  const std::size_t length = n / lanes;
  for (std::size_t s = 1; s < lanes; ++s)
    open[openCount++] = {s, s * length - window, kLowest, kHighest};

  std::array<Lane, kMaxLanes> lane{};
  std::array<bool, kMaxLanes> proven{};
  lane[0] = {0, 0, static_cast<double>(start)};
  proven[0] = true;
  for (std::size_t done = 0; done < window && openCount > 0; done += kMeetCheckEvery) {
    const std::size_t steps = std::min(kMeetCheckEvery, window - done);
    for (std::size_t k = done; k < done + steps; ++k) {
      for (std::size_t p = 0; p < openCount; ++p) {
        const double ax = w.a * x[open[p].from + k];
        open[p].lo = Step(open[p].lo, w.b, ax);
        open[p].hi = Step(open[p].hi, w.b, ax);
      }
    }
    std::size_t still = 0;
    for (std::size_t p = 0; p < openCount; ++p) {
      const Proof& q = open[p];
      if (q.lo == q.hi) {
        lane[q.lane] = {q.from + done + steps, 0, q.lo};
        proven[q.lane] = true;
      } else {
        open[still++] = q;
      }
    }
    openCount = still;
  }

  // Proven lanes run to the next proven lane's start, the last to the end.
  std::array<Lane, kMaxLanes> run{};
  std::size_t runCount = 0;
  for (std::size_t s = 0; s < lanes; ++s) {
    if (!proven[s]) continue;
    if (runCount > 0) run[runCount - 1].end = lane[s].begin;
    run[runCount++] = lane[s];
  }
  run[runCount - 1].end = n;
  RunLanes(x, out, run.data(), runCount, w);
}

}  // namespace

void RcLowPass(std::span<const std::int16_t> input, std::span<std::int16_t> filtered, float fc,
               float fs) {
  assert(input.size() == filtered.size());
  if (input.empty()) return;
  const Weights w = MakeWeights(fc, fs);
  const std::size_t n = input.size();
  // Only the first pass's last output feeds the second pass.
  std::optional<std::int16_t> start;
  if (w.bracketable && w.window <= n / 2)
    start = ProvenStateAfter(input.data() + (n - w.window), w.window, w);
  if (!start) start = PlainRun(input.data(), n, filtered[n - 1], nullptr, w);
  SecondPass(input.data(), n, *start, filtered.data(), w);
}

std::int16_t RcLowPassCarry(std::span<const std::int16_t> input, std::int16_t carry, float fc,
                            float fs) {
  if (input.empty()) return carry;
  const Weights w = MakeWeights(fc, fs);
  const std::size_t n = input.size();
  // Runs that meet over the last samples end both passes in the same state.
  if (w.bracketable && w.window <= n) {
    if (const auto last = ProvenStateAfter(input.data() + (n - w.window), w.window, w))
      return *last;
  }
  const std::int16_t firstPass = PlainRun(input.data(), n, carry, nullptr, w);
  return PlainRun(input.data(), n, firstPass, nullptr, w);
}

}  // namespace vx
