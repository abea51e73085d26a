// The window with a real sound server whose inputs come and go while it runs:
// the input device dialog follows them, and a saved input that appears late
// is opened then. Qt's sound client connects once per process, so one server
// (a PulseAudio of the test's own, inputs only from FIFOs) serves every test.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QStatusBar>
#include <memory>

#include "PulseServer.h"
#include "io/IniFile.h"
#include "ui/Audio.h"
#include "ui/CaptureBridge.h"
#include "ui/GuardedApplication.h"
#include "ui/MessageBoxes.h"
#include "ui/Program.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

namespace vx {
namespace {

class SoundServer : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(test::Run("command -v pulseaudio >/dev/null && command -v pactl >/dev/null"), 0)
        << "pulseaudio and pactl are needed (scripts/install-deps.sh installs them)";
    server = std::make_unique<test::PulseServer>(dir);
    server->UseInThisProcess();
  }
  void TearDown() override { server.reset(); }

  test::TempDir dir;
  std::unique_ptr<test::PulseServer> server;
};

SoundServer* sound = nullptr;

// A pipe source of the server for the length of a test.
class Source {
 public:
  Source(const std::string& name, int rate)
      : fifo_(sound->dir.file(name + ".fifo")),
        module_(sound->server->LoadPipeSource(name, fifo_, rate)) {
    EXPECT_GE(module_, 0) << name;
  }
  ~Source() { Unload(); }
  void Unload() {
    if (module_ >= 0) {
      EXPECT_TRUE(sound->server->Unload(module_));
    }
    module_ = -1;
  }
  // What the sound server calls it, and so the dialog.
  QString description() const { return QStringLiteral("Unix FIFO source ") + fifo_.c_str(); }

 private:
  std::string fifo_;
  int module_;
};

// The program's windows with the sound cards' inputs, in a folder of the test's own.
class Window {
 public:
  explicit Window(const std::string& settings = {}) {
    test::WriteFile(dir_.file("isotopes.ini"), "Cs-137 661.7\n");
    if (!settings.empty()) test::WriteFile(dir_.file("velantrix.ini"), settings);
    SetMessageSink([](MessageKind, const QString& text) { ADD_FAILURE() << text.toStdString(); });
    ProgramOptions options;
    options.settingsFile = QString::fromStdString(dir_.file("velantrix.ini"));
    options.isotopeFolder = QString::fromStdString(dir_.path().string());
    EXPECT_TRUE(CreateForms(options));
    Form1->show();
  }
  ~Window() {
    DestroyForms();
    SetMessageSink({});
  }
  IniFile Close() {
    Form1->close();
    return IniFile::Load(dir_.file("velantrix.ini"));
  }

 private:
  test::TempDir dir_;
};

QStringList Entries() {
  QStringList entries;
  for (int i = 0; i < FormAudio->ComboBox1->count(); ++i)
    entries << FormAudio->ComboBox1->itemText(i);
  return entries;
}

QString Status() {
  return Form1->StatusBar1->currentMessage();
}

// Runs the event loop until the window hears that the list changed.
class ListChange {
 public:
  ListChange() : spy_(&Form1->Capture(), &CaptureBridge::DeviceListChanged) {}
  bool Wait() { return spy_.wait(5000); }

 private:
  QSignalSpy spy_;
};

const QString kTestSignalEntry = QStringLiteral("Test signal (synthetic, not a measurement)");

TEST(DeviceList, DialogFollowsSourcesWhileTheWindowRuns) {
  // A source at 48000 Hz: the resampling note belongs to the opening at start-up too.
  Source first("vx_first", 48000);
  Window window;
  EXPECT_EQ(Status(),
            "Audio device is opened succesfully. The device records at 48000 Hz; the sound "
            "server resamples it to 44100 Hz, which changes pulse shapes.");
  EXPECT_EQ(Entries(), (QStringList{first.description(), kTestSignalEntry}));
  EXPECT_EQ(FormAudio->ComboBox1->currentIndex(), 0);

  {
    ListChange change;
    Source added("vx_added", 44100);
    ASSERT_TRUE(change.Wait());
    EXPECT_EQ(Entries(), (QStringList{first.description(), added.description(), kTestSignalEntry}));
    ListChange gone;
    added.Unload();
    ASSERT_TRUE(gone.Wait());
  }
  EXPECT_EQ(Entries(), (QStringList{first.description(), kTestSignalEntry}));
  EXPECT_EQ(FormAudio->ComboBox1->currentIndex(), 0);

  // The input in use is saved with its identity.
  const IniFile saved = window.Close();
  EXPECT_EQ(saved.ReadInteger("Settings", "AudioDevice", 99), 0);
  EXPECT_EQ(saved.ReadString("InputDevice", "Id").value_or(""), "vx_first");
}

TEST(DeviceList, SavedSourceOpensWhenItAppears) {
  Source other("vx_other", 44100);
  Window window("[Settings]\nAudioDevice=0\n[InputDevice]\nId=vx_late\nName=Late\nAudioDevice=0\n");
  // Not the other source in its place: the window waits for the saved one.
  EXPECT_EQ(Status(), "No audio devices detected yet.");
  EXPECT_FALSE(Form1->Capture().IsOpen());

  ListChange change;
  Source late("vx_late", 44100);
  ASSERT_TRUE(change.Wait());
  EXPECT_EQ(Status(), "Audio device is opened succesfully.");
  EXPECT_TRUE(Form1->Capture().IsOpen());
  EXPECT_EQ(FormSettings->AudioDevice, 1);
  EXPECT_EQ(FormAudio->ComboBox1->currentIndex(), 1);
  window.Close();
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  GuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  vx::sound = new vx::SoundServer;
  ::testing::AddGlobalTestEnvironment(vx::sound);
  return RUN_ALL_TESTS();
}
