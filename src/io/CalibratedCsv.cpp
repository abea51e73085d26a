/*
 * Writes spectra as CSV text and reads CSV text back into a GammaSpectrum. ReadCsv first gathers
 * the trimmed, non-blank lines with their line numbers. It picks the separator from the first of
 * them and assigns each column a role, from a header or from the cell count. Then it parses every
 * row by role and, when there is an energy column, tries FitPolynomial at orders 1 and 2. Trim and
 * Split do all the cell cutting, and every failure is a SpectrumFileError naming the line.
 */
#include "io/CalibratedCsv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vx {

std::string CalibratedCsvText(const GammaSpectrum& s) {
  // Calibrated() picks the header here and, below, whether each row gets an energy, so the header
  // and the rows always agree.
  std::string out = s.Calibrated() ? "channel,energy_keV,count\n" : "channel,count\n";
  out.reserve(32 * s.counts.size());
  char buf[64];
  for (std::size_t c = 0; c < s.counts.size(); ++c) {
    out += std::to_string(c);
    out += ',';
    if (s.Calibrated()) {
      // The channel index goes to EnergyAt as a double; a channel at 1.5 keV prints as
      // "1.500000,".
      std::snprintf(buf, sizeof buf, "%.6f,", s.EnergyAt(static_cast<double>(c)));
      out += buf;
    }
    out += std::to_string(s.counts[c]);
    out += '\n';
  }
  return out;
}

// `spectrum` must hold at least `channels` entries; zero or fewer channels gives only the header
// line.
std::string MossbauerCsvText(const std::uint32_t* spectrum, int channels) {
  std::string out = "channel,count\n";
  for (int c = 0; c < channels; ++c)
    out += std::to_string(c) + "," + std::to_string(spectrum[c]) + "\n";
  return out;
}

namespace {

// Other marks header columns that are none of the three; the row loop skips them.
enum class Column { Channel, Energy, Count, Other };

std::string Lower(std::string_view t) {
  std::string s(t);
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Strips whitespace at both ends, and then one pair of enclosing quotes, so ` "12" ` becomes `12`.
// Whitespace inside the quotes stays: `" 12 "` becomes ` 12 `.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return t;
}

// A blank separator splits at runs of whitespace and never yields an empty cell. Any other
// separator keeps empty cells in the middle, so "1,,3" gives "1", "", "3". A blank line gives no
// cells at all.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> out;
  if (separator == ' ') {
    std::size_t k = 0;
    while (k < line.size()) {
      while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
      const std::size_t first = k;
      while (k < line.size() && !std::isspace(static_cast<unsigned char>(line[k]))) ++k;
      if (k > first) out.push_back(line.substr(first, k - first));
    }
    return out;
  }
  std::size_t first = 0;
  for (std::size_t k = 0; k <= line.size(); ++k) {
    if (k == line.size() || line[k] == separator) {
      out.push_back(Trim(line.substr(first, k - first)));
      first = k + 1;
    }
  }
  // A separator at the end of the line leaves no column.
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Least-squares polynomial of `order` through (c, e), in c scaled to [0, 1]
// for a well-conditioned system; returned in unscaled c.
std::vector<double> FitPolynomial(const std::vector<double>& e, int order) {
  const std::size_t n = e.size();
  // The last channel maps to x = 1; with 5 energies scale is 4 and channel 2 sits at 0.5. A single
  // point uses a scale of 1, which avoids dividing by zero.
  const double scale = n > 1 ? static_cast<double>(n - 1) : 1.0;
  const int m = order + 1;
  // Row r holds the sums of p[r]*p[k] in its first m columns and the sum of p[r]*e in column 3;
  // the rows and columns from m up stay unused.
  std::array<std::array<double, 4>, 3> a{};
  for (std::size_t c = 0; c < n; ++c) {
    const double x = static_cast<double>(c) / scale;
    std::array<double, 3> p{1.0, x, x * x};
    for (int r = 0; r < m; ++r) {
      for (int k = 0; k < m; ++k) a[r][k] += p[r] * p[k];
      a[r][3] += p[r] * e[c];
    }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < m; ++col) {
    int pivot = col;
    for (int r = col + 1; r < m; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    if (a[col][col] == 0.0) return {};
    // Eliminates the column from every other row, not only the rows below, so the matrix ends up
    // diagonal and each unknown is a[k][3] / a[k][k].
    for (int r = 0; r < m; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
    }
  }
  std::vector<double> coefficients(m);
  double power = 1.0;
  for (int k = 0; k < m; ++k) {
    // Since x = c/scale, the coefficient of x^k is divided by scale^k; with a scale of 4, a slope
    // of 8 per unit x becomes 2 per channel.
    coefficients[k] = a[k][3] / a[k][k] / power;
    power *= scale;
  }
  return coefficients;
}

}  // namespace

GammaSpectrum ReadCsv(std::string_view text, const std::string& name) {
  auto fail = [&name](std::size_t line, const std::string& what) -> SpectrumFileError {
    return SpectrumFileError(name + ": line " + std::to_string(line) + ": " + what);
  };
  struct Row {
    std::size_t number;
    std::string_view text;
  };
  std::vector<Row> rows;
  std::size_t number = 0;
  // Trim removes a trailing '\r', which makes CRLF read like LF. Blank lines still count toward
  // the line numbers, and text that ends in '\n' adds no further line.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    if (!line.empty()) rows.push_back({number, line});
    // One row above the channel limit is allowed, for a header. The check runs while the rows are
    // gathered, so an oversized file stops early.
    if (rows.size() > kMaxSpectrumChannels + 1)
      throw fail(number, "more than " + std::to_string(kMaxSpectrumChannels) +
                             " channels, more than we read");
  }
  if (rows.empty()) throw SpectrumFileError(name + ": the file is empty");

  const std::string_view first = rows.front().text;
  // Only the first row decides, and a comma wins over a semicolon, a tab and then blanks.
  const char separator = first.find(',') != std::string_view::npos    ? ','
                         : first.find(';') != std::string_view::npos  ? ';'
                         : first.find('\t') != std::string_view::npos ? '\t'
                                                                      : ' ';
  // A header is a first line with a column that is not a number.
  std::vector<Column> columns;
  const auto firstCells = Split(first, separator);
  // "channel,count" is a header; "0,12" is data.
  const bool header = std::any_of(firstCells.begin(), firstCells.end(),
                                  [](std::string_view t) { return !ParseNumber(t); });
  std::size_t begin = 0;
  if (header) {
    for (std::string_view cell : firstCells) {
      const std::string t = Lower(cell);
      // Energy is tested first, so "energy_keV" or a cell holding both "channel" and "energy"
      // becomes Energy; "Counts" and "Data" become Count.
      if (t.find("energy") != std::string::npos || t.find("kev") != std::string::npos)
        columns.push_back(Column::Energy);
      else if (t.find("count") != std::string::npos || t.find("data") != std::string::npos)
        columns.push_back(Column::Count);
      else if (t.find("channel") != std::string::npos || t == "ch" || t == "chn")
        columns.push_back(Column::Channel);
      else
        columns.push_back(Column::Other);
    }
    const auto counts = std::count(columns.begin(), columns.end(), Column::Count);
    if (counts != 1 || std::count(columns.begin(), columns.end(), Column::Energy) > 1 ||
        std::count(columns.begin(), columns.end(), Column::Channel) > 1)
      throw fail(rows.front().number, "header \"" + std::string(first) +
                                          "\" names no single count column (channel, energy, "
                                          "count)");
    // Data rows start after the header, and channel numbers are then expected to match r - begin.
    begin = 1;
  } else if (firstCells.size() == 1) {
    columns = {Column::Count};
  } else if (firstCells.size() == 3) {
    columns = {Column::Channel, Column::Energy, Column::Count};
  } else if (firstCells.size() == 2) {
    // Channel numbers count up from 0 in whole steps; anything else is an energy.
    bool channels = true;
    // Looks at no more than the first two rows: the first cell must read as a count equal to the
    // row index, with no '.', 'e' or 'E'. "0,5" followed by "1,7" is channel,count; "0.0,5" or a
    // first row of "1,5" is energy,count.
    for (std::size_t k = 0; k < rows.size() && k < 2 && channels; ++k) {
      const auto cells = Split(rows[k].text, separator);
      const auto c = cells.empty() ? std::nullopt : ParseCount(cells[0]);
      channels = c && *c == k && cells[0].find_first_of(".eE") == std::string_view::npos;
    }
    columns = {channels ? Column::Channel : Column::Energy, Column::Count};
  } else {
    throw fail(rows.front().number, std::to_string(firstCells.size()) +
                                        " columns without a header; expected counts, "
                                        "channel,count or channel,energy,count");
  }

  GammaSpectrum s;
  std::vector<double> energies;
  const bool hasEnergy = std::count(columns.begin(), columns.end(), Column::Energy) == 1;
  s.counts.reserve(rows.size());
  for (std::size_t r = begin; r < rows.size(); ++r) {
    const auto cells = Split(rows[r].text, separator);
    // Fewer cells than columns is an error; extra cells at the end are ignored.
    if (cells.size() < columns.size())
      throw fail(rows[r].number, std::to_string(cells.size()) + " columns where the file has " +
                                     std::to_string(columns.size()));
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::string_view cell = cells[k];
      switch (columns[k]) {
        case Column::Count: {
          const auto n = ParseCount(cell);
          if (!n)
            throw fail(rows[r].number,
                       "\"" + std::string(cell) + "\" is not a count (a whole number, 0 or more)");
          s.counts.push_back(*n);
          break;
        }
        case Column::Channel: {
          const auto c = ParseCount(cell);
          // Channels must start at 0 and rise by one per data row; the third data row must carry
          // 2.
          const std::size_t expected = r - begin;
          if (!c || *c != expected)
            throw fail(rows[r].number, "channel \"" + std::string(cell) + "\" where channel " +
                                           std::to_string(expected) + " was expected");
          break;
        }
        case Column::Energy: {
          const auto e = ParseNumber(cell);
          if (!e) throw fail(rows[r].number, "\"" + std::string(cell) + "\" is not an energy");
          energies.push_back(*e);
          break;
        }
        case Column::Other:
          break;
      }
    }
  }
  if (s.counts.empty()) throw fail(rows.back().number, "a header and no channels");

  // Each data row pushes exactly one energy and one count, so `energies` is indexed by channel.
  if (hasEnergy && energies.size() >= 3) {
    // The coarsest printed precision among the energies decides how close a
    // polynomial has to come: one unit of the last printed digit, as other
    // programs compute the column in single precision.
    double tolerance = 0.0;
    for (std::size_t r = begin; r < rows.size(); ++r) {
      const auto cells = Split(rows[r].text, separator);
      const std::size_t k = static_cast<std::size_t>(
          std::find(columns.begin(), columns.end(), Column::Energy) - columns.begin());
      const std::string_view cell = cells[k];
      // The tolerance is one unit of the last printed digit: "661.657" has 3 decimals, which gives
      // 0.001. An exponent form instead uses 1e-6 of the value, so "6.61657E+02" allows about
      // 0.00066.
      const std::size_t dot = cell.find('.');
      const std::size_t exponent = cell.find_first_of("eE");
      std::size_t decimals = 0;
      if (dot != std::string_view::npos)
        decimals = (exponent == std::string_view::npos ? cell.size() : exponent) - dot - 1;
      double half = std::pow(10.0, -static_cast<double>(decimals));
      if (exponent != std::string_view::npos) half = std::abs(energies[r - begin]) * 1e-6;
      tolerance = std::max(tolerance, half);
    }
    // The 1% margin and 1e-9 let an energy exactly one unit away still pass after rounding.
    tolerance = tolerance * 1.01 + 1e-9;
    // A straight line is tried first; a parabola only when the line misses some channel.
    for (int order = 1; order <= 2 && !s.Calibrated(); ++order) {
      std::vector<double> a = FitPolynomial(energies, order);
      if (a.empty()) break;
      GammaSpectrum probe;
      probe.energyCoefficients = a;
      bool fits = true;
      // Every channel has to lie within the tolerance for the fit to be kept.
      for (std::size_t c = 0; c < energies.size() && fits; ++c)
        fits = std::abs(probe.EnergyAt(static_cast<double>(c)) - energies[c]) <= tolerance;
      if (fits) s.energyCoefficients = a;
    }
    DropUnusableCalibration(s);
    // An energy column of all zeros is dropped without a remark.
    if (!s.Calibrated() &&
        std::any_of(energies.begin(), energies.end(), [](double e) { return e != 0.0; }))
      s.remarks.push_back("The energy column is no polynomial of order 2 or less; not used.");
  }
  return s;
}

}  // namespace vx
