/*
 * Keeps a bounded history of per-buffer count rates and draws it as a strip chart on a Surface.
 * Add appends a RatePoint and evicts the oldest once kCapacity are held. DrawRateHistory reads
 * Points(), keeps only as many of the newest points as there are pixel columns, and scales every
 * rate to the largest one among them. It then draws the total trace, and after it the selection
 * trace, which breaks wherever a point has no selection count. CountsIn is the helper that sums a
 * channel range of a histogram.
 */
#include "display/RateHistory.h"

#include <algorithm>

#include "common/Format.h"

namespace vx {

void RateHistory::Add(RatePoint p) {
  // Evicting before the append keeps the size at most kCapacity: the 3601st point pushes out the
  // first.
  if (points_.size() == kCapacity) points_.pop_front();
  points_.push_back(p);
}

std::uint64_t CountsIn(const std::uint32_t* histogram, std::uint32_t begin, std::uint32_t end) {
  std::uint64_t sum = 0;
  // The end is capped at 1024, so channels past the histogram are never read, and begin >= end
  // sums nothing. Example: begin 1020, end 1030 sums channels 1020..1023.
  for (std::uint32_t c = begin; c < std::min<std::uint32_t>(end, 1024); ++c) sum += histogram[c];
  return sum;
}

namespace {

constexpr Rgb kTotalColor{0, 0, 200};
constexpr Rgb kSelectionColor{200, 0, 0};
constexpr Rgb kGridColor{200, 200, 200};

double RateOf(std::uint32_t counts, double seconds) {
  // A buffer with zero or negative real time counts as rate 0 instead of dividing by it.
  return seconds > 0.0 ? counts / seconds : 0.0;
}

}  // namespace

void DrawRateHistory(Surface& s, const RateHistory& history) {
  const int w = s.Width(), h = s.Height();
  s.FillRect(0, 0, w, h, Rgb{255, 255, 255});
  const int left = 56, right = w - 8, top = 8, bottom = h - 20;
  // A surface too small for a plot area keeps only the white fill.
  if (right - left < 2 || bottom - top < 2) return;
  const auto& points = history.Points();
  // There is one column per buffer, so only the newest points that fit are shown. A 500-pixel-wide
  // surface gives 492 - 56 = 436 columns.
  const std::size_t shown = std::min<std::size_t>(points.size(), right - left);
  const std::size_t first = points.size() - shown;
  // Starting at 1.0 keeps the divisor in y above zero, so an all-zero history lies on the bottom
  // line.
  double largest = 1.0;
  for (std::size_t k = first; k < points.size(); ++k) {
    largest = std::max(largest, RateOf(points[k].Total, points[k].RealTime));
    if (points[k].InSelection)
      largest = std::max(largest, RateOf(*points[k].InSelection, points[k].RealTime));
  }
  // Rate 0 maps to bottom and largest maps to top. Example: bottom 180, top 8, largest 200, rate
  // 100 gives 180 - 86 = 94.
  auto y = [&](double rate) { return bottom - static_cast<int>(rate / largest * (bottom - top)); };
  s.SetPenStyle(PenStyle::Solid);
  s.SetPenColor(kGridColor);
  s.MoveTo(left, y(largest / 2));
  s.LineTo(right, y(largest / 2));
  s.SetPenColor(Rgb{0, 0, 0});
  s.MoveTo(left, top);
  s.LineTo(left, bottom);
  s.LineTo(right, bottom);
  s.SetBrushStyle(BrushStyle::Clear);
  s.TextOut(2, top, Format("%.0f", largest));
  s.TextOut(2, y(largest / 2) - 6, Format("%.0f", largest / 2));
  s.TextOut(2, bottom - 12, "0");
  s.TextOut(left, bottom + 4,
            Format("counts per second of each buffer, last %zu buffers (blue: total, red: "
                   "selection)",
                   shown));
  // One column per buffer, the newest at the right edge.
  auto trace = [&](auto value, Rgb color) {
    s.SetPenColor(color);
    bool drawing = false;
    for (std::size_t k = first; k < points.size(); ++k) {
      // The newest point (k = size - 1) lands on right, and each older point lands one column
      // further left.
      const int x = right - static_cast<int>(points.size() - 1 - k);
      const std::optional<double> v = value(points[k]);
      // A missing value ends the current run, so the next present value starts a new one with
      // MoveTo.
      if (!v) {
        drawing = false;
        continue;
      }
      if (drawing) {
        s.LineTo(x, y(*v));
      } else {
        s.MoveTo(x, y(*v));
        // The first point of a run also gets a pixel, so a run of a single point is still visible.
        s.SetPixel(x, y(*v), color);
      }
      drawing = true;
    }
  };
  trace([](const RatePoint& p) -> std::optional<double> { return RateOf(p.Total, p.RealTime); },
        kTotalColor);
  trace(
      [](const RatePoint& p) -> std::optional<double> {
        if (!p.InSelection) return std::nullopt;
        return RateOf(*p.InSelection, p.RealTime);
      },
      kSelectionColor);
}

}  // namespace vx
