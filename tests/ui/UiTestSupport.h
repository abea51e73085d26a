#pragma once
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ScriptedCaptureDevice.h"
#include "ui/GuardedApplication.h"
#include "ui/MessageBoxes.h"

// One test's world: a fresh folder with an isotope list and the settings
// file, the three windows made by the program's own start-up code with a
// scripted device, and a recorder in place of the modal boxes.
class UiFixture {
 public:
  UiFixture();
  ~UiFixture();
  UiFixture(const UiFixture&) = delete;
  UiFixture& operator=(const UiFixture&) = delete;

  QString File(const QString& name) const { return dir.filePath(name); }
  QString SettingsFile() const { return settingsFile; }
  void WriteFile(const QString& name, const QByteArray& content) const;

  // Creates the windows as the program does and shows the main window.
  bool Start();
  // Hands one buffer to the device and lets the main window handle it.
  bool Feed(const std::vector<std::int16_t>& stereoFrames);
  // The same through the test signal.
  bool FeedTestSignal(const std::vector<std::int16_t>& stereoFrames);
  // Handles whatever the device has already reported.
  static void Flush();

  QTemporaryDir dir;
  QString settingsFile;  // velantrix.ini in the folder unless changed before Start
  ScriptedCaptureDevice* device = nullptr;  // owned by the main window
  // Set before Start to script the device.
  std::function<void(ScriptedCaptureDevice&)> setUpDevice;
  // Set before Start: the session runs the test signal (velantrix --test-signal).
  bool testSignal = false;
  // Set before Start: the session replays this recording (velantrix --replay FILE [--fast]).
  QString replayFile;
  bool replayFast = false;
  // The test signal, scripted like the device but with the built-in one's
  // name and opening note; owned by the main window.
  ScriptedCaptureDevice* testSignalDevice = nullptr;
  std::vector<std::pair<MessageKind, QString>> messages;
};

// One buffer of stereo frames: silence, or `count` triangular pulses of
// `height` (rise 10 samples, fall 20) spaced 400 samples apart on the left.
std::vector<std::int16_t> Silence();
std::vector<std::int16_t> Pulses(int count, int height);

QByteArray ReadBytes(const QString& path);

// Qt Test's main with the program's application object, offscreen unless told otherwise.
#define VX_UI_TEST_MAIN(TestClass)                                                               \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    GuardedApplication app(argc, argv);                                                          \
    TestClass test;                                                                              \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
