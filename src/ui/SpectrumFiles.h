#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "analysis/ReferenceSpectrum.h"
#include "display/Surface.h"
#include "io/GammaSpectrum.h"

class QAction;
class QMenu;
class TForm1;

// The main window's spectrum files: saving the spectrum, the plot picture and
// the Mossbauer spectrum, the reference spectrum drawn over the live one with
// its comparison readout, and the spectrum saved when the program closes.
//
// Owned by the main window and used on the user-interface thread only. Menu
// handlers never draw: what they change shows at the next buffer's drawing.
class SpectrumFiles : public QObject {
  Q_OBJECT

 public:
  // Adds its commands to `fileMenu`.
  SpectrumFiles(TForm1& window, QMenu* fileMenu);

  // File menu commands.
  void SaveSpectrum();
  void OpenReference();
  void RemoveReference();
  void SavePicture();
  void SaveMossbauer();

  // Loads `path` as the reference; a refusal is shown in a message box.
  bool OpenReferenceFile(const QString& path);
  // Draws the reference and its legend over the spectrum just drawn.
  void DrawOverlay(vx::Surface& surface);
  // At close: a spectrum holding counts is saved as N42 into DataFolder()
  // and stderr says where. Returns the file written, empty when none.
  QString SaveAtClose();

  // $XDG_DATA_HOME/velantrix/spectra (~/.local/share/velantrix/spectra).
  static QString DataFolder();
  // The running measurement as a spectrum file's content.
  vx::GammaSpectrum CurrentSpectrum() const;
  const std::optional<vx::ReferenceSpectrum>& Reference() const { return reference_; }
  // The legend lines drawn with the reference (empty without one).
  std::vector<std::string> LegendLines() const;

  // Where the commands get their file names; empty means cancelled. Tests
  // replace them so that no dialog blocks. `selectedFilter` is in and out.
  std::function<QString(const QString& caption, const QString& filters, QString* selectedFilter)>
      ChooseSaveName;
  std::function<QString(const QString& caption, const QString& filters)> ChooseOpenName;
  // Yes/no question before a file is replaced.
  std::function<bool(const QString& question)> Confirm;

  QAction* SaveSpectrumAction;
  QAction* OpenReferenceAction;
  QAction* RemoveReferenceAction;
  QAction* SavePictureAction;
  QAction* SaveMossbauerAction;

 private:
  // The save dialog's name with the filter's extension when it has none, and
  // the overwrite question; empty when cancelled.
  QString SaveName(const QString& caption, const QString& filters, QString* selectedFilter);
  // Writes atomically; the status bar names the file, a failure shows
  // "Error write file" and the name.
  bool Write(const QString& name, const std::string& data);
  std::vector<double> MeasurementCoefficients() const;

  TForm1& window_;
  std::optional<vx::ReferenceSpectrum> reference_;
};
