#pragma once
#include <QObject>
#include <QString>

#include "acquisition/MeasurementPreset.h"

class QAction;
class QLabel;
class QMenu;
class TForm1;

// Settings > "Measurement preset...": stops detection after the buffer that
// reaches the preset, says so in the status bar, and saves the spectrum when
// asked to. "Clear" starts a new preset measurement. While a preset runs, the
// status bar's right end shows what remains. User-interface thread only; a
// child of the window (object name "PresetControl").
class PresetControl : public QObject {
 public:
  PresetControl(TForm1& form, QMenu* settings);

  // A new preset, as the dialog's "Ok" gives it; starts a preset measurement.
  void Apply(const vx::MeasurementPreset& p);
  const vx::MeasurementPreset& Preset() const { return preset_; }
  // The file the last reached preset saved to, empty if none.
  const QString& SavedFile() const { return savedFile_; }
  QLabel* Remaining = nullptr;
  QAction* Action = nullptr;

 private:
  void OpenDialog();
  void BufferHandled();
  void Restart();

  TForm1& form_;
  vx::MeasurementPreset preset_;
  bool reached_ = false;
  QString savedFile_;
};
