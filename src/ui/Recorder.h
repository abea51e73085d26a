#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

namespace vx {
class RecordingWriter;
}

// File › "Record input...": writes every buffer the main window takes from
// the input device, exactly as it came, to a WAV file (see RecordingWriter),
// from the first buffer after the start to the last one before the stop. The
// menu item reads "Stop recording" meanwhile, and a label in the status bar
// shows the recording's length and size, refreshed each second.
//
// A write error ends the recording (the file keeps every whole buffer up to
// it) and says which file and why; the measurement goes on. Opening another
// input ends the recording too, so that a file never joins two inputs.
//
// User-interface thread only; owned by the main window.
class Recorder : public QObject {
  Q_OBJECT

 public:
  Recorder(QAction* action, QStatusBar* statusBar, QWidget* dialogParent);
  ~Recorder() override;

  // The menu item: asks for a file and starts, or stops.
  void Toggle();
  // Starts recording into `path` (replacing it); false, with the reason in
  // the status bar, when the file cannot be created.
  bool Start(const QString& path);
  // Ends the recording, if one runs, and says what the file holds.
  void Stop();
  bool Recording() const;

  // Each buffer the window takes, as soon as it is the window's; `lostFrames`
  // of input were dropped just before it (the file cannot hold them).
  void Buffer(std::span<const std::int16_t> stereoFrames, std::uint64_t lostFrames);
  // Another input was opened.
  void InputChanged();

  // The file name for a new recording; empty means cancelled. A file dialog
  // unless replaced (tests supply a name without a dialog).
  std::function<QString()> ChooseFileName;

  QLabel* Indicator;  // in the status bar

 private:
  void ShowProgress();
  void Ended(const QString& text, bool error);
  QString Holds() const;

  QAction* action_;
  QStatusBar* statusBar_;
  QTimer* tick_;
  std::unique_ptr<vx::RecordingWriter> writer_;
  std::uint64_t lostFrames_ = 0;  // dropped by the device while recording
};
