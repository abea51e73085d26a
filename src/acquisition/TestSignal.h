#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

// A gamma line: pulse height in sample steps, relative weight, FWHM in percent.
struct GammaLine {
  double height = 662.0;
  double weight = 1.0;
  double fwhmPercent = 7.0;
};

// What the built-in test signal contains. Heights are in 16-bit sample steps,
// so at gain shift 0 a height of 662 lands in channel 662.
struct TestSignalConfig {
  double rate = 2000.0;           // mean pulses per second (Poisson arrivals)
  double riseSamples = 10.0;      // pulse front duration, start to peak
  double decaySamples = 40.0;     // exponential tail time constant
  std::vector<GammaLine> lines;   // empty: a Cs-137-like source, see CesiumLike()
  double comptonEdge = 0.0;       // continuum up to this height (0: none)
  double comptonWeight = 0.0;     // relative weight of the continuum
  double noiseRms = 0.5;          // Gaussian noise, sample steps
  double baseline = 0.0;          // baseline offset
  double syncHz = 0.0;            // Mossbauer sync frequency; 0: no sync pulses
  double syncAmplitude = 8000.0;  // depth of the negative-going sync pulses
  int syncWidth = 20;             // samples
  double dipDepth = 0.0;          // Mossbauer absorption dip, 0..1, at zero velocity
  double dipWidth = 0.05;         // half width of the dip, in units of the velocity span
  std::uint64_t seed = 1;

  // 662 keV photopeak with a Compton continuum, a backscatter bump and the
  // 32 keV X-ray line, one sample step per keV, with a 10 Hz sync and a dip.
  static TestSignalConfig CesiumLike();
};

// A continuous synthetic detector signal, produced buffer after buffer: pulses
// that straddle a buffer end continue in the next one. Deterministic for a seed.
class TestSignalGenerator {
 public:
  explicit TestSignalGenerator(TestSignalConfig config);

  // Fills interleaved stereo frames: the signal on the left, 0 on the right.
  void Fill(std::span<std::int16_t> stereoFrames);
  // The same signal as mono samples.
  void FillMono(std::span<std::int16_t> samples);

  std::uint64_t pulsesGenerated() const { return pulses_; }
  std::uint64_t syncPulsesGenerated() const { return syncs_; }
  const TestSignalConfig& config() const { return config_; }

 private:
  double Uniform();   // [0, 1)
  double Gaussian();  // N(0, 1)
  double DrawHeight();
  double Shape(double t) const;  // the unit pulse at t samples after its start
  void Render(std::size_t frames);

  TestSignalConfig config_;
  std::uint64_t state_;
  bool haveSpare_ = false;
  double spare_ = 0.0;
  std::int64_t position_ = 0;  // absolute index of the next sample
  double nextArrival_ = 0.0;   // absolute time of the next pulse start
  double nextSync_ = 0.0;      // absolute time of the next sync edge
  double lastSync_ = -1.0;
  std::int64_t syncLowUntil_ = -1;
  std::vector<double> accumulator_;  // pulses of this buffer and their tails
  std::vector<double> rendered_;
  std::size_t pulseLength_;
  double totalWeight_ = 0.0;
  std::uint64_t pulses_ = 0;
  std::uint64_t syncs_ = 0;
};

}  // namespace vx
