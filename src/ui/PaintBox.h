#pragma once
#include <QImage>
#include <QWidget>

// A drawing area that shows an off-screen picture, copied in one step at
// every paint. Blank (the form's colour) until a picture is set.
class PaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit PaintBox(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
