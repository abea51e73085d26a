#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGINT (Ctrl+C in the terminal) and SIGTERM into the Terminate signal
// on the user-interface thread, so that the program ends the same orderly way
// as when its window is closed. The signal handler only writes a byte into a
// socket pair; the user-interface thread reads it. One instance at a time; the
// previous handlers are restored when it is destroyed.
class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  explicit SignalWatcher(QObject* parent = nullptr);
  ~SignalWatcher() override;

 signals:
  void Terminate();

 private:
  void ReadSignal();

  QSocketNotifier* notifier_ = nullptr;
};
