#pragma once
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

// The input device dialog: lists the capture devices by name and records the
// user's pick as a device change that the acquisition cycle applies at its
// next buffer. Modeless, created hidden; Ok, Escape, deactivation and the
// close button only hide it. User-interface thread only.
class TFormAudio : public QWidget {
  Q_OBJECT

 public:
  // `deviceNames` in device-number order; the entry of `FormSettings->AudioDevice` is selected.
  explicit TFormAudio(const std::vector<std::string>& deviceNames, QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QPushButton* Button1;

  bool DeviceChangePending = false;
  std::int32_t RequestedDevice = 0;

  void ComboBox1Select(int index);
  void Button1Click();
  void FormDeactivate();
  void FormKeyPress(char key);
  void ComboBox1KeyPress(char key);
  void Button1KeyPress(char key);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

extern TFormAudio* FormAudio;
