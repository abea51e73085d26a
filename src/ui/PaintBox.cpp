/*
 * A widget that paints a stored QImage at its top-left corner and turns mouse press, move and
 * release events into signals carrying the x coordinate.
 */
#include "ui/PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

int ClientX(const QMouseEvent* event) {
  return event->position().toPoint().x();
}

}  // namespace

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PaintBox::SetColor(const QColor& color) {
  // Returns early when this colour is already filled in, which avoids a palette change and a
  // repaint.
  if (autoFillBackground() && palette().color(QPalette::Window) == color) return;
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
  setAutoFillBackground(true);
}

void PaintBox::paintEvent(QPaintEvent*) {
  // With no picture nothing is drawn, and only the background fill shows.
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void PaintBox::mousePressEvent(QMouseEvent* event) {
  emit MouseDown(event->button(), ClientX(event));
}

void PaintBox::mouseMoveEvent(QMouseEvent* event) {
  emit MouseMove(ClientX(event));
}

void PaintBox::mouseReleaseEvent(QMouseEvent* event) {
  emit MouseUp(event->button(), ClientX(event));
}
