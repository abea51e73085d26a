#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QWidget;
class TForm1;

// File › "Replay recording...": a recording as the input (ReplayDevice), in
// real time or, with File › "Fast replay" checked, as fast as the window
// takes the buffers (checked or unchecked during a replay, from the next
// buffer on). A label in the status bar names the file and shows the
// position and the pace (in fast replay, the buffers per second of wall
// time since the start); at the end of the file it says so and acquisition
// stops, with the results left in place.
//
// User-interface thread only; owned by the main window.
class Replay : public QObject {
  Q_OBJECT

 public:
  Replay(TForm1& form, QAction* fastAction, QStatusBar* statusBar);

  // The menu item: asks for a file and replays it at the chosen pace.
  void Choose();
  // Opens `path` as the input; false when it is refused (the reason is in
  // the status bar, as for any input that cannot be opened).
  bool Start(const QString& path, bool fast);
  // File > "Fast replay" was checked or unchecked: a running replay changes pace.
  void PaceChosen(bool fast);
  // The device reported the end of the recording.
  void Ended();
  // Refreshes the label (each second while the replay runs).
  void ShowPosition();

  // The file to replay; empty means cancelled. A file dialog unless replaced.
  std::function<QString()> ChooseFileName;

  QLabel* Indicator;  // in the status bar
  // Buffers handled per second of wall time in the last (or running) fast
  // replay, and the seconds that divides by; 0 before a fast replay.
  double fastRate = 0.0;
  double fastSeconds = 0.0;

 private:
  TForm1& form_;
  QAction* fastAction_;
  QTimer* tick_;
  QElapsedTimer since_;        // the fast pace's wall time
  std::int64_t fastFrom_ = 0;  // buffers delivered when the fast pace began
  QString name_;
  bool fast_ = false;
};
