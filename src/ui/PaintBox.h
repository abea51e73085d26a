#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

// A drawing area that shows an off-screen picture, copied in one step at
// every paint. Blank (the form's colour, or the colour given by SetColor)
// until a picture is set.
//
// Mouse presses, moves and releases are passed on as signals with the
// horizontal position in client pixels; moves without a button pressed are
// passed on only while mouse tracking is on.
class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // The colour shown where no picture covers the box.
  void SetColor(const QColor& color);

 signals:
  void MouseDown(Qt::MouseButton button, int x);
  void MouseMove(int x);
  void MouseUp(Qt::MouseButton button, int x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};
