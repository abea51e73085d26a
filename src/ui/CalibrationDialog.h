#pragma once
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/Calibration.h"
#include "analysis/IsotopeLines.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A peak centre that a reference point can take: channels, with the fit's
// standard error of the centre.
struct FittedCentre {
  double Centre = 0.0;
  double Uncertainty = 0.0;
};

// Settings > "Energy calibration...": two reference points (channel, keV), the
// "Ok" in-force flag, the resulting line and what is wrong with it. A channel
// is typed or taken from the fit standing on the plot; an energy is typed or
// picked from the isotope list. "Apply" (or Enter) hands the calibration to
// `apply` and hides the dialog; Esc or Cancel hide it and change nothing.
//
// Modeless, so that peaks can be selected on the plot while it is open; it is
// created once with the main window and only shown and hidden. The fields are
// loaded from the calibration in force each time it is opened.
// User-interface thread only.
class CalibrationDialog : public QDialog {
  Q_OBJECT

 public:
  using CurrentCalibration = std::function<vx::Calibration()>;
  using ApplyCalibration = std::function<void(const vx::Calibration&)>;
  using CurrentFit = std::function<std::optional<FittedCentre>()>;

  CalibrationDialog(std::vector<vx::IsotopeLine> lines, CurrentCalibration current,
                    ApplyCalibration apply, CurrentFit fit, QWidget* parent);

  // Loads the calibration in force and the fit, then shows and raises the dialog.
  void Open();
  // Refreshes the "Use fitted centre" buttons; called once per buffer while shown.
  void RefreshFit();
  // The fields as a calibration; empty while one of them is not a number.
  std::optional<vx::Calibration> Draft() const;
  // Applies the fields and hides the dialog; with a field that is not a
  // number it only says so and stays open.
  void Apply();

  QLineEdit* Channel1;
  QPushButton* UseFit1;
  QLineEdit* Energy1;
  QComboBox* Line1;
  QLineEdit* Channel2;
  QPushButton* UseFit2;
  QLineEdit* Energy2;
  QComboBox* Line2;
  QCheckBox* InForce;  // "Ok"
  QLabel* LineText;
  QLabel* WarningText;
  QPushButton* ApplyButton;
  QPushButton* CancelButton;

 private:
  void Load(const vx::Calibration& c);
  void UpdateLine();
  void TakeFit(QLineEdit* channel);
  void PickLine(QComboBox* combo, QLineEdit* energy, int index);
  void KeyPress(char& key);

  std::vector<vx::IsotopeLine> lines_;
  CurrentCalibration current_;
  ApplyCalibration apply_;
  CurrentFit fit_;
};
