#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "analysis/Calibration.h"
#include "analysis/IsotopeLines.h"
#include "display/EnergyAxis.h"
#include "ui/CalibrationDialog.h"

class QAction;
class QMenu;
class QMenuBar;
class TForm1;
class IsotopeLinesDialog;

// The energy calibration in the running program: Settings > "Energy
// calibration..." with its dialog, and the View menu's energy axis and
// isotope lines. Puts an applied calibration in force for every reader (the
// main window's calibration and its "Ok" check box CheckBox5), restarts the
// activity measurement and writes the calibration keys at once; keeps the
// view choices in the settings file's [View] section.
//
// Owned by the main window (a child of it) and used on the user-interface
// thread only.
class CalibrationControl : public QObject {
  Q_OBJECT

 public:
  // `isotopeItems`: the isotope list as the main window loaded it. Reads the
  // [View] keys from `settingsFile`.
  CalibrationControl(TForm1& form, const QString& settingsFile, const QStringList& isotopeItems);

  // "Energy calibration..." (Ctrl+E) at the end of `settings`; a "View" menu
  // with "Energy axis" and "Isotope lines..." after the others of `bar`.
  void AddMenus(QMenu* settings, QMenuBar* bar);

  // What the spectrum drawing adds for the calibration now in force.
  vx::EnergyView PlotView() const;

  // Puts `c` in force, restarts the activity measurement, shows the fit's
  // energy at once and writes the five calibration keys.
  void Apply(const vx::Calibration& c);

  // The fit standing on the plot: seeded from a valid selection that is not
  // being dragged, and refined since (the fit keeps its centre inside the
  // selection).
  std::optional<FittedCentre> FitStanding() const;

  // The main window has handled a buffer or a press on the plot: the
  // dialog's fit buttons follow the fit.
  void FitMayHaveChanged();

  QAction* CalibrationAction;
  QMenu* ViewMenu = nullptr;
  QAction* EnergyAxisAction;
  QAction* IsotopeLinesAction;
  CalibrationDialog* Dialog;
  IsotopeLinesDialog* LinesDialog;
  QStringList TickedNuclides;

 private:
  void OpenIsotopeLines();
  void SaveView();

  TForm1& form_;
  QString settingsFile_;
  std::vector<vx::Nuclide> nuclides_;
};
