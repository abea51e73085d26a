#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "display/SelectionState.h"
#include "display/SpectrumPlot.h"

namespace vx {

// What the plot benchmarks draw: a full spectrum (falling background with a
// peak at channel 500), a selection around the peak with its fitted Gaussian
// and a Mossbauer line.
struct SpectrumFixture {
  static double Shape(double c) {
    return 20000.0 * std::exp(-c / 300.0) +
           50000.0 * std::exp(-0.5 * std::pow((c - 500.0) / 12.0, 2));
  }

  SpectrumFixture() {
    std::mt19937 rng(7);
    for (int i = 0; i < 1024; ++i) {
      histogram[i] = std::poisson_distribution<std::uint32_t>(Shape(i) + 1.0)(rng);
    }
    for (int j = 0; j < 512; ++j) mossbauer[j] = 90000 - (j % 64) * 100;
  }

  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(1024);
  std::vector<std::uint32_t> mossbauer = std::vector<std::uint32_t>(512);
  SelectionState selection{440, 560, false};
  PeakModelFunction model = &Shape;
};

}  // namespace vx
