/*
 * Adds a preset menu action and a permanent status-bar label to the main window, then checks the
 * preset after every BufferHandled signal from the window. Once CheckPreset reports the limit
 * reached, the Start/Stop button reads Start, the result goes to the status bar, and with AutoSave
 * the current spectrum is written to a file. Restart, also wired to Button8, clears the reached
 * flag, the saved file name and the label; Apply replaces the preset and restarts.
 */
#include "ui/PresetControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include "display/RateHistory.h"
#include "io/AtomicFile.h"
#include "io/SpectrumFile.h"
#include "io/TextConvert.h"
#include "ui/SpectrumFiles.h"
#include "ui/Unit1.h"

PresetControl::PresetControl(TForm1& form, QMenu* settings) : QObject(&form), form_(form) {
  setObjectName(QStringLiteral("PresetControl"));
  Action = settings->addAction(QStringLiteral("Measurement preset..."));
  connect(Action, &QAction::triggered, this, &PresetControl::OpenDialog);
  Remaining = new QLabel(&form);
  form.StatusBar1->addPermanentWidget(Remaining);
  connect(&form, &TForm1::BufferHandled, this, &PresetControl::BufferHandled);
  connect(form.Button8, &QPushButton::clicked, this, &PresetControl::Restart);
}

void PresetControl::Apply(const vx::MeasurementPreset& p) {
  preset_ = p;
  Restart();
}

void PresetControl::Restart() {
  reached_ = false;
  savedFile_.clear();
  Remaining->clear();
}

void PresetControl::BufferHandled() {
  // With no preset, or one already reached, nothing happens per buffer: the label keeps its last
  // text, and the save happens at most once per run.
  if (preset_.Kind == vx::PresetKind::None || reached_) return;
  const vx::Measurement& m = form_.Cycle.measurement;
  // Without a valid selection, 0 counts are passed for the selection.
  const std::uint64_t selection =
      Selection.IsValid()
          ? vx::CountsIn(m.SpectrumHistogram(), Selection.SelectionBegin, Selection.SelectionEnd)
          : 0;
  const vx::PresetProgress r = vx::CheckPreset(preset_, m, selection);
  Remaining->setText(QString::fromStdString(r.Text));
  if (!r.Reached) return;
  reached_ = true;
  // Detection stops from the next buffer on, as a click on "Stop" does.
  form_.Button7->setText(QStringLiteral("Start"));
  QString message = QString::fromStdString(r.Text);
  if (preset_.AutoSave) {
    // The name comes from the pattern and the current wall time, and its extension picks the
    // spectrum format; a name without a known extension is reported instead of written.
    const std::string name = vx::PresetFileName(preset_.Pattern, vx::WallTimeNow());
    const auto format = vx::SpectrumFormatOf(name);
    std::string error;
    if (!format) {
      message += QStringLiteral("; not saved: %1 has no spectrum file extension")
                     .arg(QString::fromStdString(name));
    } else if (!vx::WriteFilesAtomically(
                   {{name, vx::SpectrumFileText(form_.Files->CurrentSpectrum(), *format)}},
                   &error)) {
      // The write's error text goes into the status message, and savedFile_ stays empty.
      message += QStringLiteral("; not saved: %1").arg(QString::fromStdString(error));
    } else {
      savedFile_ = QString::fromStdString(name);
      message += QStringLiteral("; spectrum saved to %1").arg(savedFile_);
    }
  }
  form_.StatusBar1->showMessage(message);
}

void PresetControl::OpenDialog() {
  QDialog dialog(&form_);
  dialog.setWindowTitle(QStringLiteral("Measurement preset"));
  auto* layout = new QFormLayout(&dialog);
  auto* kind = new QComboBox(&dialog);
  kind->addItems({QStringLiteral("None"), QStringLiteral("Real time [s]"),
                  QStringLiteral("Live time [s]"), QStringLiteral("Total counts"),
                  QStringLiteral("Counts in the selection")});
  // The combo index and the PresetKind value are converted into each other both here and when the
  // value is read back, so the item order must match the enum's.
  kind->setCurrentIndex(static_cast<int>(preset_.Kind));
  auto* limit = new QLineEdit(QString::number(preset_.Limit), &dialog);
  auto* save = new QCheckBox(QStringLiteral("Save the spectrum when reached"), &dialog);
  save->setChecked(preset_.AutoSave);
  auto* pattern = new QLineEdit(QString::fromStdString(preset_.Pattern), &dialog);
  layout->addRow(QStringLiteral("Stop at"), kind);
  layout->addRow(QStringLiteral("Value"), limit);
  layout->addRow(save);
  layout->addRow(QStringLiteral("File name (%Y %m %d %H %M %S)"), pattern);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Cancel or Esc leaves the preset and any running measurement untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  vx::MeasurementPreset p;
  p.Kind = static_cast<vx::PresetKind>(kind->currentIndex());
  const auto value = vx::ParseFloat(limit->text().toStdString());
  // For every kind but None, a value that does not parse, or is 0 or below, is refused; the status
  // bar says so and the old preset stays.
  if (p.Kind != vx::PresetKind::None && (!value || *value <= 0.0)) {
    form_.StatusBar1->showMessage(QStringLiteral("Measurement preset: the value must be above 0"));
    return;
  }
  // With None, a value that does not parse is stored as 0.
  p.Limit = value.value_or(0.0);
  p.AutoSave = save->isChecked();
  p.Pattern = pattern->text().toStdString();
  // Apply also restarts, so accepting the dialog starts a new preset measurement even when the
  // values are unchanged.
  Apply(p);
}
