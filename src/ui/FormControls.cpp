/*
 * Factory helpers that create Qt controls as children of a given parent at absolute pixel
 * geometry, plus the shared form font; each widget returned is owned by its parent through Qt's
 * object tree.
 */
#include "ui/FormControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, parent);
  label->move(left, top);
  // adjustSize fits the label to its caption in the font it has now.
  label->adjustSize();
  return label;
}

void SetCaption(QLabel* label, const QString& caption) {
  // An unchanged caption returns early, which skips the text update and the resize on every
  // refresh.
  if (label->text() == caption) return;
  label->setText(caption);
  label->adjustSize();
}

QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width,
                    int height) {
  auto* edit = new QLineEdit(text, parent);
  edit->setGeometry(left, top, width, height);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(left, top, width, height);
  // Without autoDefault, a button does not become the default just because it has focus, so
  // pressing Enter does not click it.
  button->setAutoDefault(false);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height) {
  auto* box = new QCheckBox(caption, parent);
  box->setGeometry(left, top, width, height);
  return box;
}

QGroupBox* MakeGroupBox(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height) {
  auto* group = new QGroupBox(caption, parent);
  group->setGeometry(left, top, width, height);
  return group;
}

QFont FormFont() {
  QFont font;
  // Families are tried in this order, and the first one installed is used.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("DejaVu Sans")});
  // Pixel size, not point size, so the height stays 11 pixels whatever the screen's DPI.
  font.setPixelSize(11);
  // The layout's captions were measured in a narrower font than the sans
  // serifs found here; a slight condensing keeps them clear of their neighbours.
  font.setStretch(92);
  return font;
}
