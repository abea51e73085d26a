/*
 * Connects the File menu's replay items to the main window's input. Start opens the file through
 * TForm1::OpenReplay and then starts a one-second timer for ShowPosition. PaceChosen runs when the
 * fast action is toggled: it switches a running ReplayDevice's pace and restarts the rate
 * measurement from the buffers delivered so far. Ended shows the last position and stops the
 * timer. The device is looked up through the form's capture bridge each time, so once another
 * input replaces the replay, ShowPosition finds none and hides the label.
 */
#include "ui/Replay.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include "acquisition/ReplayDevice.h"
#include "ui/CaptureBridge.h"
#include "ui/Unit1.h"

Replay::Replay(TForm1& form, QAction* fastAction, QStatusBar* statusBar)
    : QObject(&form), form_(form), fastAction_(fastAction) {
  fastAction_->setCheckable(true);
  Indicator = new QLabel(statusBar);
  Indicator->setMaximumWidth(480);
  Indicator->hide();
  statusBar->addPermanentWidget(Indicator);
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &Replay::ShowPosition);
  connect(fastAction_, &QAction::toggled, this, &Replay::PaceChosen);
  ChooseFileName = [&form] {
    return QFileDialog::getOpenFileName(&form, QStringLiteral("Replay recording"), QString(),
                                        QStringLiteral("WAV recordings (*.wav);;All files (*)"));
  };
}

void Replay::Choose() {
  const QString path = ChooseFileName();
  // The pace comes from the fast action's check state at the moment of choosing.
  if (!path.isEmpty()) Start(path, fastAction_->isChecked());
}

bool Replay::Start(const QString& path, bool fast) {
  {
    // The pace of the replay to come, not of the one it replaces.
    const QSignalBlocker quiet(fastAction_);
    fastAction_->setChecked(fast);
  }
  fast_ = fast;
  name_ = QFileInfo(path).fileName();
  // The rate measurement restarts from buffer 0 and from now.
  fastRate = fastSeconds = 0.0;
  fastFrom_ = 0;
  since_.start();
  // If the file is refused, the old label and timer are taken down; the reason is reported through
  // OpenReplay.
  if (!form_.OpenReplay(path, fast)) {
    tick_->stop();
    Indicator->hide();
    return false;
  }
  Indicator->show();
  ShowPosition();
  tick_->start();
  return true;
}

void Replay::PaceChosen(bool fast) {
  vx::ReplayDevice* device = form_.Capture().device().Replay();
  // With no replay running, only the action's check state remembers the choice, for the next
  // Start.
  if (!device || fast == fast_) return;
  device->SetPace(fast ? vx::ReplayPace::Fast : vx::ReplayPace::RealTime);
  fast_ = fast;
  // The rate is measured from the buffers delivered at the moment of the switch.
  fastFrom_ = device->delivered();
  since_.start();
  ShowPosition();
}

void Replay::Ended() {
  ShowPosition();
  tick_->stop();
}

void Replay::ShowPosition() {
  const vx::ReplayDevice* device = form_.Capture().device().Replay();
  if (!device) {
    // Another input took over.
    tick_->stop();
    Indicator->hide();
    return;
  }
  const std::int64_t done = device->delivered();
  QString pace = QStringLiteral("real time");
  if (fast_) {
    fastSeconds = since_.nsecsElapsed() / 1e9;
    // Example: 600 buffers since fastFrom_ over 2.0 s gives 300.0 buffers/s. The two public fields
    // keep their last values after the replay ends.
    fastRate = fastSeconds > 0.0 ? static_cast<double>(done - fastFrom_) / fastSeconds : 0.0;
    pace = QStringLiteral("fast, %1 buffers/s over %2 s")
               .arg(fastRate, 0, 'f', 1)
               .arg(fastSeconds, 0, 'f', 1);
  }
  // The first arg call fills %1 and %2 together; the rest fill %3 to %5 in order.
  Indicator->setText(
      QStringLiteral("%1 %2: %3 / %4 s, %5")
          .arg(device->ended() ? QStringLiteral("Replayed") : QStringLiteral("Replay"), name_)
          .arg(done)
          .arg(device->buffers())
          .arg(pace));
  Indicator->setToolTip(QString::fromLocal8Bit(device->path()));
}
