#pragma once
#include <string_view>

#include "common/Rgb.h"

namespace vx {

enum class PenStyle { Solid, Dotted };
enum class BrushStyle { Solid, Clear };

struct TextSize {
  int w = 0;
  int h = 0;
};

// The drawing target of the plot and the monitor views: the pixel rules of a
// classic raster canvas, so the drawing code can state exact coordinates.
//
// - The client rectangle is (0, 0, Width(), Height()); right and bottom are exclusive.
// - LineTo draws from the current pen position to (x, y) with the current pen,
//   leaves the end pixel out, and moves the pen position there. MoveTo only moves.
// - Rectangle outlines the pixels l..r-1 x t..b-1 with the pen and fills the
//   inside with the brush unless the brush style is Clear.
// - FillRect fills l..r-1 x t..b-1 with the given colour; pen and brush are untouched.
// - TextOut draws in black with the surface's default font, (x, y) being the
//   top-left corner of the text; under a Solid brush the text box is filled with
//   the brush colour first, under a Clear brush the text has no background.
// - A fresh surface has a black solid pen, a white solid brush and the pen at (0, 0).
//
// Not thread-safe; used on the user-interface thread only. Implementations own
// their pixels; callers size the surface before drawing and show it afterwards.
class Surface {
 public:
  virtual ~Surface() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void SetPenColor(Rgb color) = 0;
  virtual void SetPenStyle(PenStyle style) = 0;
  virtual void SetBrushColor(Rgb color) = 0;
  virtual void SetBrushStyle(BrushStyle style) = 0;

  virtual void FillRect(int left, int top, int right, int bottom, Rgb color) = 0;
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void SetPixel(int x, int y, Rgb color) = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual TextSize TextExtent(std::string_view text) const = 0;
};

}  // namespace vx
