/*
 * Wires the energy calibration into the main window. The constructor gives the calibration dialog
 * three callbacks (read the calibration with CheckBox5's flag, Apply, FitStanding), builds the
 * isotope-lines dialog and the menu actions, and restores the [View] choices. Apply copies a
 * calibration into form_.Cycle, zeroes the activity counters and writes the calibration keys.
 * SaveView writes the energy-axis flag and the ticked nuclides whenever either changes.
 * BufferHandled and presses on PaintBox2 both reach FitMayHaveChanged.
 */
#include "ui/CalibrationControl.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <cmath>

#include "io/IniFile.h"
#include "io/ViewSettings.h"
#include "ui/IsotopeLinesDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/PaintBox.h"
#include "ui/Unit1.h"

namespace {

std::vector<std::string> ToStrings(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// The settings path in the local 8-bit encoding, the form the ini reader and writers here take.
std::string LocalPath(const QString& path) {
  return path.toLocal8Bit().toStdString();
}

}  // namespace

CalibrationControl::CalibrationControl(TForm1& form, const QString& settingsFile,
                                       const QStringList& isotopeItems)
    : QObject(&form), form_(form), settingsFile_(settingsFile) {
  const std::vector<std::string> items = ToStrings(isotopeItems);
  nuclides_ = vx::NuclidesOf(items);

  Dialog = new CalibrationDialog(
      vx::IsotopeLinesOf(items),
      [this] {
        // The in-force flag is taken from CheckBox5, not from the stored calibration, so the
        // dialog opens showing what the window's check box says.
        vx::Calibration c = form_.Cycle.calibration;
        c.InForce = form_.CheckBox5->isChecked();
        return c;
      },
      [this](const vx::Calibration& c) { Apply(c); }, [this] { return FitStanding(); }, &form);
  LinesDialog = new IsotopeLinesDialog(nuclides_, &form);
  connect(LinesDialog, &QDialog::accepted, this, [this] {
    // Saved only on accept; a cancelled dialog leaves TickedNuclides and the file as they were.
    TickedNuclides = LinesDialog->Ticked();
    SaveView();
  });

  CalibrationAction = new QAction(QStringLiteral("Energy calibration..."), this);
  CalibrationAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(CalibrationAction, &QAction::triggered, Dialog, &CalibrationDialog::Open);

  const vx::ViewSettings view = vx::ReadViewSettings(vx::IniFile::Load(LocalPath(settingsFile_)));
  // Saved names that match no loaded nuclide stay in the list but draw nothing, since PlotView
  // matches by name.
  for (const std::string& name : view.IsotopeLines) TickedNuclides << QString::fromStdString(name);
  EnergyAxisAction = new QAction(QStringLiteral("Energy axis"), this);
  EnergyAxisAction->setCheckable(true);
  EnergyAxisAction->setChecked(view.EnergyAxis);
  EnergyAxisAction->setToolTip(
      QStringLiteral("The x axis in keV while a usable calibration is in force"));
  // Connected after the initial state, so that only the user's toggles write.
  connect(EnergyAxisAction, &QAction::toggled, this, [this] { SaveView(); });
  IsotopeLinesAction = new QAction(QStringLiteral("Isotope lines..."), this);
  connect(IsotopeLinesAction, &QAction::triggered, this, &CalibrationControl::OpenIsotopeLines);

  connect(&form, &TForm1::BufferHandled, this, &CalibrationControl::FitMayHaveChanged);
  // A press on the plot starts a new selection: no fit stands until the new
  // one has been refined. The window handles the press first (its connection is older).
  connect(form.PaintBox2, &PaintBox::MouseDown, this, &CalibrationControl::FitMayHaveChanged);
}

void CalibrationControl::AddMenus(QMenu* settings, QMenuBar* bar) {
  settings->addAction(CalibrationAction);
  ViewMenu = bar->addMenu(QStringLiteral("View"));
  ViewMenu->addAction(EnergyAxisAction);
  ViewMenu->addAction(IsotopeLinesAction);
}

vx::EnergyView CalibrationControl::PlotView() const {
  vx::EnergyView v;
  v.AxisInKeV = EnergyAxisAction->isChecked();
  v.calibration = form_.Cycle.calibration;
  v.calibration.InForce = form_.CheckBox5->isChecked();
  // Markers follow nuclides_ order, one per energy: a ticked nuclide with two energies gives two
  // markers, both carrying its name.
  for (const vx::Nuclide& n : nuclides_) {
    if (!TickedNuclides.contains(QString::fromStdString(n.Name))) continue;
    for (double e : n.Energies) v.Markers.push_back({n.Name, e});
  }
  return v;
}

std::optional<FittedCentre> CalibrationControl::FitStanding() const {
  if (!form_.Fit.Seeded() || !Selection.IsValid() || Selection.SelectionDragging) return {};
  const vx::FitResult& r = form_.Fit.Result();
  const double centre = r.parameters.PeakCentre;
  // A result of an earlier fit: this seed has not been refined yet.
  if (centre != form_.Fit.Parameters().PeakCentre) return {};
  // A non-finite centre, or a non-finite errors[3] (the value handed on as the uncertainty),
  // counts as no fit, so the dialog never shows a non-number.
  if (!std::isfinite(centre) || !std::isfinite(r.errors[3])) return {};
  return FittedCentre{centre, r.errors[3]};
}

void CalibrationControl::Apply(const vx::Calibration& c) {
  form_.Cycle.calibration = c;
  // PlotView and the dialog read the in-force flag from CheckBox5, so it must follow c.InForce.
  form_.CheckBox5->setChecked(c.InForce);
  // The activity window's counts came from the old calibration: start afresh,
  // as leaving a window bound does. The spectrum stays.
  vx::Counters& counters = form_.Cycle.measurement.counters;
  counters.TotalPulses = 0;
  counters.TotalTime = 0.0f;
  counters.LiveTime = 0.0;
  counters.WindowCounts = 0.0f;
  // Redraws the fit readout only while a refined fit stands.
  if (FitStanding()) form_.ShowFitResult(form_.Fit.Result());
  form_.GroupBox4->setVisible(c.InForce);
  // A failed write shows an error box, but the calibration stays in force for this session.
  try {
    vx::SaveCalibrationKeys(LocalPath(settingsFile_), c);
  } catch (const vx::IniWriteError& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()));
  }
}

void CalibrationControl::FitMayHaveChanged() {
  // Nothing while hidden; Open calls RefreshFit itself, so the buttons are current when the dialog
  // appears.
  if (Dialog->isVisible()) Dialog->RefreshFit();
}

void CalibrationControl::OpenIsotopeLines() {
  // The ticks are reloaded each time, so changes made in a cancelled session are discarded.
  LinesDialog->SetTicked(TickedNuclides);
  LinesDialog->open();
}

void CalibrationControl::SaveView() {
  try {
    vx::SaveViewSettings(LocalPath(settingsFile_), vx::ViewSettings{EnergyAxisAction->isChecked(),
                                                                    ToStrings(TickedNuclides)});
  } catch (const vx::IniWriteError& e) {
    ShowErrorBox(QString::fromLocal8Bit(e.what()));
  }
}
