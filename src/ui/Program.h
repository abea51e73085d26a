#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "acquisition/CaptureDevice.h"

// How the program starts. The defaults are the program's own; tests put their
// files into a folder of their own and supply a scripted device.
struct ProgramOptions {
  // Empty: $VELANTRIX_SETTINGS if set, else the executable's path with ".ini".
  QString settingsFile;
  // Where "isotopes.ini" is looked for. Empty: the current working directory.
  QString isotopeFolder;
  // The sound inputs. Empty: the sound cards'.
  std::function<std::unique_ptr<vx::CaptureDevice>()> makeDevice;
  // The test signal. Empty: the built-in one, one buffer a second.
  std::function<std::unique_ptr<vx::CaptureDevice>()> makeTestSignal;
  // This session runs the test signal instead of the saved input device
  // (`velantrix --test-signal`); the saved device stays saved.
  bool testSignal = false;
  // This session replays a recording as its input (`velantrix --replay FILE
  // [--fast]`); the saved device stays saved.
  QString replayFile;
  bool replayFast = false;
};

// The options of the command line (`--test-signal`, `--replay FILE [--fast]`, `--help`). Ends the
// process with a message on an unknown option. Needs the application object.
ProgramOptions ParseCommandLine(const QStringList& arguments);

// The settings file's name for `options`.
QString SettingsFileFor(const ProgramOptions& options);

// Creates Form1, then FormSettings, then FormAudio, all hidden. On a failure
// (the isotope list cannot be read) shows it in the error box, destroys what
// was made and returns false. Needs the application object.
bool CreateForms(const ProgramOptions& options);
// Destroys the three windows; the globals are null afterwards.
void DestroyForms();

class SignalWatcher;
// SIGINT and SIGTERM close the main window, which ends the program the same
// orderly way as the user closing it (device closed, settings written); a
// failure at that end goes to stderr instead of a box (EndReport.h).
void CloseOnTermination(SignalWatcher& watcher);

// The whole program: application object, windows, message loop until the main
// window closes (or SIGINT/SIGTERM close it). 0 on a normal end, 1 when an end
// requested by a signal failed to save the settings.
int RunProgram(int argc, char** argv);
