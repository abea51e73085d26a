/*
 * Implements the vx::Surface drawing calls on a QImage. Fills and text go through a QPainter that
 * is opened in the constructor and closed in the destructor. Lines, rectangle outlines and single
 * pixels are written straight into the image's pixel rows through Plot, which drops anything off
 * the image. Line steps one pixel at a time along the longer axis with integer rounding, clipped
 * to the image. It carries a dot counter so that a dotted pen keeps alternating across Rectangle's
 * four sides and across successive LineTo calls. Pen and brush colours and styles are plain state
 * that each drawing call reads.
 */
#include "ui/QImageSurface.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

namespace {

QRgb ToQRgb(vx::Rgb c) {
  return qRgb(c.r, c.g, c.b);
}

// Converts through the caller's reference, so the caller's QImage becomes RGB32 and is the very
// object the surface draws on; a null image stays null. It runs first in the initializer list, so
// the metrics and sizes read the converted image.
QImage& Prepared(QImage& image) {
  if (!image.isNull() && image.format() != QImage::Format_RGB32) {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  return image;
}

}  // namespace

QImageSurface::QImageSurface(QImage& image, const QFont& font)
    : image_(Prepared(image)),
      metrics_(font, image.isNull() ? nullptr : &image),
      width_(image.width()),
      height_(image.height()) {
  // With a null image, bits_ stays null and the painter never starts. Line checks bits_, Plot sees
  // a size of 0, and fills and text check the painter, so every call does nothing.
  if (image_.isNull()) return;
  // bits() detaches the image from any copy still shown on screen, before the
  // painter takes it, so both write the same pixels.
  bits_ = image_.bits();
  // Rows may be padded, so Plot addresses a row by bytesPerLine_ rather than by width * 4.
  bytesPerLine_ = image_.bytesPerLine();
  painter_.begin(&image_);
  painter_.setFont(font);
  painter_.setPen(QColor(Qt::black));
  painter_.setBrush(Qt::NoBrush);
}

// Ending the painter completes its fills and text before the caller shows the image.
QImageSurface::~QImageSurface() {
  if (painter_.isActive()) painter_.end();
}

void QImageSurface::SetPenColor(vx::Rgb color) {
  pen_ = ToQRgb(color);
}

void QImageSurface::SetPenStyle(vx::PenStyle style) {
  penStyle_ = style;
}

void QImageSurface::SetBrushColor(vx::Rgb color) {
  brush_ = ToQRgb(color);
}

void QImageSurface::SetBrushStyle(vx::BrushStyle style) {
  brushStyle_ = style;
}

// Right and bottom are exclusive: (2, 3, 5, 4) fills x 2..4 on row 3. An empty or inverted
// rectangle draws nothing.
void QImageSurface::FillRect(int left, int top, int right, int bottom, vx::Rgb color) {
  if (!painter_.isActive() || right <= left || bottom <= top) return;
  painter_.fillRect(QRect(left, top, right - left, bottom - top), QColor(ToQRgb(color)));
}

// A solid brush fills the same exclusive area that FillRect would. The outline then goes over it
// on the last column and row inside, right - 1 and bottom - 1.
void QImageSurface::Rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  if (brushStyle_ == vx::BrushStyle::Solid && painter_.isActive()) {
    painter_.fillRect(QRect(left, top, right - left, bottom - top), QColor(brush_));
  }
  const std::int64_t r = right - 1;
  const std::int64_t b = bottom - 1;
  // Example: (0, 0, 1, 5) gives r == left, a single column at x 0 with y 0..4. Every pixel of it
  // is set, whatever the pen style.
  if (r == left || b == top) {
    // One pixel wide or high: the outline is the whole rectangle.
    for (std::int64_t y = std::max(top, 0); y <= std::min<std::int64_t>(b, height_ - 1); ++y) {
      for (std::int64_t x = std::max(left, 0); x <= std::min<std::int64_t>(r, width_ - 1); ++x) {
        Plot(x, y, pen_);
      }
    }
    return;
  }
  // Four sides, each leaving out its end, which the next side starts with.
  int dot = 0;
  // The dot counter starts afresh for each rectangle, so a dotted outline begins with a set pixel
  // at (left, top) and keeps alternating round the corners.
  Line(left, top, r, top, dot);
  Line(r, top, r, b, dot);
  Line(r, b, left, b, dot);
  Line(left, b, left, top, dot);
}

// Resetting the counter means a new polyline's first pixel is always set.
void QImageSurface::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
  dot_ = 0;
}

// Line advances dot_ by the pixels of this segment and leaves out the end point, which the next
// LineTo starts from.
void QImageSurface::LineTo(int x, int y) {
  Line(penX_, penY_, x, y, dot_);
  penX_ = x;
  penY_ = y;
}

void QImageSurface::SetPixel(int x, int y, vx::Rgb color) {
  Plot(x, y, ToQRgb(color));
}

// `y` is the top of the text. drawText expects a baseline, so the ascent is added. A solid brush
// first fills the text's box (its advance by the font height).
void QImageSurface::TextOut(int x, int y, std::string_view text) {
  if (!painter_.isActive()) return;
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (brushStyle_ == vx::BrushStyle::Solid) {
    painter_.fillRect(QRect(x, y, metrics_.horizontalAdvance(s), metrics_.height()),
                      QColor(brush_));
  }
  painter_.drawText(QPoint(x, y + metrics_.ascent()), s);
}

vx::TextSize QImageSurface::TextExtent(std::string_view text) const {
  const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  return {metrics_.horizontalAdvance(s), metrics_.height()};
}

// Every direct pixel write goes through here; out-of-image points are dropped, so callers need not
// clip.
void QImageSurface::Plot(std::int64_t x, std::int64_t y, QRgb color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_)[x] = color;
}

void QImageSurface::Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                         int& dot) {
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  // A 45° line counts as x-major.
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Along the major axis one pixel per step; the minor coordinate of step k is
  // k * minor / major rounded half up, kept as a remainder of 2 * major.
  const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t majorStart = xMajor ? x0 : y0;
  const std::int64_t minorStart = xMajor ? y0 : x0;
  const std::int64_t majorLimit = xMajor ? width_ : height_;
  const int firstDot = dot;
  // The counter moves on by the whole segment even when nothing is drawn (off the image, or a null
  // image), so later segments keep their phase. Example: firstDot 0 and major 5 set k = 0, 2, 4
  // and leave dot 1, so the next segment skips its first pixel, which is pixel 5 of one continuous
  // line.
  dot = static_cast<int>((firstDot + major) % 2);
  // Start equal to end draws nothing, because the end pixel is excluded.
  if (major == 0 || bits_ == nullptr) return;

  // Only the steps whose major coordinate lies on the image are walked.
  std::int64_t kFirst = 0;
  // Example: majorStart -3, step +1, width 10, major 20 give kFirst 3 and kLast min(19, 12) = 12,
  // which walks x 0..9.
  std::int64_t kLast = major - 1;
  if (majorStep > 0) {
    kFirst = std::max(kFirst, -majorStart);
    kLast = std::min(kLast, majorLimit - 1 - majorStart);
  } else {
    kFirst = std::max(kFirst, majorStart - (majorLimit - 1));
    kLast = std::min(kLast, majorStart);
  }
  if (kFirst > kLast) return;

  // m = floor((2·kFirst·minor + major) / (2·major)), which is kFirst·minor/major rounded half up;
  // 128 bits keep the product from overflowing. Example: major 4, minor 1, kFirst 2 give start 8,
  // so m = 1 and rest = 0 (0.5 rounds up).
  const auto start = static_cast<__int128>(2) * kFirst * minor + major;
  std::int64_t m = static_cast<std::int64_t>(start / (2 * major));
  std::int64_t rest = static_cast<std::int64_t>(start % (2 * major));
  const bool dotted = penStyle_ == vx::PenStyle::Dotted;
  // Because minor ≤ major, each step carries into m at most once.
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    // A dotted pen sets only the pixels whose running index firstDot + k is even.
    if (!dotted || ((firstDot + k) % 2) == 0) {
      const std::int64_t a = majorStart + k * majorStep;
      const std::int64_t b = minorStart + m * minorStep;
      if (xMajor) {
        Plot(a, b, pen_);
      } else {
        Plot(b, a, pen_);
      }
    }
    rest += 2 * minor;
    if (rest >= 2 * major) {
      rest -= 2 * major;
      ++m;
    }
  }
}
