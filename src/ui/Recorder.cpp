/*
 * Drives a RecordingWriter from one menu item and one status-bar label. Toggle asks for a file
 * name and calls Start. Start refuses the file being replayed, creates the writer and starts a
 * one-second timer that refreshes the label. Buffer passes each stereo buffer to the writer and
 * adds up the reported lost frames. Stop, InputChanged and a failed write all end through Ended,
 * which stops the timer, drops the writer and leaves the outcome on the label and in the status
 * line. A non-null writer_ is what "recording" means, so each entry point returns early without
 * one.
 */
#include "ui/Recorder.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "common/Constants.h"
#include "io/RecordingWriter.h"
#include "io/WavFile.h"
#include "ui/CaptureBridge.h"
#include "ui/Unit1.h"

namespace {

constexpr const char* kStartText = "Record input...";
constexpr const char* kStopText = "Stop recording";

// Whole seconds, truncated, shown as h:mm:ss with the hours unpadded: 3725 s gives "1:02:05".
QString Duration(std::int64_t frames) {
  const std::int64_t s = frames / vx::kSampleRate;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600)
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Decimal megabytes to one place: 1,234,567 bytes gives "1.2 MB".
QString Size(std::int64_t bytes) {
  return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
}

}  // namespace

Recorder::Recorder(QAction* action, QStatusBar* statusBar, QWidget* dialogParent)
    : QObject(dialogParent), action_(action), statusBar_(statusBar) {
  action_->setText(QString::fromLatin1(kStartText));
  // The label is hidden until the first recording starts; after an end it stays up with the
  // outcome.
  Indicator = new QLabel(statusBar);
  // A long outcome must not widen the window; its tooltip has it whole.
  Indicator->setMaximumWidth(480);
  Indicator->hide();
  statusBar->addPermanentWidget(Indicator);
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &Recorder::ShowProgress);
  // The default chooser is a save dialog; an empty name cancels in Toggle.
  ChooseFileName = [dialogParent] {
    return QFileDialog::getSaveFileName(dialogParent, QStringLiteral("Record input"), QString(),
                                        QStringLiteral("WAV recordings (*.wav)"));
  };
}

// Closes the file without going through Ended, so neither the label nor the status bar is touched.
Recorder::~Recorder() {
  // The window closes it with Stop; here the labels may be gone already.
  if (writer_) writer_->Close();
}

bool Recorder::Recording() const {
  return writer_ != nullptr;
}

void Recorder::Toggle() {
  if (Recording()) {
    Stop();
    return;
  }
  const QString path = ChooseFileName();
  if (!path.isEmpty()) Start(path);
}

bool Recorder::Start(const QString& path) {
  // A running recording is closed and reported before the new one starts.
  Stop();
  // Creating the file empties it: never the recording that is the input.
  const vx::ReplayDevice* replay = Form1 ? Form1->Capture().device().Replay() : nullptr;
  if (replay && QFileInfo(path) == QFileInfo(QString::fromLocal8Bit(replay->path()))) {
    Ended(QStringLiteral("Recording not started: ") + path +
              QStringLiteral(" is the recording being replayed."),
          true);
    return false;
  }
  try {
    // A writer that cannot be created throws WavError, and writer_ stays null.
    writer_ = std::make_unique<vx::RecordingWriter>(QFile::encodeName(path).toStdString());
  } catch (const vx::WavError& e) {
    Ended(QStringLiteral("Recording not started: ") + QString::fromLocal8Bit(e.what()), true);
    return false;
  }
  // Lost frames are counted per recording.
  lostFrames_ = 0;
  action_->setText(QString::fromLatin1(kStopText));
  Indicator->show();
  // The label shows 0:00:00 at once rather than after the first tick.
  ShowProgress();
  tick_->start();
  return true;
}

void Recorder::Stop() {
  if (!writer_) return;
  // Holds is evaluated as an argument, before Ended resets the writer, so it can still read the
  // path, frames and bytes after Close.
  const bool ok = writer_->Close();
  Ended(ok ? QStringLiteral("Recording stopped: ") + Holds()
           : QStringLiteral("Recording stopped: ") + QString::fromLocal8Bit(writer_->error()) +
                 QStringLiteral("; ") + Holds(),
        !ok);
}

void Recorder::Buffer(std::span<const std::int16_t> stereoFrames, std::uint64_t lostFrames) {
  if (!writer_) return;
  // Lost frames are added even when the write then fails, so the final report includes them.
  lostFrames_ += lostFrames;
  // A failed write ends the recording, and every later Buffer call returns at the null check.
  if (!writer_->Write(stereoFrames)) {
    Ended(QStringLiteral("Recording stopped: ") + QString::fromLocal8Bit(writer_->error()) +
              QStringLiteral("; ") + Holds(),
          true);
  }
}

void Recorder::InputChanged() {
  if (!writer_) return;
  writer_->Close();
  Ended(QStringLiteral("Recording stopped at the change of input: ") + Holds(), false);
}

// Holds needs writer_ to be non-null; each caller calls it before Ended drops the writer.
QString Recorder::Holds() const {
  QString text = QString::fromLocal8Bit(writer_->path()) + QStringLiteral(" holds ") +
                 Duration(writer_->frames()) + QStringLiteral(" (") + Size(writer_->bytes()) +
                 QStringLiteral(")");
  if (lostFrames_ > 0)
    text += QStringLiteral(", with %1 frames of input lost by the device").arg(lostFrames_);
  return text + QLatin1Char('.');
}

void Recorder::ShowProgress() {
  if (!writer_) return;
  QString text = QStringLiteral("REC ") + Duration(writer_->frames()) + QStringLiteral("  ") +
                 Size(writer_->bytes());
  if (lostFrames_ > 0) text += QStringLiteral("  (%1 frames lost)").arg(lostFrames_);
  Indicator->setText(text);
}

void Recorder::Ended(const QString& text, bool error) {
  tick_->stop();
  // From here on Recording() is false, and the menu item offers to start again.
  writer_.reset();
  action_->setText(QString::fromLatin1(kStartText));
  // The label keeps the outcome after the status line has moved on.
  Indicator->setText(error ? QStringLiteral("Error=") + text : text);
  Indicator->setToolTip(text);
  Indicator->show();
  statusBar_->showMessage(error ? QStringLiteral("Error=") + text : text);
}
