#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdint>

#include "display/Surface.h"

// The windows' drawing surface: the canvas rules of vx::Surface on a QImage.
//
// One QPainter stays open on the image from construction to destruction, so a
// whole drawing pass (a plot or a monitor view) costs one painter setup; the
// caller shows the image (PaintBox::SetPicture) once this object is gone.
//
// Lines and pixels are written straight into the image's pixels: QPainter's
// one-pixel lines leave out the pixel at the larger coordinate, which is the
// start rather than the end of a line drawn leftwards or upwards, while the
// canvas rule is that a line always stops short of its end point. Fills and
// texts go through the painter. A dotted pen sets every other pixel, starting
// with the first one after a MoveTo and running on through the following
// LineTo calls, so a polyline's dots stay evenly spaced.
//
// The image is converted to 32-bit RGB if it is not already. A null image
// gives a surface of size 0 on which everything is a no-op.
// User-interface thread only.
class QImageSurface final : public vx::Surface {
 public:
  QImageSurface(QImage& image, const QFont& font);
  ~QImageSurface() override;
  QImageSurface(const QImageSurface&) = delete;
  QImageSurface& operator=(const QImageSurface&) = delete;

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void SetPenColor(vx::Rgb color) override;
  void SetPenStyle(vx::PenStyle style) override;
  void SetBrushColor(vx::Rgb color) override;
  void SetBrushStyle(vx::BrushStyle style) override;

  void FillRect(int left, int top, int right, int bottom, vx::Rgb color) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, vx::Rgb color) override;
  void TextOut(int x, int y, std::string_view text) override;
  vx::TextSize TextExtent(std::string_view text) const override;

 private:
  void Plot(std::int64_t x, std::int64_t y, QRgb color);
  // The pixels from (x0, y0) towards (x1, y1), the end left out, in the pen's
  // colour and style; `dot` counts the pixels of the dotted pattern.
  void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int& dot);

  QImage& image_;
  QPainter painter_;
  QFontMetrics metrics_;
  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  int width_ = 0;
  int height_ = 0;

  QRgb pen_ = qRgb(0, 0, 0);
  vx::PenStyle penStyle_ = vx::PenStyle::Solid;
  QRgb brush_ = qRgb(255, 255, 255);
  vx::BrushStyle brushStyle_ = vx::BrushStyle::Solid;
  int penX_ = 0;
  int penY_ = 0;
  int dot_ = 0;
};
