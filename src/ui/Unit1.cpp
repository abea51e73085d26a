/*
 * Implements the main window. It builds the controls and menus, opens the input through
 * CaptureBridge, and runs one acquisition cycle per buffer. Each BufferFull notification reaches
 * WaveInData, which releases the buffer, records it, splits the channels, queues it again or
 * applies a pending device change, reads the dialogs' values, filters, fits, detects, advances the
 * time, and draws either the monitor views or the spectrum. Faults, stalls and ends arrive queued
 * with a ticket and are dropped when that ticket is no longer current. The selection is global
 * state shared through Selection and its reference aliases. Closing stops the device and the
 * recorder, then saves the spectrum and the settings once.
 */
#include "ui/Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <cmath>
#include <span>

#include "analysis/ActivityReadout.h"
#include "analysis/Calibration.h"
#include "analysis/FitReadout.h"
#include "analysis/IsotopeList.h"
#include "analysis/PeakEstimate.h"
#include "common/Format.h"
#include "display/MouseSelection.h"
#include "display/SignalMonitor.h"
#include "display/SpectrumPlot.h"
#include "display/StatisticsReadout.h"
#include "dpp/DetectPulses.h"
#include "dpp/KeyFilters.h"
#include "io/BigFile.h"
#include "io/IniFile.h"
#include "io/InputDeviceIdentity.h"
#include "io/SettingsFile.h"
#include "io/TextConvert.h"
#include "ui/Audio.h"
#include "ui/CalibrationControl.h"
#include "ui/CaptureBridge.h"
#include "ui/EditEvents.h"
#include "ui/EndReport.h"
#include "ui/FormControls.h"
#include "ui/InputDeviceChoice.h"
#include "ui/LiveTimeLabels.h"
#include "ui/MessageBoxes.h"
#include "ui/PaintBox.h"
#include "ui/PresetControl.h"
#include "ui/QImageSurface.h"
#include "ui/RateHistoryView.h"
#include "ui/Recorder.h"
#include "ui/Replay.h"
#include "ui/Settings.h"
#include "ui/SpectrumFiles.h"

TForm1* Form1 = nullptr;
// True only while CloseInputDevice runs; a WaveInData run in that span only advances the time.
bool DeviceClosing = false;
vx::SelectionState Selection;
// These are references into Selection, so code using the bare names and code using Selection share
// one state.
std::uint32_t& SelectionBegin = Selection.SelectionBegin;
std::uint32_t& SelectionEnd = Selection.SelectionEnd;
bool& SelectionDragging = Selection.SelectionDragging;

namespace {

// Layout values the resize rule and the start size are computed from.
constexpr int kPaintBox2Top = 56;
constexpr int kPaintBox2Height = 497;
constexpr int kButton7Left = 688;
constexpr int kButton7Width = 67;
constexpr int kMinWidth = 1051;
constexpr int kMinHeight = 480;
constexpr int kStatusBarHeight = 19;

// The Input view shows the first tenth of a second of each buffer.
constexpr int kInputViewSamples = vx::kBufferBytes / 40;

constexpr const char* kOpenedStatus = "Audio device is opened succesfully.";
constexpr const char* kTitle = "Velantrix";
constexpr const char* kTestSignalTitle = "Velantrix - Test signal (synthetic)";

constexpr const char* kPlotHint = "Left mouse rey - peak selection; right - toggle view";

// The activity edits take a comma as their decimal separator: their key filter
// turns a typed point into one, so the texts they show use it too.
constexpr char kDecimalSeparator = ',';

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

QString FloatText(float value) {
  return Text(vx::FloatToText(static_cast<double>(value), kDecimalSeparator));
}

void SetPanelColor(QFrame* panel, const QColor& color) {
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, color);
  panel->setPalette(p);
}

QFrame* MakePanel(QWidget* parent, int left, int top, int width, int height) {
  auto* panel = new QFrame(parent);
  panel->setGeometry(left, top, width, height);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setAutoFillBackground(true);
  return panel;
}

QColor ToColor(vx::Rgb c) {
  return QColor(c.r, c.g, c.b);
}

vx::Rgb ToRgb(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}

// Any button other than left and right is treated as the middle one.
vx::MouseButton ToMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return vx::MouseButton::Left;
    case Qt::RightButton:
      return vx::MouseButton::Right;
    default:
      return vx::MouseButton::Middle;
  }
}

}  // namespace

// The factor is 2^(5 - gainShift): shift 0 gives "32" and shift 5 gives "1". Shifts above 5, which
// the buttons never produce, give fractions; for example, 6 gives "0.5".
QString GainFactorText(std::uint8_t gainShift) {
  if (gainShift <= 5) return QString::number(1 << (5 - gainShift));
  return QString::number(std::ldexp(1.0, 5 - gainShift), 'g', 6);
}

TForm1::TForm1(const QString& settingsFile, const QString& isotopeFolder,
               std::unique_ptr<vx::CaptureDeviceSet> device, bool testSignal, QWidget* parent)
    : QMainWindow(parent),
      CaptureBuffer(2 * static_cast<std::size_t>(vx::kBufferFrames), 0),
      settingsFile_(settingsFile),
      capture_(std::make_unique<CaptureBridge>(std::move(device))),
      deviceChoice_(new InputDeviceChoice(*this, *capture_)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setFont(FormFont());
  BuildControls();
  // The connection is queued, so the handlers always run later from the window's event loop and
  // never inside the emitting call.
  connect(capture_.get(), &CaptureBridge::BufferFull, this, &TForm1::WaveInData,
          Qt::QueuedConnection);
  connect(capture_.get(), &CaptureBridge::DeviceFault, this, &TForm1::DeviceFault,
          Qt::QueuedConnection);
  connect(capture_.get(), &CaptureBridge::DeviceStalled, this, &TForm1::DeviceStalled,
          Qt::QueuedConnection);
  connect(capture_.get(), &CaptureBridge::DeviceEnded, this, &TForm1::DeviceEnded,
          Qt::QueuedConnection);
  connect(capture_.get(), &CaptureBridge::DeviceListChanged, this, &TForm1::DeviceListChanged);
  Recording = new Recorder(RecordInput1, StatusBar1, this);
  Replaying = new Replay(*this, FastReplay1, StatusBar1);
  connect(RecordInput1, &QAction::triggered, Recording, &Recorder::Toggle);
  connect(ReplayRecording1, &QAction::triggered, Replaying, &Replay::Choose);

  // The start size: the design's extent of the run button and the plot, raised to the minimum.
  setMinimumSize(kMinWidth, kMinHeight);
  // With the constants, 688 + 67 + 30 = 785 is raised to 1051, and 56 + 497 + 30 = 583 stays, so
  // the window starts at 1051 by 583.
  resize(std::max(kButton7Left + kButton7Width + 30, kMinWidth),
         std::max(kPaintBox2Top + kPaintBox2Height + 30, kMinHeight));
  // Sizes the plot and views for the start size at once.
  FormResize();

  // Fills both isotope combo boxes, which CalibrationControl copies below; a list that cannot be
  // loaded ends construction.
  LoadIsotopeList(isotopeFolder);

  const QString plusMinus = QString(QChar(0x00B1));
  SetCaption(Label17, plusMinus);
  SetCaption(Label18, plusMinus);

  // The settings file is read only here. Afterwards the edits, the Ok box and the dialogs hold the
  // values, and FormClose writes them back.
  const vx::IniFile ini = vx::IniFile::Load(settingsFile_.toLocal8Bit().toStdString());
  const vx::StoredSettings stored = vx::ReadSettings(ini);
  Cycle.calibration = vx::ToCalibration(stored);
  Cycle.activity = vx::ToActivity(stored);
  Edit1->setText(FloatText(Cycle.activity.Emin));
  Edit2->setText(FloatText(Cycle.activity.Emax));
  Edit3->setText(FloatText(Cycle.activity.bckg));
  Edit4->setText(FloatText(Cycle.activity.slope));
  // The edits were just filled from the stored values, so they start in the window colour, not the
  // changed one.
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4}) SetEditColor(edit, WindowColor());
  CheckBox5->setChecked(stored.ok);
  // Only the low byte of the stored gain is used as the shift.
  SetCaption(Label25, GainFactorText(static_cast<std::uint8_t>(stored.Gain & 0xFF)));

  QStringList isotopeItems;
  for (int i = 0; i < ComboBox1->count(); ++i) isotopeItems << ComboBox1->itemText(i);
  EnergyCalibration = new CalibrationControl(*this, settingsFile_, isotopeItems);
  EnergyCalibration->AddMenus(Clear1, MainMenu1);
  RateHistory = new RateHistoryView(this, Cycle, Selection, EnergyCalibration->ViewMenu);
  new PresetControl(*this, Clear1);  // Settings > Measurement preset..., a child of the window

  // This comes last, so the device is opened only after the controls, the calibration, the
  // recorder and the rate history exist.
  deviceChoice_->OpenAtStart(stored.AudioDevice, vx::ReadInputDeviceIdentity(ini), testSignal);
}

TForm1::~TForm1() = default;

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setFixedHeight(kStatusBarHeight);
  setStatusBar(StatusBar1);
  StatusBar1->showMessage(QStringLiteral("No audio devices detected yet."));

  PaintBox2 = new PaintBox(client);
  PaintBox2->setGeometry(16, kPaintBox2Top, 1017, kPaintBox2Height);
  PaintBox2->setMouseTracking(true);
  PaintBox2->setToolTip(QString::fromLatin1(kPlotHint));
  connect(PaintBox2, &PaintBox::MouseDown, this, &TForm1::PaintBox2MouseDown);
  connect(PaintBox2, &PaintBox::MouseMove, this, &TForm1::PaintBox2MouseMove);
  connect(PaintBox2, &PaintBox::MouseUp, this, &TForm1::PaintBox2MouseUp);

  GroupBox1 = MakeGroupBox(client, QStringLiteral("Input"), 8, 56, 767, 153);
  PaintBox1 = new PaintBox(GroupBox1);
  PaintBox1->setGeometry(0, 16, 737, 121);
  // The monitor views start hidden; WaveInData shows them while the settings or device dialog is
  // visible.
  GroupBox1->hide();
  GroupBox2 = MakeGroupBox(client, QStringLiteral("RefPulse"), 8, 208, 137, 121);
  PaintBox3 = new PaintBox(GroupBox2);
  PaintBox3->setGeometry(1, 16, 134, 97);
  GroupBox2->hide();

  Panel2 = MakePanel(client, 16, 8, 9, 17);
  SetPanelColor(Panel2, ToColor(vx::SyncReadout{}.Lamp));
  Label27 = MakeLabel(client, QStringLiteral("Sync: ---"), 32, 8);
  Label26 = MakeLabel(client, QStringLiteral("Software Gain:"), 341, 8);
  Button9 = MakeButton(client, QStringLiteral("<"), 418, 4, 25, 22);
  Label24 = MakeLabel(client, QStringLiteral("x"), 454, 8);
  Label25 = MakeLabel(client, QStringLiteral("32"), 463, 8);
  Button10 = MakeButton(client, QStringLiteral(">"), 490, 4, 25, 22);
  Button8 = MakeButton(client, QStringLiteral("Clear"), 592, 6, 67, 22);
  Button7 = MakeButton(client, QStringLiteral("Stop"), kButton7Left, 6, kButton7Width, 22);
  Label1 = MakeLabel(client, QStringLiteral("TotalPulses: 0"), 16, 40);
  Label2 = MakeLabel(client, QStringLiteral("AvgCountSpeed: 0"), 152, 40);
  Label23 = MakeLabel(client, QStringLiteral("LastSecCountSpeed: 0"), 344, 40);
  Label3 = MakeLabel(client, QStringLiteral("TotalTime: 0"), 536, 40);
  Label21 = MakeLabel(client, QStringLiteral("Channel: 0"), 696, 40);

  BuildFitGroup();
  BuildActivityGroup();
  LiveTimes = std::make_unique<LiveTimeLabels>(client, GroupBox4);

  // The energy calibration's controls are never shown: the check box holds the
  // in-force flag and the combo boxes the isotope list.
  GroupBox7 = MakeGroupBox(client, QStringLiteral("Energy calibration"), 680, 392, 329, 92);
  ComboBox1 = new QComboBox(GroupBox7);
  ComboBox1->setGeometry(8, 16, 145, 21);
  ComboBox2 = new QComboBox(GroupBox7);
  ComboBox2->setGeometry(8, 40, 145, 21);
  CheckBox5 = MakeCheckBox(GroupBox7, QStringLiteral("Ok"), 272, 64, 41, 17);
  GroupBox7->hide();

  Button5 = MakeButton(client, QStringLiteral("Log"), 776, 6, 41, 22);
  Button5->hide();
  Memo2 = new QPlainTextEdit(client);
  Memo2->setGeometry(680, 488, 185, 41);
  Memo2->hide();

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  // Qt's own dialog matches the pattern without regard to case (*.BIG and *.big);
  // it neither adds an extension nor asks before overwriting.
  SaveDialog1->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  // Returns the first selected file, or empty on cancel. Selecting the file again makes the dialog
  // reopen on that name.
  ChooseSaveFileName = [this]() -> QString {
    if (SaveDialog1->exec() != QDialog::Accepted) return QString();
    const QString name = SaveDialog1->selectedFiles().value(0);
    SaveDialog1->selectFile(name);
    return name;
  };

  // The group boxes lie over the plot area and hide the plot beneath them.
  for (QGroupBox* group : {GroupBox1, GroupBox2, GroupBox5, GroupBox4}) {
    group->setAutoFillBackground(true);
    group->raise();
  }

  BuildMenu();

  connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
}

void TForm1::BuildFitGroup() {
  // The readout of the peak fit; ShowFitResult fills it.
  GroupBox5 = MakeGroupBox(centralWidget(), QStringLiteral("Peak evaluations"), 784, 104, 209, 92);
  Panel1 = MakePanel(GroupBox5, 32, 17, 9, 9);
  Label11 = MakeLabel(GroupBox5, QStringLiteral("xi_2: undefined"), 44, 14);
  Label11->setToolTip(QString::fromLatin1(kPlotHint));
  // Fonts are given as family lists, so a later family is used where the first is missing.
  QFont verdana = Label11->font();
  verdana.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
  Label11->setFont(verdana);
  Label11->adjustSize();
  Label12 = MakeLabel(GroupBox5, QStringLiteral("FWHM, [%]: 0.000"), 15, 33);
  Label13 = MakeLabel(GroupBox5, QStringLiteral("Center, [ch.]: 000.00"), 11, 50);
  Label18 = MakeLabel(GroupBox5, QString(), 149, 29);
  Label17 = MakeLabel(GroupBox5, QString(), 149, 46);
  QFont courier = Label17->font();
  courier.setFamilies({QStringLiteral("Courier"), QStringLiteral("Courier New"),
                       QStringLiteral("Nimbus Mono PS"), QStringLiteral("DejaVu Sans Mono")});
  courier.setPixelSize(16);
  // The ± signs get a fixed font size and height so they line up with the two error labels beside
  // them.
  for (QLabel* sign : {Label17, Label18}) {
    sign->setFont(courier);
    sign->setFixedHeight(21);
  }
  Label14 = MakeLabel(GroupBox5, QString(), 164, 33);
  Label15 = MakeLabel(GroupBox5, QString(), 164, 50);
  Label22 = MakeLabel(GroupBox5, QStringLiteral("Energy, [keV]:   not calibrated"), 5, 67);
  GroupBox5->hide();
}

void TForm1::BuildActivityGroup() {
  GroupBox4 =
      MakeGroupBox(centralWidget(), QStringLiteral("Activity measurements"), 672, 248, 273, 92);
  Label4 = MakeLabel(GroupBox4, QStringLiteral("Counts from"), 8, 28);
  Edit1 = MakeEdit(GroupBox4, QStringLiteral("min"), 72, 24, 41);
  Label5 = MakeLabel(GroupBox4, QStringLiteral("to"), 120, 28);
  Edit2 = MakeEdit(GroupBox4, QStringLiteral("max"), 136, 24, 41);
  Label6 = MakeLabel(GroupBox4, QStringLiteral("keV"), 184, 28);
  Label7 = MakeLabel(GroupBox4, QStringLiteral("A, Bq = ( CountSpeed - "), 8, 52);
  Edit3 = MakeEdit(GroupBox4, QStringLiteral("background"), 120, 48, 62);
  Label9 = MakeLabel(GroupBox4, QStringLiteral(") * "), 184, 52);
  Edit4 = MakeEdit(GroupBox4, QStringLiteral("Bq/(cnts/s)"), 200, 48, 65);
  Label8 = MakeLabel(GroupBox4, QStringLiteral("A = not calibrated"), 8, 72);
  Button6 = MakeButton(GroupBox4, QStringLiteral("^"), 128, 72, 17, 16);
  Label10 = MakeLabel(GroupBox4, QStringLiteral("cps = "), 152, 72);
  GroupBox4->hide();

  InstallNumericEdits(this);
}

void TForm1::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setNativeMenuBar(false);
  setMenuBar(MainMenu1);
  File1 = MainMenu1->addMenu(QStringLiteral("File"));
  Save2 = File1->addAction(QStringLiteral("Save (*.big)"));
  Save2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  File1->addSeparator();
  RecordInput1 = File1->addAction(QStringLiteral("Record input..."));
  ReplayRecording1 = File1->addAction(QStringLiteral("Replay recording..."));
  FastReplay1 = File1->addAction(QStringLiteral("Fast replay"));
  Clear1 = MainMenu1->addMenu(QStringLiteral("Settings"));
  DigitalP1 = Clear1->addAction(QStringLiteral("Digital Pulse Processing "));
  DigitalP1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  InputDevice1 = Clear1->addAction(QStringLiteral("Input Device"));
  InputDevice1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  connect(Save2, &QAction::triggered, this, &TForm1::Save2Click);
  Files = new SpectrumFiles(*this, File1);
  connect(DigitalP1, &QAction::triggered, this, &TForm1::DigitalP1Click);
  connect(InputDevice1, &QAction::triggered, this, &TForm1::InputDevice1Click);
}

void TForm1::LoadIsotopeList(const QString& folder) {
  Memo2->clear();
  // The error names the file and the folder; it ends the window's construction.
  const std::vector<std::string> items = vx::LoadIsotopeList(
      QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(vx::kIsotopeListFile)))
          .toStdString());
  QStringList lines;
  for (const std::string& item : items) lines << Text(item);
  Memo2->setPlainText(lines.join(QLatin1Char('\n')));
  ComboBox1->addItems(lines);
  ComboBox2->addItems(lines);
}

// ---- The device ----

void TForm1::OpenInputDevice(std::int32_t device) {
  // Every kind of open result, whether device, test signal or replay, goes through ShowOpening.
  ShowOpening(capture_->Open(device));
}

void TForm1::OpenTestSignal() {
  ShowOpening(capture_->OpenTestSignal());
}

bool TForm1::OpenReplay(const QString& path, bool fast) {
  // Replaces the saved device, which is no longer waited for.
  deviceChoice_->StopWaiting();
  CloseInputDevice();
  ShowOpening(capture_->OpenReplay(QFile::encodeName(path).toStdString(),
                                   fast ? vx::ReplayPace::Fast : vx::ReplayPace::RealTime));
  // Success is judged by a replay being open now, not by the result shown in the status bar.
  return capture_->device().Replay() != nullptr;
}

void TForm1::ShowOpening(const vx::CaptureOpenResult& result) {
  // A recording never joins two inputs.
  Recording->InputChanged();
  // Resets the state for the new input: no buffer has arrived yet, there is no stall, and
  // lost-input counting starts over.
  buffersFlowing_ = false;
  stalled_ = false;
  lostInput_.Opened();
  setWindowTitle(QString::fromLatin1(capture_->TestSignalOpen() ? kTestSignalTitle : kTitle));
  // On failure nothing is queued, so no buffer arrives until another input is opened.
  if (!result.ok) {
    ErrorText = result.errorText;
    StatusBar1->showMessage(QStringLiteral("Error=") + Text(ErrorText));
    ShowSyncNotDetected();
    return;
  }
  // A note (the sound server resampling the device, the test signal being
  // synthetic) follows the result, whenever the device is opened and again
  // when a quiet device comes back.
  openStatus_ = QString::fromLatin1(kOpenedStatus);
  if (!result.note.empty()) openStatus_ += QLatin1Char(' ') + Text(result.note);
  StatusBar1->showMessage(openStatus_);
  QueueCaptureBuffer();
}

void TForm1::QueueCaptureBuffer() {
  // A refused buffer ends the cycle silently: no further buffer arrives.
  buffersFlowing_ = capture_->Queue(CaptureBuffer);
  if (!buffersFlowing_) ShowSyncNotDetected();
}

void TForm1::ShowSyncNotDetected() {
  SetCaption(Label27, QString::fromLatin1(vx::kSyncNotDetectedText));
  SetPanelColor(Panel2, ToColor(vx::SyncLamp(0.0f)));
}

void TForm1::SavedDeviceWaitOver() {
  deviceChoice_->WaitOver();
}

void TForm1::DeviceListChanged() {
  deviceChoice_->ListChanged();
}

void TForm1::CloseInputDevice() {
  // A WaveInData run while the flag is set takes its else branch and only advances the time.
  DeviceClosing = true;
  capture_->Close();
  buffersFlowing_ = false;
  DeviceClosing = false;
}

void TForm1::DeviceFault(quint64 ticket, const QString& text) {
  if (!capture_->IsCurrent(ticket)) return;  // about a device closed since
  buffersFlowing_ = false;
  ErrorText = text.toStdString();
  StatusBar1->showMessage(QStringLiteral("Error=") + text);
  ShowSyncNotDetected();
}

void TForm1::DeviceStalled(quint64 ticket, const QString& text) {
  if (!capture_->IsCurrent(ticket)) return;
  buffersFlowing_ = false;
  stalled_ = true;
  StatusBar1->showMessage(QStringLiteral("Error=") + text);
  ShowSyncNotDetected();
}

void TForm1::DeviceEnded(quint64 ticket, const QString& text) {
  if (!capture_->IsCurrent(ticket)) return;
  buffersFlowing_ = false;
  StatusBar1->showMessage(text);
  ShowSyncNotDetected();
  Replaying->Ended();
}

// Without the device dialog there is nothing to pick. While buffers flow, the next WaveInData
// applies the pick instead of requeueing. When none flow, the pick is applied at once, because no
// buffer would arrive to do it.
void TForm1::DeviceChangeRequested() {
  if (!FormAudio) return;
  deviceChoice_->Picked();
  if (buffersFlowing_) return;
  deviceChoice_->ApplyPick();
}

// ---- The acquisition cycle ----

void TForm1::WaveInData(quint64 ticket) {
  if (!DeviceClosing) {
    // The buffer is ours again; a notification whose buffer was taken back
    // (device change, closing) is dropped without a trace.
    if (!capture_->Release(ticket)) return;
    // Input the device had to drop since the previous buffer: this buffer
    // does not continue where that one ended.
    const std::uint64_t lost = lostInput_.Take(capture_->device().LostFrames());
    // First: the file gets every buffer, whatever the rest of the cycle does.
    Recording->Buffer(CaptureBuffer, lost);
    const bool recovered = lostInput_.Recovered(lost);
    if (stalled_ || recovered) {
      // The quiet device delivers again, or nothing more was lost.
      stalled_ = false;
      StatusBar1->showMessage(openStatus_);
    }

    // The split is done before the buffer is queued again, because queueing hands CaptureBuffer
    // back to the device.
    Cycle.SplitChannels(CaptureBuffer);

    // Hand the buffer back before the slow work, so the next second records meanwhile.
    if (FormAudio && FormAudio->DeviceChangePending) {
      // Applying the pick switches inputs instead of requeueing this buffer.
      deviceChoice_->ApplyPick();
    } else {
      QueueCaptureBuffer();
    }

    // The dialogs' values are read afresh at every buffer.
    if (FormSettings) Cycle.settings = FormSettings->Dpp();
    Cycle.calibration.InForce = CheckBox5->isChecked();
    // The run state is the caption of Button7: a caption of "Stop" means running.
    Cycle.Running = Button7->text() == QLatin1String("Stop");

    // Filtering and the fit run even when stopped; only detection and the sync readout depend on
    // Running.
    Cycle.LowPass();
    RunPeakFit();
    if (Cycle.Running) {
      // The rate history is told before and after the detection of this buffer's pulses.
      RateHistory->BeforeDetect();
      Cycle.Detect();
      RateHistory->AfterDetect();
      SetCaption(Label27, Text(Cycle.measurement.sync.Text));
      SetPanelColor(Panel2, ToColor(Cycle.measurement.sync.Lamp));
    }
    // Counted before the drawing: the labels divide by the time of the buffers
    // whose pulses they show.
    Cycle.AdvanceTime();
    // This was the last buffer (the device change failed, the buffer was refused).
    if (!buffersFlowing_) ShowSyncNotDetected();

    // The monitor views replace the spectrum while either dialog is open, so their parameters can
    // be adjusted against the signal.
    const bool monitor =
        (FormSettings && FormSettings->isVisible()) || (FormAudio && FormAudio->isVisible());
    GroupBox1->setVisible(monitor);
    GroupBox2->setVisible(monitor);
    if (monitor)
      DrawMonitor();
    else
      DrawSpectrum();

    // Last, so that the fit's grading does not hide it.
    if (const auto text = lostInput_.Report(lost)) StatusBar1->showMessage(*text);
  } else {
    // Captured while the device closes, never detected: no second of TotalTime.
    Cycle.AdvanceTime();
  }
  // Emitted for every buffer that got past Release, including those during closing; a dropped
  // notification emits nothing.
  emit BufferHandled();
}

void TForm1::RunPeakFit() {
  // Runs only for a finished selection whose begin is before its end, and only after SeedPeakFit
  // has seeded the fit.
  if (!(SelectionBegin < SelectionEnd) || SelectionDragging || !Fit.Seeded()) return;
  try {
    Fit.RefineFit();
  } catch (...) {
    // A failed step never stops the acquisition; the readout below replaces this text.
    StatusBar1->showMessage(QString::fromLatin1(vx::kFitFaultStatus));
  }
  ShowFitResult(Fit.Result());
}

void TForm1::DrawInto(PaintBox* box, QImage& picture,
                      const std::function<void(vx::Surface&)>& draw) {
  // While the plot reports a drawing in progress, this buffer is simply not drawn.
  if (Plot.DrawingBusy) return;
  // The picture is reallocated only when the box size has changed, for example after a resize.
  if (picture.size() != box->size()) picture = QImage(box->size(), QImage::Format_RGB32);
  {
    // The surface's scope ends before SetPicture, so the box receives the picture only after
    // drawing into it has finished.
    QImageSurface surface(picture, font());
    draw(surface);
  }
  box->SetPicture(picture);
}

void TForm1::DrawMonitor() {
  DrawInto(PaintBox3, RefPulseBitmap, [this](vx::Surface& s) {
    vx::DrawRefPulseView(
        s, Plot, std::span<const double>(Cycle.measurement.RefPulseSum(), vx::kRefPulseWindow),
        std::span<float>(RefPulseScaled.data(), vx::kRefPulseWindow), Cycle.settings,
        ToRgb(palette().color(QPalette::Button)));
  });
  // The input view reuses PlotBitmap; the spectrum never draws into it in the same buffer, since
  // the two views are exclusive.
  DrawInto(PaintBox1, PlotBitmap, [this](vx::Surface& s) {
    vx::DrawInputView(s, Plot,
                      std::span<const std::int16_t>(Cycle.InputSignal.data(), kInputViewSamples),
                      Cycle.settings);
  });
}

void TForm1::DrawSpectrum() {
  PaintBox2->SetColor(Qt::white);
  DrawInto(PaintBox2, PlotBitmap, [this](vx::Surface& s) {
    vx::PeakModelFunction model;
    // The model curve exists only after a fit has been seeded; otherwise model stays empty and
    // nothing is drawn for it.
    if (Fit.Seeded()) model = [this](double c) { return Fit.PeakModel(c); };
    // The drawing calls RefreshStatistics back, so the statistics labels update from inside the
    // spectrum drawing.
    vx::DrawSpectrum(
        s, Plot,
        std::span<const std::uint32_t>(Cycle.measurement.SpectrumHistogram(),
                                       vx::kSpectrumChannels),
        Cycle.measurement.MossbauerSpectrum, Selection, Button5->text().toStdString(), model,
        [this] { RefreshStatistics(); }, EnergyCalibration->PlotView());
    // The reference overlay is drawn last, on top of the spectrum.
    Files->DrawOverlay(s);
  });
}

void TForm1::RefreshStatistics() {
  vx::Counters& counters = Cycle.measurement.counters;
  const vx::StatisticsTexts s = vx::RefreshStatistics(counters, CheckBox5->isChecked());
  SetCaption(Label1, Text(s.TotalPulsesText));
  // The rate labels keep their previous text when the readout leaves them empty.
  if (s.AverageRateText) SetCaption(Label2, Text(*s.AverageRateText));
  if (s.LastSecondRateText) SetCaption(Label23, Text(*s.LastSecondRateText));
  SetCaption(Label3, Text(s.TotalTimeText));
  // The statistics readout decides at every refresh whether the activity group is shown.
  GroupBox4->setVisible(s.ShowActivity);
  const vx::ActivityReadout a = vx::RefreshActivity(counters, Cycle.activity, CurrentCalibration());
  if (a.CountRateText) SetCaption(Label10, Text(*a.CountRateText));
  SetCaption(Label8, Text(a.ActivityText));
  LiveTimes->Refresh(Cycle.measurement, Cycle.activity);
}

void TForm1::ShowFitResult(const vx::FitResult& result) {
  // The fit is graded with the current calibration, so the energy text follows the Ok box.
  const vx::FitReadout r = vx::GradeFit(result, CurrentCalibration());
  SetCaption(Label11, Text(r.Xi2Text));
  SetPanelColor(Panel1, ToColor(r.Lamp));
  StatusBar1->showMessage(Text(r.Status));
  SetCaption(Label12, Text(r.FwhmPercentText));
  SetCaption(Label13, Text(r.CentreText));
  SetCaption(Label22, Text(r.EnergyText));
  SetCaption(Label14, Text(r.FwhmErrorText));
  SetCaption(Label15, Text(r.CentreErrorText));
}

// Works on a copy, so the flag in Cycle.calibration is changed only at each buffer, not here.
vx::Calibration TForm1::CurrentCalibration() const {
  vx::Calibration calibration = Cycle.calibration;
  calibration.InForce = CheckBox5->isChecked();
  return calibration;
}

// ---- The mouse on the spectrum plot ----

void TForm1::PaintBox2MouseDown(Qt::MouseButton button, int x) {
  // The selection code may change the Log scale caption, since the right button toggles the view,
  // so the caption is passed in and written back.
  std::string scaleCaption = Button5->text().toStdString();
  vx::SelectionMouseDown(Selection, scaleCaption, Plot, ToMouseButton(button), x);
  Button5->setText(Text(scaleCaption));
}

void TForm1::PaintBox2MouseMove(int x) {
  vx::SelectionMouseMove(Selection, Plot, x);
  // The channel label changes only when the cursor readout has a value; otherwise it keeps its
  // last text.
  if (const auto readout = vx::CursorReadout(Plot, x, CurrentCalibration())) {
    SetCaption(Label21, Text(*readout));
  }
}

void TForm1::PaintBox2MouseUp(Qt::MouseButton button, int x) {
  // A selection too small for a fit hides the fit readout; a valid one seeds the fit, which later
  // buffers refine in RunPeakFit.
  switch (vx::SelectionMouseUp(Selection, Plot, ToMouseButton(button), x)) {
    case vx::SelectionRelease::Ignored:
      return;
    case vx::SelectionRelease::TooSmall:
      GroupBox5->hide();
      StatusBar1->clearMessage();
      return;
    case vx::SelectionRelease::Valid:
      SeedPeakFit();
      return;
  }
}

void TForm1::SeedPeakFit() {
  GroupBox5->show();
  const std::uint32_t* histogram = Cycle.measurement.SpectrumHistogram();
  // The starting line, amplitude, centre and width come from the selected histogram channels.
  const vx::PeakEstimate e = vx::EstimatePeak(histogram, SelectionBegin, SelectionEnd);
  Fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, histogram,
              static_cast<std::int32_t>(SelectionBegin), static_cast<std::int32_t>(SelectionEnd));
  const vx::SeedReadout t = vx::SeedTexts(Fit.FitXi2(), e);
  SetCaption(Label11, Text(t.Xi2Text));
  SetCaption(Label12, Text(t.FwhmPercentText));
  SetCaption(Label13, Text(t.CentreText));
}

void TForm1::Button7Click() {
  Button7->setText(Button7->text() == QLatin1String("Stop") ? QStringLiteral("Start")
                                                            : QStringLiteral("Stop"));
}

void TForm1::Button8Click() {
  Cycle.Clear();
}

void TForm1::Button9Click() {
  // "<" raises the shift, which lowers the factor: going from shift 2 to 3 turns x8 into x4, and
  // it stops at 5 (x1). The measurement is cleared after every press, even at the limit.
  if (FormSettings->GainShift < 5) ++FormSettings->GainShift;
  SetCaption(Label25, GainFactorText(FormSettings->GainShift));
  Button8Click();
}

void TForm1::Button10Click() {
  // ">" lowers the shift down to 0, which is the largest factor, x32.
  if (FormSettings->GainShift > 0) --FormSettings->GainShift;
  SetCaption(Label25, GainFactorText(FormSettings->GainShift));
  Button8Click();
}

// ---- Activity measurement ----

void TForm1::Edit1KeyPress(char& key) {
  // Enter commits the value before the filter sees the key. The two bounds use DigitKeyFilter, and
  // the two rates below use DecimalKeyFilter.
  if (key == EditEvents::kEnter) Edit1Exit();
  key = vx::DigitKeyFilter(key);
}
void TForm1::Edit2KeyPress(char& key) {
  if (key == EditEvents::kEnter) Edit2Exit();
  key = vx::DigitKeyFilter(key);
}
void TForm1::Edit3KeyPress(char& key) {
  if (key == EditEvents::kEnter) Edit3Exit();
  key = vx::DecimalKeyFilter(key);
}
void TForm1::Edit4KeyPress(char& key) {
  if (key == EditEvents::kEnter) Edit4Exit();
  key = vx::DecimalKeyFilter(key);
}

namespace {
// Marks the edit as changed while its parsed integer differs from the value in force. For example,
// with Emin at 100, the text "120" shows the changed colour and "100" the window colour. Text that
// does not parse leaves the colour as it is.
void BoundChange(QLineEdit* edit, float bound) {
  const auto v = vx::ParseInteger(edit->text().toStdString());
  if (!v) return;
  SetEditColor(edit, static_cast<float>(*v) != bound ? ChangedColor() : WindowColor());
}
// The same rule for the rates: the parsed double is compared with the stored float widened to
// double.
void RateChange(QLineEdit* edit, float value) {
  const auto v = vx::ParseFloatInSingleRange(edit->text().toStdString(), kDecimalSeparator);
  if (!v) return;
  SetEditColor(edit, *v != static_cast<double>(value) ? ChangedColor() : WindowColor());
}
}  // namespace

void TForm1::Edit1Change() {
  BoundChange(Edit1, Cycle.activity.Emin);
}
void TForm1::Edit2Change() {
  BoundChange(Edit2, Cycle.activity.Emax);
}
void TForm1::Edit3Change() {
  RateChange(Edit3, Cycle.activity.bckg);
}
void TForm1::Edit4Change() {
  RateChange(Edit4, Cycle.activity.slope);
}

// A valid integer is stored and shown back in the float format. Whatever the text, the pulse,
// time, live-time and window counters are reset.
void TForm1::BoundExit(QLineEdit* edit, float& bound) {
  if (const auto v = vx::ParseInteger(edit->text().toStdString())) {
    bound = static_cast<float>(*v);
    edit->setText(FloatText(bound));
    SetEditColor(edit, WindowColor());
  }
  vx::Counters& c = Cycle.measurement.counters;
  c.TotalPulses = 0;
  c.TotalTime = 0.0f;
  c.LiveTime = 0.0;
  c.WindowCounts = 0.0f;
}

// Unlike the bounds, a rate change keeps the counters; text that does not parse is left as typed
// and is not stored.
void TForm1::RateExit(QLineEdit* edit, float& value) {
  const auto v = vx::ParseFloatInSingleRange(edit->text().toStdString(), kDecimalSeparator);
  if (!v) return;
  value = static_cast<float>(*v);
  edit->setText(FloatText(value));
  SetEditColor(edit, WindowColor());
}

void TForm1::Edit1Exit() {
  BoundExit(Edit1, Cycle.activity.Emin);
}
void TForm1::Edit2Exit() {
  BoundExit(Edit2, Cycle.activity.Emax);
}
void TForm1::Edit3Exit() {
  RateExit(Edit3, Cycle.activity.bckg);
}
void TForm1::Edit4Exit() {
  RateExit(Edit4, Cycle.activity.slope);
}

void TForm1::Button6Click() {
  // The text first: its change handler still compares with the old background.
  Edit3->setText(FloatText(Cycle.activity.CountRate));
  Cycle.activity.bckg = Cycle.activity.CountRate;
}

// ---- Menu commands ----

void TForm1::Save2Click() {
  // Ends any selection drag before the modal dialog opens.
  SelectionDragging = false;
  SaveDialog1->setNameFilter(QStringLiteral("Mossbauer spectra files (*.big)"));
  const QString name = ChooseSaveFileName();
  if (name.isEmpty()) return;
  switch (
      vx::WriteBigFile(QFile::encodeName(name).toStdString(), Cycle.measurement.MossbauerTable())) {
    case vx::BigSaveResult::OpenFailed:
      ShowMessage(QStringLiteral("Error open file") + name);
      return;
    case vx::BigSaveResult::WriteFailed:
      // A full disk or a failing close: the file is not complete, so it is not reported saved.
      ShowMessage(QStringLiteral("Error write file") + name);
      return;
    case vx::BigSaveResult::Saved:
      StatusBar1->showMessage(QString::fromUtf8("Файл %1 сохранён").arg(name));
      return;
  }
}

void TForm1::DigitalP1Click() {
  FormSettings->show();
}

void TForm1::InputDevice1Click() {
  FormAudio->show();
}

// ---- Window events ----

void TForm1::FormResize() {
  const int w = width();
  const int h = height();
  // The sizes follow the window: at 1051 by 583 the plot is 1007 by 427 (1051 - 44, and 583 - 56 -
  // 100).
  PaintBox2->resize(w - 44, h - kPaintBox2Top - 100);
  GroupBox1->resize(w - 26, GroupBox1->height());
  PaintBox1->resize(w - 27, PaintBox1->height());
  // The RefPulse view grows with the height: h - 350, which is 233 at the start height of 583.
  GroupBox2->resize(w - 26, h - 350);
  PaintBox3->resize(w - 29, h - 373);
}

// Always lets the window close, after the device is closed and then the recording stopped.
void TForm1::FormCloseQuery(bool& canClose) {
  CloseInputDevice();
  Recording->Stop();
  canClose = true;
}

void TForm1::FormClose() {
  // The spectrum is saved before the settings; a failure there only reaches stderr and does not
  // stop the settings from being written.
  Files->SaveAtClose();
  const vx::Calibration calibration = CurrentCalibration();
  // Uses the dialog's values when it exists; otherwise it uses the last ones the cycle read.
  const vx::DppSettings dpp = FormSettings ? FormSettings->Dpp() : Cycle.settings;
  // The device number is saved together with the identity the device choice gives for it.
  const vx::InputDeviceIdentity device = deviceChoice_->IdentityFor(dpp.AudioDevice);
  try {
    const std::string kept =
        vx::SaveSettingsFile(settingsFile_.toLocal8Bit().toStdString(),
                             vx::FromRunning(dpp, calibration, Cycle.activity), &device);
    // A non-empty return is a note for stderr, not a failure; a write error throws IniWriteError
    // and is reported with its reason.
    if (!kept.empty()) NoteOnStderr(kept);
  } catch (const vx::IniWriteError& e) {
    ReportEndFailure(QString::fromLocal8Bit(e.what()), e.Reason());
  }
}

bool TForm1::event(QEvent* event) {
  // Menu items would clear the status text with their (empty) status tips;
  // the status bar is the program's message line and keeps its text.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A close after the first accepted one is accepted at once, so the device is closed and the
  // files are written only once.
  if (closed_) {
    event->accept();
    return;
  }
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  FormClose();
  closed_ = true;
  event->accept();
  // Closed is emitted once, after everything has been saved.
  emit Closed();
}
