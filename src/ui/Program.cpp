/*
 * Sets up and runs the program. The command line is parsed into ProgramOptions, and CreateForms
 * builds the main window and its two dialogs as globals. RunProgram runs the event loop with a
 * signal watcher that closes the window, and the window's Closed signal quits the loop.
 * DestroyForms then deletes the dialogs before the window, and the exit code is the loop's own
 * when it is nonzero, otherwise EndExitCode's.
 */
#include "ui/Program.h"

#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "acquisition/CaptureDeviceSet.h"
#include "acquisition/TestSignalDevice.h"
#include "capture/QtAudioDevice.h"
#include "io/SettingsFile.h"
#include "ui/Audio.h"
#include "ui/CaptureBridge.h"
#include "ui/EndReport.h"
#include "ui/GuardedApplication.h"
#include "ui/MessageBoxes.h"
#include "ui/Replay.h"
#include "ui/Settings.h"
#include "ui/SignalWatcher.h"
#include "ui/Unit1.h"

QString SettingsFileFor(const ProgramOptions& options) {
  // The lookup order is the explicit option, then VELANTRIX_SETTINGS, then a name derived from the
  // executable's path; an empty value at either step falls through to the next.
  if (!options.settingsFile.isEmpty()) return options.settingsFile;
  const QString fromEnvironment = qEnvironmentVariable("VELANTRIX_SETTINGS");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return QString::fromStdString(
      vx::SettingsFileNameFor(QCoreApplication::applicationFilePath().toStdString()));
}

bool CreateForms(const ProgramOptions& options) {
  const QString settingsFile = SettingsFileFor(options);
  // Told once here; the windows then read the file's values as defaults.
  const std::string problem = vx::SettingsFileProblem(settingsFile.toLocal8Bit().toStdString());
  // A nonempty problem only goes to stderr, and start-up continues without a blocking box.
  if (!problem.empty()) NoteOnStderr(problem);
  const QString isotopeFolder =
      options.isotopeFolder.isEmpty() ? QDir::currentPath() : options.isotopeFolder;
  // The window does not wait for the sound inputs' list: it opens the saved
  // device when the list has it.
  auto device = std::make_unique<vx::CaptureDeviceSet>(
      options.makeDevice ? options.makeDevice() : std::make_unique<vx::QtAudioDevice>(),
      options.makeTestSignal ? options.makeTestSignal() : std::make_unique<vx::TestSignalDevice>());
  try {
    Form1 = new TForm1(settingsFile, isotopeFolder, std::move(device), options.testSignal);
    // The dialogs belong to the main window and stay in front of it.
    FormSettings = new TFormSettings(settingsFile, Form1);
    // FormAudio takes its lists from Form1's capture, so it is built after the window.
    FormAudio = new TFormAudio(Form1->Capture().DeviceNames(), Form1->Capture().DeviceIds(),
                               Form1->Capture().TestSignalName(), Form1);
    // The dialogs exist now: the list and AudioDevice as the window found them.
    Form1->DeviceListChanged();
    if (!options.replayFile.isEmpty())
      Form1->Replaying->Start(options.replayFile, options.replayFast);
  } catch (const std::exception& e) {
    // Any forms built before the throw are deleted before the box is shown.
    DestroyForms();
    ShowErrorBox(QString::fromLocal8Bit(e.what()));
    return false;
  }
  return true;
}

void DestroyForms() {
  // The dialogs are deleted first and their globals cleared, so no global is left pointing at a
  // child destroyed along with Form1.
  delete FormAudio;
  FormAudio = nullptr;
  delete FormSettings;
  FormSettings = nullptr;
  delete Form1;
  Form1 = nullptr;
}

void CloseOnTermination(SignalWatcher& watcher) {
  // The handler only records that a signal asked for the end and then closes the window the usual
  // way, so end-time failures go to stderr instead of a box.
  QObject::connect(&watcher, &SignalWatcher::Terminate, Form1, [] {
    SetEndBySignal();
    Form1->close();
  });
}

ProgramOptions ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The pulse-height spectrometer's window."));
  parser.addHelpOption();
  const QCommandLineOption testSignal(
      QStringLiteral("test-signal"),
      QStringLiteral("Run the built-in test signal (synthetic, not a measurement) for this "
                     "session instead of the saved input device."));
  parser.addOption(testSignal);
  const QCommandLineOption replay(
      QStringLiteral("replay"),
      QStringLiteral("Replay the recording FILE (a 44100 Hz 16-bit WAV file) as the input for "
                     "this session instead of the saved input device."),
      QStringLiteral("FILE"));
  parser.addOption(replay);
  const QCommandLineOption fast(
      QStringLiteral("fast"),
      QStringLiteral("With --replay: as fast as the window takes the buffers, not in real time."));
  parser.addOption(fast);
  parser.process(arguments);
  ProgramOptions options;
  options.testSignal = parser.isSet(testSignal);
  options.replayFile = parser.value(replay);
  options.replayFast = parser.isSet(fast);
  // Conflicting or incomplete options end the process with code 1 before any window exists.
  if (options.replayFast && options.replayFile.isEmpty()) {
    std::fputs("velantrix: --fast needs --replay FILE\n", stderr);
    std::exit(1);
  }
  if (options.testSignal && !options.replayFile.isEmpty()) {
    std::fputs("velantrix: give either --test-signal or --replay, not both\n", stderr);
    std::exit(1);
  }
  return options;
}

int RunProgram(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  // The parser reads QCoreApplication::arguments, so parsing must follow the application's
  // construction; --help makes process() end the program here.
  if (!CreateForms(ParseCommandLine(QCoreApplication::arguments()))) return 1;
  SignalWatcher watcher;
  CloseOnTermination(watcher);
  // Queued, so quit runs only after the close has returned to the event loop.
  QObject::connect(Form1, &TForm1::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  Form1->show();
  const int result = app.exec();
  DestroyForms();
  // A nonzero code from the event loop wins; otherwise a failure reported on stderr gives 1.
  return result != 0 ? result : EndExitCode();
}
