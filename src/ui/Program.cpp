#include "ui/Program.h"

#include <QDir>
#include <exception>

#include "capture/CaptureDevices.h"
#include "io/SettingsFile.h"
#include "ui/Audio.h"
#include "ui/CaptureBridge.h"
#include "ui/EndReport.h"
#include "ui/GuardedApplication.h"
#include "ui/MessageBoxes.h"
#include "ui/Settings.h"
#include "ui/SignalWatcher.h"
#include "ui/Unit1.h"

QString SettingsFileFor(const ProgramOptions& options) {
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
  if (!problem.empty()) NoteOnStderr(problem);
  const QString isotopeFolder =
      options.isotopeFolder.isEmpty() ? QDir::currentPath() : options.isotopeFolder;
  std::unique_ptr<vx::CaptureDevice> device =
      options.makeDevice ? options.makeDevice() : vx::MakeCaptureDevices();
  try {
    Form1 = new TForm1(settingsFile, isotopeFolder, std::move(device));
    // The dialogs belong to the main window and stay in front of it.
    FormSettings = new TFormSettings(settingsFile, Form1);
    FormAudio = new TFormAudio(Form1->Capture().DeviceNames(), Form1);
  } catch (const std::exception& e) {
    DestroyForms();
    ShowErrorBox(QString::fromLocal8Bit(e.what()));
    return false;
  }
  return true;
}

void DestroyForms() {
  delete FormAudio;
  FormAudio = nullptr;
  delete FormSettings;
  FormSettings = nullptr;
  delete Form1;
  Form1 = nullptr;
}

void CloseOnTermination(SignalWatcher& watcher) {
  QObject::connect(&watcher, &SignalWatcher::Terminate, Form1, [] {
    SetEndBySignal();
    Form1->close();
  });
}

int RunProgram(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  if (!CreateForms(ProgramOptions{})) return 1;
  SignalWatcher watcher;
  CloseOnTermination(watcher);
  QObject::connect(Form1, &TForm1::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
  Form1->show();
  const int result = app.exec();
  DestroyForms();
  return result != 0 ? result : EndExitCode();
}
