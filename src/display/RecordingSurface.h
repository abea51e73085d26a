#pragma once
#include <string>
#include <vector>

#include "display/Surface.h"

namespace vx {

// A surface that draws nothing and keeps a log of every call, with the pen and
// brush in force at the time, so tests can check the exact drawing arithmetic.
// Its font is a fixed-width fake: every character is CharWidth x CharHeight.
class RecordingSurface : public Surface {
 public:
  static constexpr int CharWidth = 6;
  static constexpr int CharHeight = 13;

  enum class Kind {
    SetPenColor,
    SetPenStyle,
    SetBrushColor,
    SetBrushStyle,
    FillRect,
    Rectangle,
    MoveTo,
    LineTo,
    SetPixel,
    TextOut,
  };

  struct Call {
    Kind kind = Kind::MoveTo;
    // FillRect, Rectangle: left, top, right, bottom. LineTo: from (x0, y0) to (x1, y1).
    // MoveTo, SetPixel, TextOut: (x0, y0).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
    Rgb color;  // FillRect, SetPixel and the Set* calls: their argument
    Rgb pen;
    PenStyle penStyle = PenStyle::Solid;
    Rgb brush;
    BrushStyle brushStyle = BrushStyle::Solid;
  };

  struct Segment {
    int x0, y0, x1, y1;
    Rgb pen;
    PenStyle style;
    friend bool operator==(const Segment&, const Segment&) = default;
  };

  struct Text {
    int x, y;
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };

  RecordingSurface(int width, int height) : width_(width), height_(height) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void SetPenColor(Rgb color) override;
  void SetPenStyle(PenStyle style) override;
  void SetBrushColor(Rgb color) override;
  void SetBrushStyle(BrushStyle style) override;
  void FillRect(int left, int top, int right, int bottom, Rgb color) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void SetPixel(int x, int y, Rgb color) override;
  void TextOut(int x, int y, std::string_view text) override;
  TextSize TextExtent(std::string_view text) const override;

  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> CallsOf(Kind kind) const;
  // Every LineTo as a segment, in drawing order.
  std::vector<Segment> Segments() const;
  std::vector<Segment> Segments(Rgb pen) const;
  std::vector<Text> Texts() const;

  Rgb Pen() const { return pen_; }
  PenStyle CurrentPenStyle() const { return penStyle_; }
  BrushStyle CurrentBrushStyle() const { return brushStyle_; }

 private:
  Call Record(Kind kind);

  int width_;
  int height_;
  Rgb pen_ = colors::Black;
  PenStyle penStyle_ = PenStyle::Solid;
  Rgb brush_ = colors::White;
  BrushStyle brushStyle_ = BrushStyle::Solid;
  int penX_ = 0;
  int penY_ = 0;
  std::vector<Call> calls_;
};

}  // namespace vx
