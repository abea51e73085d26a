#pragma once
#include <QFont>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls placed at fixed pixel positions, as the windows' layouts give them.
// Labels size themselves to their caption (SetCaption keeps that up).
QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top);
void SetCaption(QLabel* label, const QString& caption);
QLineEdit* MakeEdit(QWidget* parent, const QString& text, int left, int top, int width,
                    int height = 21);
QPushButton* MakeButton(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height);
QCheckBox* MakeCheckBox(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height);
QGroupBox* MakeGroupBox(QWidget* parent, const QString& caption, int left, int top, int width,
                        int height);

// The windows' font: a small sans serif, 11 pixels high.
QFont FormFont();
