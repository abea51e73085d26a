/*
 * Evaluates a spectrum's energy polynomial and sums its counts, and provides the text helpers the
 * readers share: number and count parsing, shortest round-trip formatting and line lookup by byte
 * offset.
 */
#include "io/GammaSpectrum.h"

#include <charconv>
#include <cmath>
#include <numeric>

namespace vx {

double GammaSpectrum::EnergyAt(double c) const {
  // Horner from the highest order down.
  double e = 0.0;
  // With coefficients {1, 2, 3} at c = 2 this gives (3*2 + 2)*2 + 1 = 17; with no coefficients it
  // gives 0.
  for (auto a = energyCoefficients.rbegin(); a != energyCoefficients.rend(); ++a) e = e * c + *a;
  return e;
}

std::uint64_t GammaSpectrum::TotalCounts() const {
  // Seeding with a uint64_t keeps the whole sum in 64 bits.
  return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

void DropUnusableCalibration(GammaSpectrum& s) {
  bool slope = false;
  for (std::size_t k = 1; k < s.energyCoefficients.size(); ++k)
    slope = slope || s.energyCoefficients[k] != 0.0;
  bool finite = true;
  for (double a : s.energyCoefficients) finite = finite && std::isfinite(a);
  // Any non-finite coefficient, or no nonzero coefficient above order 0, empties them all.
  if (!slope || !finite) s.energyCoefficients.clear();
}

std::optional<double> ParseNumber(std::string_view t) {
  // from_chars does not accept a leading '+', so one is removed first; an empty or partly read
  // text, or an infinity, gives nothing.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<std::uint64_t> ParseCount(std::string_view t) {
  std::uint64_t n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  // Plain digits are read exactly. Otherwise the text is read as a double and must be whole and
  // non-negative, so "12.0" and "1.2E+01" both give 12, and "-3" gives nothing.
  if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) {
    if (n > (std::uint64_t{1} << 53)) return std::nullopt;
    return n;
  }
  const auto v = ParseNumber(t);
  if (!v || *v < 0.0 || *v != std::floor(*v) || *v > 9007199254740992.0) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::string ExactNumber(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  // Counts the newlines before `offset`; an offset past the end counts every line.
  for (std::size_t k = 0; k < offset && k < text.size(); ++k)
    if (text[k] == '\n') ++line;
  return line;
}

}  // namespace vx
