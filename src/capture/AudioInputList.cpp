/*
 * Keeps a copy of the platform's audio input list and emits Changed only when a fresh read differs
 * from it in size, order, id or description. Both Qt's change signal and a fixed-interval timer
 * trigger that read. WaitUntilListed runs a local event loop that listens to the same Changed
 * signal.
 */
#include "capture/AudioInputList.h"

#include <QEventLoop>

namespace vx {

namespace {

bool SameList(const QList<QAudioDevice>& a, const QList<QAudioDevice>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (a[i].id() != b[i].id() || a[i].description() != b[i].description()) return false;
  }
  return true;
}

}  // namespace

AudioInputList::AudioInputList(QObject* parent)
    : QObject(parent), devices_(QMediaDevices::audioInputs()) {
  connect(&watcher_, &QMediaDevices::audioInputsChanged, this, &AudioInputList::Refresh,
          Qt::QueuedConnection);
  connect(&poll_, &QTimer::timeout, this, &AudioInputList::Refresh);
  poll_.start(kPollMs);
}

void AudioInputList::Refresh() {
  QList<QAudioDevice> now = QMediaDevices::audioInputs();
  if (SameList(now, devices_)) return;
  devices_ = std::move(now);
  emit Changed();
}

void AudioInputList::WaitUntilListed(int limitMs) {
  // Returns at once when inputs are already listed, so no nested loop starts.
  if (!devices_.isEmpty() || limitMs <= 0) return;
  QEventLoop loop;
  const auto quitWhenListed = connect(this, &AudioInputList::Changed, &loop, [this, &loop] {
    if (!devices_.isEmpty()) loop.quit();
  });
  // Parented to the loop, so the limit ends the wait even if no input ever appears.
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  loop.exec();
  disconnect(quitWhenListed);
}

}  // namespace vx
