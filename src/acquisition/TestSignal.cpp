/*
 * Synthesizes a detector-like test signal. Pulses arrive at exponential intervals, each with a
 * height drawn from the lines or a continuum, and are shaped by a sine-squared rise and an
 * exponential decay. They sit on a baseline with Gaussian noise and periodic sync dips, and a dip
 * in the rate follows a triangular drive. Render adds pulses into an accumulator that carries
 * their tails into the next buffer; Fill and FillMono round the result to 16 bits. The same seed
 * and buffer sizes give the same samples.
 */
#include "acquisition/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

TestSignalConfig TestSignalConfig::CesiumLike() {
  TestSignalConfig c;
  c.lines = {{662.0, 0.55, 7.0}, {32.0, 0.12, 25.0}, {184.0, 0.06, 15.0}};
  c.comptonEdge = 477.0;
  c.comptonWeight = 0.35;
  c.syncHz = 10.0;
  c.dipDepth = 0.3;
  return c;
}

TestSignalGenerator::TestSignalGenerator(TestSignalConfig config)
    : config_(std::move(config)), state_(config_.seed * 0x9E3779B97F4A7C15ull + 1) {
  // With neither lines nor a continuum configured, the cesium spectrum is taken, while rate, noise
  // and sync stay as configured.
  if (config_.lines.empty() && config_.comptonWeight <= 0.0) {
    const auto preset = TestSignalConfig::CesiumLike();
    config_.lines = preset.lines;
    config_.comptonEdge = preset.comptonEdge;
    config_.comptonWeight = preset.comptonWeight;
  }
  for (const auto& l : config_.lines) totalWeight_ += std::max(0.0, l.weight);
  if (config_.comptonEdge > 0.0) totalWeight_ += std::max(0.0, config_.comptonWeight);
  // The length covers the rise plus twelve decay constants, plus a margin. Example: rise 10 and
  // decay 50 give 614 samples.
  pulseLength_ = static_cast<std::size_t>(config_.riseSamples + 12.0 * config_.decaySamples) + 4;
  // -log(1 - U), with U in [0, 1), is finite and exponentially distributed; scaled by 44100/rate,
  // it has a mean spacing of that many samples. A rate of 0 or less puts the first pulse out of
  // reach.
  nextArrival_ = config_.rate > 0.0 ? -std::log(1.0 - Uniform()) * 44100.0 / config_.rate : 1e300;
  // The first sync comes half a period in.
  nextSync_ = config_.syncHz > 0.0 ? 44100.0 / config_.syncHz / 2.0 : 1e300;
}

double TestSignalGenerator::Uniform() {
  // splitmix64: small, fast and the same everywhere.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits are scaled into [0, 1).
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

double TestSignalGenerator::Gaussian() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  double u = 0.0;
  while (u <= 0.0) u = Uniform();
  const double v = Uniform();
  const double r = std::sqrt(-2.0 * std::log(u));
  // Box-Muller yields two independent normals; the sine one is kept for the next call.
  spare_ = r * std::sin(2.0 * std::numbers::pi * v);
  haveSpare_ = true;
  return r * std::cos(2.0 * std::numbers::pi * v);
}

double TestSignalGenerator::DrawHeight() {
  // pick is uniform over the total weight. The lines are tried in order, and whatever passes all
  // of them falls to the continuum.
  double pick = Uniform() * totalWeight_;
  for (const auto& l : config_.lines) {
    if (pick < l.weight) return l.height * (1.0 + Gaussian() * l.fwhmPercent / 100.0 / 2.3548);
    pick -= l.weight;
  }
  // Compton continuum: flat with a rise towards the edge, smeared a little.
  for (;;) {
    const double h = Uniform() * config_.comptonEdge;
    const double r = h / config_.comptonEdge;
    // This rejection sampling accepts h with probability (1 + r²)/2, so the density doubles from
    // zero to the edge.
    if (Uniform() * 2.0 < 1.0 + r * r) return h * (1.0 + 0.02 * Gaussian());
  }
}

double TestSignalGenerator::Shape(double t) const {
  const double rise = config_.riseSamples;
  if (t < 0.0) return 0.0;
  // The rise goes from 0 to 1 and meets the decay, which starts at 1 when t equals rise.
  if (t <= rise) {
    const double s = std::sin(std::numbers::pi / 2.0 * t / rise);
    return s * s;
  }
  return std::exp(-(t - rise) / config_.decaySamples);
}

void TestSignalGenerator::Render(std::size_t frames) {
  // The accumulator holds this buffer plus a whole pulse beyond its end, so any pulse that starts
  // inside fits.
  const std::size_t need = frames + pulseLength_ + 2;
  if (accumulator_.size() < need) accumulator_.resize(need, 0.0);
  rendered_.resize(frames);
  const double start = static_cast<double>(position_);
  const double end = start + static_cast<double>(frames);
  const double samplesPerPulse = config_.rate > 0.0 ? 44100.0 / config_.rate : 0.0;
  const double period = config_.syncHz > 0.0 ? 44100.0 / config_.syncHz : 0.0;

  // Sync phase as seen by the pulses of this buffer; the sync pulses themselves
  // are drawn below from the unchanged state.
  double phaseSync = lastSync_;
  double phaseNext = nextSync_;
  while (nextArrival_ < end) {
    const double t0 = nextArrival_;
    nextArrival_ += -std::log(1.0 - Uniform()) * samplesPerPulse;
    // Mossbauer absorption: fewer pulses near zero velocity of the triangular drive.
    while (phaseNext <= t0) phaseSync = phaseNext, phaseNext += period;
    if (config_.dipDepth > 0.0 && phaseSync >= 0.0 && period > 0.0) {
      const double phase = std::fmod(t0 - phaseSync, period) / period;
      // This triangle runs from -1 at phase 0, through +1 at 0.5, back to -1. Example: phase 0.25
      // gives velocity 0, where a pulse is dropped with probability dipDepth.
      const double velocity = phase < 0.5 ? -1.0 + 4.0 * phase : 3.0 - 4.0 * phase;
      const double u = velocity / config_.dipWidth;
      // A dropped pulse still uses up its arrival time, so the rate falls near zero velocity.
      if (Uniform() < config_.dipDepth / (1.0 + u * u)) continue;
    }
    const double height = DrawHeight();
    ++pulses_;
    const auto first = static_cast<std::int64_t>(std::ceil(t0));
    for (std::size_t k = 0; k < pulseLength_; ++k) {
      const std::int64_t n = first + static_cast<std::int64_t>(k);
      accumulator_[static_cast<std::size_t>(n - position_)] +=
          height * Shape(static_cast<double>(n) - t0);
    }
  }

  double syncAt = lastSync_;
  double nextSync = nextSync_;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int64_t n = position_ + static_cast<std::int64_t>(i);
    double v = config_.baseline + accumulator_[i] + config_.noiseRms * Gaussian();
    // Each crossing of a sync time pulls the signal low for syncWidth samples from that sample on.
    while (period > 0.0 && nextSync <= static_cast<double>(n)) {
      syncAt = nextSync;
      nextSync += period;
      syncLowUntil_ = n + config_.syncWidth;
      ++syncs_;
    }
    if (n < syncLowUntil_) v -= config_.syncAmplitude;
    rendered_[i] = v;
  }
  lastSync_ = syncAt;
  nextSync_ = nextSync;

  // Move the tails of this buffer's pulses to the front.
  std::copy(accumulator_.begin() + static_cast<std::ptrdiff_t>(frames), accumulator_.end(),
            accumulator_.begin());
  // The freed tail is zeroed so that the next buffer's pulses add onto silence.
  std::fill(accumulator_.end() - static_cast<std::ptrdiff_t>(frames), accumulator_.end(), 0.0);
  position_ += static_cast<std::int64_t>(frames);
}

namespace {
std::int16_t ToSample(double v) {
  // Extreme settings can sum infinities of both signs; that sample is silent.
  if (std::isnan(v)) return 0;
  // The value is rounded to the nearest integer, then saturated to 16 bits.
  const double r = std::nearbyint(v);
  return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}
}  // namespace

void TestSignalGenerator::Fill(std::span<std::int16_t> stereoFrames) {
  const std::size_t frames = stereoFrames.size() / 2;
  Render(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    stereoFrames[2 * i] = ToSample(rendered_[i]);
    // The right channel is silent.
    stereoFrames[2 * i + 1] = 0;
  }
}

void TestSignalGenerator::FillMono(std::span<std::int16_t> samples) {
  Render(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = ToSample(rendered_[i]);
}

}  // namespace vx
