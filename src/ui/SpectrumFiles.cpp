/*
 * Implements the main window's spectrum file commands. The save commands go through SaveName and
 * Write, and OpenReference goes through OpenReferenceFile, which keeps the placed reference in
 * reference_. File names and the overwrite answer come only from the three std::function members,
 * so tests can bypass the dialogs. The spectrum, the reference placement and the legend all read
 * the window's Cycle, using its calibration with the in-force flag taken from CheckBox5.
 * DrawOverlay and LegendLines run during the spectrum drawing, and SaveAtClose writes an N42 file
 * into DataFolder at close.
 */
#include "ui/SpectrumFiles.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <cstdio>
#include <span>

#include "acquisition/CaptureDeviceSet.h"
#include "acquisition/ReplayDevice.h"
#include "common/Constants.h"
#include "display/ReferenceOverlay.h"
#include "display/SpectrumPlot.h"
#include "io/AtomicFile.h"
#include "io/CalibratedCsv.h"
#include "io/MeasuredSpectrum.h"
#include "io/SpectrumFile.h"
#include "ui/CaptureBridge.h"
#include "ui/MessageBoxes.h"
#include "ui/Unit1.h"

namespace {

struct FormatFilter {
  vx::SpectrumFormat format;
  const char* filter;
};
// The order matters: the first entry is the preselected filter and the format used when neither
// the filter nor the name decides.
constexpr FormatFilter kFilters[] = {
    {vx::SpectrumFormat::N42, "N42 spectrum (*.n42)"},
    {vx::SpectrumFormat::Spe, "IAEA SPE spectrum (*.spe)"},
    {vx::SpectrumFormat::Csv, "CSV spectrum (*.csv)"},
    {vx::SpectrumFormat::Npes, "NPES JSON spectrum (*.json)"},
};
constexpr const char* kPngFilter = "PNG picture (*.png)";
constexpr const char* kCsvFilter = "CSV table (*.csv)";
constexpr const char* kReferenceFilter =
    "Spectrum files (*.n42 *.spe *.csv *.json *.txt *.xml);;All files (*)";

// "(*.spe)" -> "spe"
QString FilterExtension(const QString& filter) {
  // Takes the text after the first "*." up to the next space or ")": "IAEA SPE spectrum (*.spe)"
  // gives "spe". With several patterns only the first counts, and a filter without "*." gives an
  // empty string.
  const int star = filter.indexOf(QLatin1String("*."));
  if (star < 0) return QString();
  const int end = filter.indexOf(QRegularExpression(QStringLiteral("[ )]")), star);
  return filter.mid(star + 2, end < 0 ? -1 : end - star - 2);
}

// Converts to the file system's 8-bit encoding, because the vx file functions take std::string
// paths.
std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

SpectrumFiles::SpectrumFiles(TForm1& window, QMenu* fileMenu) : QObject(&window), window_(window) {
  SaveSpectrumAction = fileMenu->addAction(QStringLiteral("Save spectrum..."));
  SaveSpectrumAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  SaveMossbauerAction = fileMenu->addAction(QStringLiteral("Save Mossbauer spectrum..."));
  SavePictureAction = fileMenu->addAction(QStringLiteral("Save picture..."));
  fileMenu->addSeparator();
  OpenReferenceAction = fileMenu->addAction(QStringLiteral("Open reference spectrum..."));
  RemoveReferenceAction = fileMenu->addAction(QStringLiteral("Remove reference"));
  RemoveReferenceAction->setEnabled(false);
  connect(SaveSpectrumAction, &QAction::triggered, this, &SpectrumFiles::SaveSpectrum);
  connect(SaveMossbauerAction, &QAction::triggered, this, &SpectrumFiles::SaveMossbauer);
  connect(SavePictureAction, &QAction::triggered, this, &SpectrumFiles::SavePicture);
  connect(OpenReferenceAction, &QAction::triggered, this, &SpectrumFiles::OpenReference);
  connect(RemoveReferenceAction, &QAction::triggered, this, &SpectrumFiles::RemoveReference);

  // Qt's own dialog is used without its overwrite question; SaveName asks through Confirm instead,
  // after the extension has been added.
  ChooseSaveName = [this](const QString& caption, const QString& filters, QString* selected) {
    return QFileDialog::getSaveFileName(
        &window_, caption, QString(), filters, selected,
        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  };
  ChooseOpenName = [this](const QString& caption, const QString& filters) {
    // The folder is created first so that the dialog can start in it.
    QDir().mkpath(DataFolder());
    return QFileDialog::getOpenFileName(&window_, caption, DataFolder(), filters, nullptr,
                                        QFileDialog::DontUseNativeDialog);
  };
  Confirm = [this](const QString& question) {
    return QMessageBox::question(&window_, QStringLiteral("Velantrix"), question) ==
           QMessageBox::Yes;
  };
}

QString SpectrumFiles::DataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/velantrix/spectra");
}

std::vector<double> SpectrumFiles::MeasurementCoefficients() const {
  // A copy of the stored calibration with the in-force flag taken from the Ok box at this moment,
  // as TForm1::CurrentCalibration does.
  vx::Calibration c = window_.Cycle.calibration;
  c.InForce = window_.CheckBox5->isChecked();
  return vx::CalibrationCoefficients(c);
}

vx::GammaSpectrum SpectrumFiles::CurrentSpectrum() const {
  vx::Calibration c = window_.Cycle.calibration;
  c.InForce = window_.CheckBox5->isChecked();
  // The input as the user chose it: a file of the test signal or of a replay
  // must never pass for a measurement of a sound input.
  vx::CaptureDeviceSet& capture = window_.Capture().device();
  const std::int32_t device = window_.Cycle.settings.AudioDevice;
  const std::vector<std::string> names = window_.Capture().DeviceNames();
  // The input is chosen by precedence: test signal, then replay, then the device number. A
  // negative number means the default input, and a number past the list is named by its value; for
  // example, device 7 with 3 names gives "input device 7".
  std::string input = capture.TestSignalOpen() ? capture.TestSignalName()
                      : capture.Replay()       ? "the recording " + capture.Replay()->path()
                      : device < 0             ? std::string("the system's default input")
                      : static_cast<std::size_t>(device) < names.size()
                          ? names[static_cast<std::size_t>(device)]
                          : "input device " + std::to_string(device);
  return vx::MeasuredSpectrum(window_.Cycle.measurement, c, window_.Cycle.settings, input);
}

QString SpectrumFiles::SaveName(const QString& caption, const QString& filters,
                                QString* selectedFilter) {
  // Ends any selection drag before the modal dialog opens.
  SelectionDragging = false;
  QString name = ChooseSaveName(caption, filters, selectedFilter);
  if (name.isEmpty()) return QString();
  // A name without a suffix gets the selected filter's suffix: "data" saved under the SPE filter
  // becomes "data.spe". A name that already has a suffix is kept as typed.
  if (QFileInfo(name).suffix().isEmpty())
    name += QLatin1Char('.') + FilterExtension(*selectedFilter);
  // The existence check runs after the suffix is added, so the question names the file that would
  // really be replaced.
  if (QFileInfo::exists(name) &&
      !Confirm(QStringLiteral("%1 already exists. Replace it?").arg(name)))
    return QString();
  return name;
}

bool SpectrumFiles::Write(const QString& name, const std::string& data) {
  std::string error;
  if (!vx::WriteFileAtomically(Local(name), data, &error)) {
    ShowMessage(QStringLiteral("Error write file") + name);
    return false;
  }
  window_.StatusBar1->showMessage(QString::fromUtf8("Файл %1 сохранён").arg(name));
  return true;
}

void SpectrumFiles::SaveSpectrum() {
  QStringList filters;
  for (const FormatFilter& f : kFilters) filters << QString::fromLatin1(f.filter);
  QString selected = filters.front();
  const QString name =
      SaveName(QStringLiteral("Save spectrum"), filters.join(QStringLiteral(";;")), &selected);
  if (name.isEmpty()) return;
  // The name's own extension decides when it is one of ours, else the filter.
  vx::SpectrumFormat format = kFilters[0].format;
  for (const FormatFilter& f : kFilters)
    if (selected == QLatin1String(f.filter)) format = f.format;
  if (const auto byName = vx::SpectrumFormatOf(Local(name)); byName) format = *byName;
  Write(name, vx::SpectrumFileText(CurrentSpectrum(), format));
}

void SpectrumFiles::SaveMossbauer() {
  QString selected = QString::fromLatin1(kCsvFilter);
  const QString name = SaveName(QStringLiteral("Save Mossbauer spectrum"), selected, &selected);
  if (name.isEmpty()) return;
  // The Mossbauer array is written on its own, with no calibration or input description.
  Write(name, vx::MossbauerCsvText(window_.Cycle.measurement.MossbauerSpectrum.data(),
                                   vx::kMossbauerSpectrumSize));
}

void SpectrumFiles::SavePicture() {
  QString selected = QString::fromLatin1(kPngFilter);
  const QString name = SaveName(QStringLiteral("Save picture"), selected, &selected);
  if (name.isEmpty()) return;
  // The picture is encoded in memory so that it goes through the same atomic Write as the other
  // files. A picture that was never drawn is reported like a write error.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (window_.PlotBitmap.isNull() || !window_.PlotBitmap.save(&buffer, "PNG")) {
    ShowMessage(QStringLiteral("Error write file") + name);
    return;
  }
  Write(name, png.toStdString());
}

void SpectrumFiles::OpenReference() {
  SelectionDragging = false;
  const QString name = ChooseOpenName(QStringLiteral("Open reference spectrum"),
                                      QString::fromLatin1(kReferenceFilter));
  if (!name.isEmpty()) OpenReferenceFile(name);
}

bool SpectrumFiles::OpenReferenceFile(const QString& path) {
  vx::GammaSpectrum s;
  try {
    // A load failure arrives as SpectrumFileError, and its text is shown as it is; the current
    // reference stays.
    s = vx::LoadSpectrumFile(Local(path));
  } catch (const vx::SpectrumFileError& e) {
    ShowMessage(QString::fromLocal8Bit(e.what()));
    return false;
  }
  std::string why;
  const std::string name = QFileInfo(path).fileName().toStdString();
  // The reference is placed on the measurement's channels using the current coefficients. A
  // refusal returns empty, with its reason in `why`, and leaves the old reference in place.
  auto placed = vx::PlaceReference(s, name, MeasurementCoefficients(), vx::kSpectrumChannels, &why);
  if (!placed) {
    ShowMessage(QString::fromStdString(why));
    return false;
  }
  reference_ = std::move(placed);
  RemoveReferenceAction->setEnabled(true);
  // The status bar shows the legend computed for the measurement's current real time.
  window_.StatusBar1->showMessage(QString::fromStdString(
      vx::ReferenceLegend(*reference_, window_.Cycle.measurement.spectrumClock.RealTime)));
  return true;
}

void SpectrumFiles::RemoveReference() {
  reference_.reset();
  RemoveReferenceAction->setEnabled(false);
}

std::vector<std::string> SpectrumFiles::LegendLines() const {
  // Without a reference there is no legend. The comparison line is added only for a valid
  // selection that is not being dragged, and its end is shown clamped to the last channel.
  if (!reference_) return {};
  const vx::Measurement& m = window_.Cycle.measurement;
  const double t = m.spectrumClock.RealTime;
  std::vector<std::string> lines{vx::ReferenceLegend(*reference_, t)};
  if (Selection.IsValid() && !Selection.SelectionDragging) {
    const vx::ReferenceComparison c = vx::CompareWithReference(
        std::span<const std::uint32_t>(m.SpectrumHistogram(), vx::kSpectrumChannels), *reference_,
        t, Selection.SelectionBegin, Selection.SelectionEnd);
    lines.push_back(vx::ComparisonText(
        c, Selection.SelectionBegin,
        std::min<std::size_t>(Selection.SelectionEnd, vx::kSpectrumChannels - 1)));
  }
  return lines;
}

void SpectrumFiles::DrawOverlay(vx::Surface& surface) {
  if (!reference_) return;
  const std::vector<double> scaled =
      vx::ScaledReference(*reference_, window_.Cycle.measurement.spectrumClock.RealTime);
  vx::DrawReferenceOverlay(surface, window_.Plot, scaled,
                           vx::IsLog10Scale(window_.Button5->text().toStdString()), LegendLines());
}

QString SpectrumFiles::SaveAtClose() {
  const vx::GammaSpectrum s = CurrentSpectrum();
  // A spectrum holding no counts is not saved at all.
  if (s.TotalCounts() == 0) return QString();
  const QString folder = DataFolder();
  const QString stem = folder + QStringLiteral("/spectrum-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString path = stem + QStringLiteral(".n42");
  // A name already taken in the same second gets a counter: spectrum-…-2.n42, then -3, up to the
  // first free name.
  for (int k = 2; QFileInfo::exists(path); ++k) path = stem + QStringLiteral("-%1.n42").arg(k);
  std::string error;
  // If mkpath fails, `error` stays empty, and the message uses that to tell the two failures
  // apart.
  if (!QDir().mkpath(folder) ||
      !vx::WriteFileAtomically(Local(path), vx::SpectrumFileText(s, vx::SpectrumFormat::N42),
                               &error)) {
    std::fprintf(stderr, "velantrix: could not save the spectrum to %s: %s\n", Local(path).c_str(),
                 error.empty() ? "cannot create the folder" : error.c_str());
    return QString();
  }
  std::fprintf(stderr, "velantrix: spectrum saved to %s\n", Local(path).c_str());
  return path;
}
