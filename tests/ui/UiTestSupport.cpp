/*
 * Sets up and tears down each UI test's world. The constructor seeds the temporary folder with an
 * isotope list and sends message boxes to the `messages` recorder. Start builds the windows
 * through the program's own start-up options, with factories that return scripted devices and keep
 * raw pointers to them. Feed and FeedTestSignal use those pointers, so they must follow Start, and
 * each drains posted events so the window has handled the buffer before the test checks it.
 */
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include "acquisition/TestSignalDevice.h"
#include "common/Constants.h"
#include "ui/EndReport.h"
#include "ui/Program.h"
#include "ui/Unit1.h"

UiFixture::UiFixture() : settingsFile(File(QStringLiteral("velantrix.ini"))) {
  WriteFile(QStringLiteral("isotopes.ini"), "Cs-137 661.7\nCo-60 1173.2\n");
  SetMessageSink(
      [this](MessageKind kind, const QString& text) { messages.emplace_back(kind, text); });
}

UiFixture::~UiFixture() {
  DestroyForms();
  SetMessageSink({});
  ResetEndReport();
  // The globals of the selection outlive the windows; each test starts afresh.
  SelectionBegin = SelectionEnd = 0;
  SelectionDragging = false;
}

void UiFixture::WriteFile(const QString& name, const QByteArray& content) const {
  QFile f(File(name));
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

bool UiFixture::Start() {
  ProgramOptions options;
  options.settingsFile = SettingsFile();
  options.isotopeFolder = dir.path();
  // The factory keeps `this`; the fixture cannot be copied, so the pointer stays valid.
  options.makeDevice = [this] {
    auto made = std::make_unique<ScriptedCaptureDevice>();
    device = made.get();
    // The test's script runs before the device is handed over.
    if (setUpDevice) setUpDevice(*made);
    return made;
  };
  options.makeTestSignal = [this] {
    auto made = std::make_unique<ScriptedCaptureDevice>();
    made->names = {vx::TestSignalDevice::kName};
    made->openNote = vx::TestSignalDevice::kOpenNote;
    testSignalDevice = made.get();
    return made;
  };
  options.testSignal = testSignal;
  options.replayFile = replayFile;
  options.replayFast = replayFast;
  if (!CreateForms(options)) return false;
  Form1->show();
  return true;
}

bool UiFixture::Feed(const std::vector<std::int16_t>& stereoFrames) {
  if (!device->Deliver(stereoFrames)) return false;
  Flush();
  return true;
}

bool UiFixture::FeedTestSignal(const std::vector<std::int16_t>& stereoFrames) {
  if (!testSignalDevice->Deliver(stereoFrames)) return false;
  Flush();
  return true;
}

void UiFixture::Flush() {
  // Posted events are delivered right away, with no wait.
  QCoreApplication::sendPostedEvents();
}

std::vector<std::int16_t> Silence() {
  // Frames are interleaved left/right, so each frame takes two samples.
  return std::vector<std::int16_t>(2 * static_cast<std::size_t>(vx::kBufferFrames), 0);
}

std::vector<std::int16_t> Pulses(int count, int height) {
  std::vector<std::int16_t> frames = Silence();
  for (int p = 0; p < count; ++p) {
    const int start = 200 + 400 * p;
    for (int k = 0; k <= 30; ++k) {
      // For height 500: k=5 gives 250, k=10 gives 500, k=20 gives 250 and k=30 gives 0.
      const int v = k <= 10 ? height * k / 10 : height * (30 - k) / 20;
      // Even indices are the left channel; the right channel stays silent.
      frames[2 * static_cast<std::size_t>(start + k)] = static_cast<std::int16_t>(v);
    }
  }
  return frames;
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
