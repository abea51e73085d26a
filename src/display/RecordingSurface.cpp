/*
 * Implements the recording test surface. Every drawing call appends a Call that holds its
 * arguments and a snapshot of the pen and brush state in force. Setter calls update the state
 * before recording, so their own record already carries the new value. LineTo takes its start from
 * the position left by the last MoveTo or LineTo. The query methods only filter that log in call
 * order, and TextExtent derives fake metrics from the character count alone.
 */
#include "display/RecordingSurface.h"

namespace vx {

// The snapshot holds the pen colour, pen style, brush colour and brush style. Each caller fills in
// the geometry, colour or text fields that its call kind uses.
RecordingSurface::Call RecordingSurface::Record(Kind kind) {
  Call c;
  c.kind = kind;
  c.pen = pen_;
  c.penStyle = penStyle_;
  c.brush = brush_;
  c.brushStyle = brushStyle_;
  return c;
}

void RecordingSurface::SetPenColor(Rgb color) {
  // The state is set first, so this record's pen field equals its own colour argument.
  pen_ = color;
  Call c = Record(Kind::SetPenColor);
  c.color = color;
  calls_.push_back(std::move(c));
}

void RecordingSurface::SetPenStyle(PenStyle style) {
  penStyle_ = style;
  calls_.push_back(Record(Kind::SetPenStyle));
}

void RecordingSurface::SetBrushColor(Rgb color) {
  brush_ = color;
  Call c = Record(Kind::SetBrushColor);
  c.color = color;
  calls_.push_back(std::move(c));
}

void RecordingSurface::SetBrushStyle(BrushStyle style) {
  brushStyle_ = style;
  calls_.push_back(Record(Kind::SetBrushStyle));
}

void RecordingSurface::FillRect(int left, int top, int right, int bottom, Rgb color) {
  Call c = Record(Kind::FillRect);
  c.x0 = left;
  c.y0 = top;
  c.x1 = right;
  c.y1 = bottom;
  c.color = color;
  calls_.push_back(std::move(c));
}

void RecordingSurface::Rectangle(int left, int top, int right, int bottom) {
  Call c = Record(Kind::Rectangle);
  c.x0 = left;
  c.y0 = top;
  c.x1 = right;
  c.y1 = bottom;
  calls_.push_back(std::move(c));
}

void RecordingSurface::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
  Call c = Record(Kind::MoveTo);
  c.x0 = x;
  c.y0 = y;
  calls_.push_back(std::move(c));
}

void RecordingSurface::LineTo(int x, int y) {
  Call c = Record(Kind::LineTo);
  // The start is the tracked pen position, which is (0, 0) before any MoveTo.
  c.x0 = penX_;
  c.y0 = penY_;
  c.x1 = x;
  c.y1 = y;
  calls_.push_back(std::move(c));
  // The position advances only after recording, so calls chain. MoveTo(1,1), LineTo(5,1),
  // LineTo(5,9) log segments (1,1)-(5,1) and (5,1)-(5,9).
  penX_ = x;
  penY_ = y;
}

// SetPixel leaves the tracked pen position unchanged.
void RecordingSurface::SetPixel(int x, int y, Rgb color) {
  Call c = Record(Kind::SetPixel);
  c.x0 = x;
  c.y0 = y;
  c.color = color;
  calls_.push_back(std::move(c));
}

void RecordingSurface::TextOut(int x, int y, std::string_view text) {
  Call c = Record(Kind::TextOut);
  c.x0 = x;
  c.y0 = y;
  c.text = std::string(text);
  calls_.push_back(std::move(c));
}

TextSize RecordingSurface::TextExtent(std::string_view text) const {
  // Width is the character count times CharWidth, whatever the characters are. "123" measures 18
  // by 13.
  return {static_cast<int>(text.size()) * CharWidth, CharHeight};
}

std::vector<RecordingSurface::Call> RecordingSurface::CallsOf(Kind kind) const {
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

std::vector<RecordingSurface::Segment> RecordingSurface::Segments() const {
  std::vector<Segment> out;
  for (const Call& c : calls_) {
    // Each segment carries the pen and style recorded when its LineTo ran, not the current ones.
    if (c.kind == Kind::LineTo) out.push_back({c.x0, c.y0, c.x1, c.y1, c.pen, c.penStyle});
  }
  return out;
}

std::vector<RecordingSurface::Segment> RecordingSurface::Segments(Rgb pen) const {
  std::vector<Segment> out;
  for (const Segment& s : Segments()) {
    // The match is on the pen in force at each LineTo, so lines drawn after a colour change fall
    // into that colour's group.
    if (s.pen == pen) out.push_back(s);
  }
  return out;
}

std::vector<RecordingSurface::Text> RecordingSurface::Texts() const {
  std::vector<Text> out;
  for (const Call& c : calls_) {
    if (c.kind == Kind::TextOut) out.push_back({c.x0, c.y0, c.text});
  }
  return out;
}

}  // namespace vx
