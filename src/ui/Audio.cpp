/*
 * Shows a fixed-size dialog listing the sound input devices followed by one test-signal entry,
 * where an entry's index is the device number. SetDevices fills the list and picks the starting
 * entry; choosing an entry records the request in RequestedDevice, RequestedId,
 * RequestedTestSignal and DeviceChangePending and then tells Form1. Ok, Escape from the form or
 * either control, and losing activation while no modal window is open all just hide the dialog.
 * Each time it is shown it is centred on its parent.
 */
#include "ui/Audio.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/FormControls.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

TFormAudio* FormAudio = nullptr;

namespace {
constexpr char kEscape = 27;
}

TFormAudio::TFormAudio(const std::vector<std::string>& deviceNames,
                       const std::vector<std::string>& deviceIds, const std::string& testSignalName,
                       QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Select Input Device"));
  setFont(FormFont());
  setFixedSize(313, 112);

  ComboBox1 = new QComboBox(this);
  // Editable so the placeholder text set in SetDevices can show when no entry is current; NoInsert
  // stops typed text from adding entries.
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setGeometry(24, 24, 265, 21);
  Button1 = MakeButton(this, QStringLiteral("Ok"), 120, 64, 75, 25);

  // Must be set before SetDevices, which appends this name as the last entry.
  testSignalName_ = QString::fromStdString(testSignalName);
  SetDevices(deviceNames, deviceIds, FormSettings ? FormSettings->AudioDevice : 0);

  connect(ComboBox1, &QComboBox::activated, this, &TFormAudio::ComboBox1Select);
  connect(Button1, &QPushButton::clicked, this, &TFormAudio::Button1Click);
  // Escape is caught on the combo box, its line edit and the button, as well as on the form
  // itself.
  ComboBox1->installEventFilter(this);
  ComboBox1->lineEdit()->installEventFilter(this);
  Button1->installEventFilter(this);
}

void TFormAudio::SetDevices(const std::vector<std::string>& deviceNames,
                            const std::vector<std::string>& deviceIds, std::int32_t selected) {
  // The entry index is the device number; the test signal follows the sound inputs.
  ids_ = deviceIds;
  // Trimmed or padded to the name count so ids_[index] exists for every device entry; padded ids
  // are empty strings.
  ids_.resize(deviceNames.size());
  ComboBox1->clear();
  for (const std::string& name : deviceNames) ComboBox1->addItem(QString::fromStdString(name));
  ComboBox1->addItem(testSignalName_);
  if (selected == kSelectTestSignal) {
    ComboBox1->setCurrentIndex(TestSignalEntry());
  } else if (selected >= 0 && selected < TestSignalEntry()) {
    ComboBox1->setCurrentIndex(selected);
  } else {
    // Out-of-range values, negatives included, leave nothing selected and show the placeholder
    // text instead.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("default windows"));
  }
}

void TFormAudio::ComboBox1Select(int index) {
  if (index < 0 || index > TestSignalEntry()) return;
  if (index == TestSignalEntry()) {
    // Choosing the test signal leaves AudioDevice, RequestedDevice and RequestedId as they were.
    RequestedTestSignal = true;
  } else {
    FormSettings->AudioDevice = index;
    RequestedDevice = index;
    RequestedTestSignal = false;
    RequestedId = ids_[static_cast<std::size_t>(index)];
  }
  DeviceChangePending = true;
  if (Form1) Form1->DeviceChangeRequested();
}

void TFormAudio::Button1Click() {
  hide();
}

void TFormAudio::FormDeactivate() {
  if (QApplication::activeModalWidget()) return;
  hide();
}

void TFormAudio::FormKeyPress(char key) {
  if (key == kEscape) hide();
}
void TFormAudio::ComboBox1KeyPress(char key) {
  FormKeyPress(key);
}
void TFormAudio::Button1KeyPress(char key) {
  FormKeyPress(key);
}

bool TFormAudio::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QWidget::event(event);
}

bool TFormAudio::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (watched == Button1)
      Button1KeyPress(kEscape);
    else
      ComboBox1KeyPress(kEscape);
    // Consumed so the watched control does not also receive the Escape.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFormAudio::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    FormKeyPress(kEscape);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFormAudio::showEvent(QShowEvent* event) {
  if (QWidget* owner = parentWidget())
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  QWidget::showEvent(event);
}
