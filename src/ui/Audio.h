#pragma once
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

// The input device dialog: lists the sound inputs by name, the entry index
// being the device number, and after them the built-in test signal under a
// name that says it is synthetic. Records the user's pick as a device change
// that the acquisition cycle applies at its next buffer. The main window
// replaces the list when inputs appear or vanish (SetDevices). Modeless,
// created hidden; Ok, Escape, deactivation and the close button only hide it.
// User-interface thread only.
class TFormAudio : public QWidget {
  Q_OBJECT

 public:
  // `deviceNames` and `deviceIds` in device-number order, then the entry
  // `testSignalName`; the entry of `FormSettings->AudioDevice` is selected.
  TFormAudio(const std::vector<std::string>& deviceNames, const std::vector<std::string>& deviceIds,
             const std::string& testSignalName, QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QPushButton* Button1;

  bool DeviceChangePending = false;
  std::int32_t RequestedDevice = 0;
  // The pick is the test signal: for this session only, AudioDevice keeps
  // the last sound input.
  bool RequestedTestSignal = false;
  // The system identity of the picked sound input, when the list has one.
  std::string RequestedId;

  // Replaces the sound inputs' entries and selects `selected`: a device
  // number, kSelectTestSignal, or -1 for none (the box shows "default windows").
  void SetDevices(const std::vector<std::string>& deviceNames,
                  const std::vector<std::string>& deviceIds, std::int32_t selected);
  static constexpr std::int32_t kSelectTestSignal = -2;
  // The entry index of the test signal (after the sound inputs).
  int TestSignalEntry() const { return static_cast<int>(ids_.size()); }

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

 private:
  std::vector<std::string> ids_;  // of the listed sound inputs, in entry order
  QString testSignalName_;
};

extern TFormAudio* FormAudio;
