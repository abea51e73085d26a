#pragma once
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/CaptureDeviceSet.h"
#include "analysis/PeakFit.h"
#include "display/PlotState.h"
#include "display/SelectionState.h"
#include "display/Surface.h"
#include "ui/LostInputStatus.h"

class CaptureBridge;
class CalibrationControl;
class PaintBox;
class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class SpectrumFiles;
class InputDeviceChoice;
class QTimer;
class Recorder;
class Replay;
class LiveTimeLabels;
class RateHistoryView;

// The main window: the controls, the per-buffer handler that drives the whole
// program, the save command and the settings at start and close.
//
// Everything runs on the user-interface thread; the capture device's buffers
// arrive as queued calls of WaveInData, one at a time and in order, between
// the user's events.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Loads the isotope list ("isotopes.ini" in `isotopeFolder`) and its share
  // of `settingsFile`, then opens the saved input device of `device`, or its
  // test signal when `testSignal` is set. Throws std::runtime_error when the
  // isotope list cannot be read.
  //
  // The saved device is opened as soon as the sound inputs' list has it,
  // without holding up the window (see InputDeviceChoice).
  TForm1(const QString& settingsFile, const QString& isotopeFolder,
         std::unique_ptr<vx::CaptureDeviceSet> device, bool testSignal = false,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the order of the window's design. Hidden controls that
  // nothing reads are left out.
  QStatusBar* StatusBar1;
  QGroupBox* GroupBox1;
  PaintBox* PaintBox1;
  PaintBox* PaintBox2;
  QLabel* Label1;
  QGroupBox* GroupBox2;
  PaintBox* PaintBox3;
  QLabel* Label2;
  QLabel* Label3;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QGroupBox* GroupBox5;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label13;
  QLabel* Label14;
  QLabel* Label15;
  QLabel* Label17;
  QLabel* Label18;
  QGroupBox* GroupBox7;
  QComboBox* ComboBox1;
  QComboBox* ComboBox2;
  QCheckBox* CheckBox5;  // hidden: the energy calibration's in-force flag
  QLabel* Label21;
  QLabel* Label22;
  QLabel* Label23;
  QFrame* Panel1;
  QPushButton* Button5;  // hidden: its caption is the count-scale mode
  QMenu* Clear1;
  QAction* DigitalP1;
  QAction* InputDevice1;
  QAction* Save2;
  QGroupBox* GroupBox4;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QLabel* Label9;
  QLabel* Label8;
  QLabel* Label10;
  QPushButton* Button6;
  QPlainTextEdit* Memo2;  // hidden: receives the isotope list file
  QPushButton* Button7;   // its caption is the run state: "Stop" while detection runs
  QPushButton* Button8;
  QFileDialog* SaveDialog1;
  QLabel* Label24;
  QLabel* Label25;
  QLabel* Label26;
  QPushButton* Button9;
  QPushButton* Button10;
  QLabel* Label27;
  QFrame* Panel2;
  // Beyond the design: recording the input and replaying recordings (File menu).
  QAction* RecordInput1;
  QAction* ReplayRecording1;
  QAction* FastReplay1;
  Recorder* Recording;
  Replay* Replaying;

  // The acquisition state: the one capture buffer the device fills, and the
  // processing steps with InputSignal, FilteredSignal and the accumulators.
  std::string ErrorText;
  std::vector<std::int16_t> CaptureBuffer;
  vx::AcquisitionCycle Cycle;

  // The spectrum files' commands, the reference overlay and the save at close.
  SpectrumFiles* Files = nullptr;
  // LiveTime, dead time and the rates per live second beside the statistics.
  std::unique_ptr<LiveTimeLabels> LiveTimes;
  // View > "Count-rate history"; a child window, records every detected buffer.
  RateHistoryView* RateHistory = nullptr;

  // Where Save (*.big) gets its file name; empty means cancelled. Runs
  // SaveDialog1 unless replaced (tests supply a name without a dialog).
  std::function<QString()> ChooseSaveFileName;

  // The peak fit: seeded by a valid mouse selection, refined once per buffer
  // while the selection stands. It reads the live histogram of Cycle.
  vx::PeakFit Fit;

  // The spectrum plot's geometry and guard, shared with the monitor views;
  // PlotBitmap is the off-screen picture of the plot and of the Input view.
  vx::PlotState Plot;
  QImage PlotBitmap;
  // The RefPulse view's picture and its scaled values (elements 0..199).
  QImage RefPulseBitmap;
  std::array<float, vx::kRefPulseSize> RefPulseScaled{};

  CaptureBridge& Capture() { return *capture_; }

  // Settings > "Energy calibration..." and the View menu; owned by the window.
  CalibrationControl* EnergyCalibration = nullptr;

  // The device. OpenInputDevice opens a sound input, never the test signal.
  void OpenInputDevice(std::int32_t device);
  // The test signal, for this session only: AudioDevice is left as it is.
  void OpenTestSignal();
  // The outcome of an opening in the status bar and the title; queues the
  // buffer on success.
  void ShowOpening(const vx::CaptureOpenResult& result);
  // A recording as the input, for this session only; false when refused.
  bool OpenReplay(const QString& path, bool fast);
  void QueueCaptureBuffer();
  void CloseInputDevice();

  // The buffer-full handler: one second of input through all the steps.
  void WaveInData(quint64 ticket);
  // The open device stopped delivering (unplugged, server gone): says so in
  // the status bar; the window stays usable and another device can be picked.
  void DeviceFault(quint64 ticket, const QString& text);
  // The open device has gone quiet: said in the status bar, and a pick in the
  // dialog applies at once; the next buffer, if the input comes back, says
  // the device works again.
  void DeviceStalled(quint64 ticket, const QString& text);
  // The recording being replayed has ended: said in the status bar, and
  // acquisition stops with the results in place.
  void DeviceEnded(quint64 ticket, const QString& text);
  // The input device dialog's pick. Normally the next buffer applies it; when
  // no buffer will come (the opening failed, the device refused the buffer or
  // stopped delivering) it is applied at once, so the user is never stuck.
  void DeviceChangeRequested();
  // The sound inputs' list changed (and once after the dialogs are made).
  void DeviceListChanged();
  // The start-up wait for the saved device is over (InputDeviceChoice's
  // kSavedDeviceWaitMs after construction).
  void SavedDeviceWaitOver();

  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button6Click();
  void Save2Click();
  void DigitalP1Click();
  void InputDevice1Click();
  void FormResize();
  void FormCloseQuery(bool& canClose);
  void FormClose();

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

  // The mouse on the spectrum plot, by the horizontal client position only.
  // They change the selection, the fit's seed and the scale mode; what they
  // change is drawn by the next buffer.
  void PaintBox2MouseDown(Qt::MouseButton button, int x);
  void PaintBox2MouseMove(int x);
  void PaintBox2MouseUp(Qt::MouseButton button, int x);

  // The counting statistics and the activity readout, once per spectrum drawing.
  void RefreshStatistics();
  // The "Peak evaluations" texts, the lamp and the grading in the status bar.
  void ShowFitResult(const vx::FitResult& result);

 signals:
  // The window has closed: the device is closed and the settings are written.
  void Closed();
  // WaveInData has handled a buffer (the fit refined, the plot drawn).
  void BufferHandled();

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildActivityGroup();
  void BuildFitGroup();
  void BuildMenu();
  void LoadIsotopeList(const QString& folder);
  void RunPeakFit();
  void SeedPeakFit();
  void DrawMonitor();
  void DrawSpectrum();
  // Sizes `picture` to `box`, runs `draw` on it and shows it in `box`; skipped
  // while another drawing holds Plot.DrawingBusy.
  void DrawInto(PaintBox* box, QImage& picture, const std::function<void(vx::Surface&)>& draw);
  // The calibration with the in-force flag as CheckBox5 shows it now.
  vx::Calibration CurrentCalibration() const;
  // The window bounds' exit: the bound when the text is an integer, and a
  // restart of the measurement in any case.
  void BoundExit(QLineEdit* edit, float& bound);
  void RateExit(QLineEdit* edit, float& value);

  // No buffer is arriving: the sync readout must not go on showing the last one.
  void ShowSyncNotDetected();

  QString settingsFile_;
  std::unique_ptr<CaptureBridge> capture_;
  InputDeviceChoice* deviceChoice_;  // a child of the window
  QString openStatus_;               // the status of the last successful opening, with its note
  bool buffersFlowing_ = false;      // a buffer is queued on a device that delivers
  bool stalled_ = false;             // the status bar says the device went quiet
  LostInputStatus lostInput_;        // input the open device had to drop
  bool closed_ = false;
};

extern TForm1* Form1;

// Set while CloseInputDevice runs; a buffer handled then only advances the clock.
extern bool DeviceClosing;

// The mouse selection on the spectrum plot, in channels, and its three fields
// by their own names.
extern vx::SelectionState Selection;
extern std::uint32_t& SelectionBegin;
extern std::uint32_t& SelectionEnd;
extern bool& SelectionDragging;

// "32" for gain shift 0 down to "1" for 5; shifts above 5 (possible only
// from the settings file) give the fraction, "0.5" for 6.
QString GainFactorText(std::uint8_t gainShift);
