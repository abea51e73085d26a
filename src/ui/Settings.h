#pragma once
#include <QWidget>
#include <cstdint>
#include <optional>

#include "dpp/DppSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The DPP settings dialog: the pulse-processing parameters and the low-pass
// filter, plus the input device number and the software gain shift that other
// windows edit. Modeless, created hidden at start, hidden again whenever it
// loses activation; it lives as long as the main window.
//
// The detector and the filter read the fields afresh at every buffer (Dpp()).
// User-interface thread only.
class TFormSettings : public QWidget {
  Q_OBJECT

 public:
  // Reads its seven keys from `settingsFile`.
  explicit TFormSettings(const QString& settingsFile, QWidget* parent = nullptr);

  // The values the detector and the filter use, "LPF" ticked as the switch.
  vx::DppSettings Dpp() const;

  QLabel* Label4;
  QLineEdit* Edit1;
  QLabel* Label7;
  QLabel* Label5;
  QLineEdit* Edit2;
  QLabel* Label8;
  QLabel* Label6;
  QLineEdit* Edit3;
  QLabel* Label9;
  QLabel* Label10;
  QLineEdit* Edit4;
  QCheckBox* CheckBox4;

  std::int32_t MinPulseDuration = 0;
  std::int32_t MaxPulseDuration = 0;
  std::int32_t MinPulseHeight = 0;
  float LPF_Hz = 0.0f;
  float FilterRateHz = 0.0f;
  std::int32_t AudioDevice = 0;
  std::uint8_t GainShift = 0;

  void Edit1KeyPress(char& key);
  void Edit1Change();
  void Edit1Exit();
  void Edit2KeyPress(char& key);
  void Edit2Change();
  void Edit2Exit();
  void Edit3KeyPress(char& key);
  void Edit3Change();
  void Edit3Exit();
  void Edit4KeyPress(char& key);
  void Edit4Change();
  void Edit4Exit();
  void FormDeactivate();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The common pattern of the four edits; `stored` is the field as a double.
  void KeyPress(char& key, void (TFormSettings::*exit)());
  void Change(QLineEdit* edit, double stored);
  // The edit's integer, or nothing after showing the conversion error.
  std::optional<std::int32_t> ExitValue(QLineEdit* edit);
};

extern TFormSettings* FormSettings;
