#pragma once
#include <QAudioDevice>
#include <QList>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>

namespace vx {

// The platform's sound inputs, kept current while the program runs: inputs
// that appear or vanish (a USB card plugged in, a sound server's source
// loaded or unloaded) show up here and Changed is emitted.
//
// Qt announces changes with QMediaDevices::audioInputsChanged, but not on
// every platform and not for every change (PulseAudio's removals, for one),
// so the list is also compared with the platform's every kPollMs; reading it
// costs a copy of a short list.
//
// Lives on the thread that creates it and needs that thread's event loop for
// updates; the list never changes between two returns to the event loop.
class AudioInputList : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 500;

  explicit AudioInputList(QObject* parent = nullptr);

  const QList<QAudioDevice>& devices() const { return devices_; }

  // Runs a local event loop until the list is not empty, or for at most
  // `limitMs`. For callers without an event loop of their own (the
  // command-line tool), on platforms that fill the list only once their sound
  // server has answered.
  void WaitUntilListed(int limitMs);

 signals:
  void Changed();

 private:
  void Refresh();

  QMediaDevices watcher_;
  QTimer poll_;
  QList<QAudioDevice> devices_;
};

}  // namespace vx
