// Which input the window records from: the saved sound input by its identity,
// the test signal only when asked for, and what the window shows meanwhile.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>

#include "UiTestSupport.h"
#include "acquisition/TestSignal.h"
#include "acquisition/TestSignalDevice.h"
#include "io/IniFile.h"
#include "ui/Audio.h"
#include "ui/CaptureBridge.h"
#include "ui/Program.h"
#include "ui/Settings.h"
#include "ui/SpectrumFiles.h"
#include "ui/Unit1.h"

namespace {

// The exact status text shown after a sound input opens; the tests compare the status bar with it
// character for character.
const QString kOpened = QStringLiteral("Audio device is opened succesfully.");
// With the test signal, the device's own open note follows the common text after one space.
const QString kTestSignalOpened =
    kOpened + QLatin1Char(' ') + QString::fromLatin1(vx::TestSignalDevice::kOpenNote);

// The sync panel's colour is read from its Window palette role.
QColor PanelColor(QFrame* panel) {
  return panel->palette().color(QPalette::Window);
}

// One second of the built-in signal: pulses and a 10 Hz sync.
std::vector<std::int16_t> SignalWithSync() {
  std::vector<std::int16_t> frames = Silence();
  vx::TestSignalGenerator generator(vx::TestSignalConfig::CesiumLike());
  generator.Fill(frames);
  return frames;
}

// Reloads the settings file from disk. The tests call it after Form1->close(), which writes that
// file.
vx::IniFile Written(const UiFixture& f) {
  return vx::IniFile::Load(f.SettingsFile().toStdString());
}

// The dialog's combo texts in order, including the test signal entry at the end.
QStringList Entries() {
  QStringList entries;
  for (int i = 0; i < FormAudio->ComboBox1->count(); ++i)
    entries << FormAudio->ComboBox1->itemText(i);
  return entries;
}

// The lambda holds its own copies of both lists, because it runs later, when Start sets up the
// scripted device. names[i] and ids[i] describe the same input.
void UseIds(UiFixture& f, std::vector<std::string> names, std::vector<std::string> ids) {
  f.setUpDevice = [names, ids](ScriptedCaptureDevice& d) {
    d.names = names;
    d.ids = ids;
  };
}

}  // namespace

class InputDeviceTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the number of inputs, the saved AudioDevice number and the expected status.
  // With 2 inputs the valid numbers are 0 and 1, so a saved 2 must be out of range rather than
  // open the test signal.
  void numbersNeverReachTheTestSignal_data() {
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("status");
    QTest::newRow("no input, default") << 0 << -1 << "Error=There is no default input device.";
    QTest::newRow("no input, device 0")
        << 0 << 0 << "Error=The specified device number is out of range.";
    // One past the inputs: where the test signal used to be listed.
    QTest::newRow("number past the inputs")
        << 2 << 2 << "Error=The specified device number is out of range.";
  }

  void numbersNeverReachTheTestSignal() {
    QFETCH(int, inputs);
    QFETCH(int, saved);
    QFETCH(QString, status);
    UiFixture f;
    // resize gives the device exactly `inputs` entries with empty names; no ids are set.
    f.setUpDevice = [inputs](ScriptedCaptureDevice& d) { d.names.resize(inputs); };
    f.WriteFile(QStringLiteral("velantrix.ini"),
                QByteArray("[Settings]\nAudioDevice=") + QByteArray::number(saved) + "\n");
    QVERIFY(f.Start());
    // Ends the wait for the saved device now, so the error status is shown without delay.
    Form1->SavedDeviceWaitOver();
    QCOMPARE(Form1->StatusBar1->currentMessage(), status);
    QVERIFY(f.testSignalDevice->opened.empty());
    QVERIFY(!Form1->Capture().TestSignalOpen());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix"));
    // Nothing arrives, and the readout does not pretend otherwise.
    QCOMPARE(Form1->Label27->text(), QStringLiteral("Sync: NOT DETECTED\n"));
    QCOMPARE(PanelColor(Form1->Panel2), QColor(255, 0, 0));
  }

  void commandLineAsksForTheTestSignal() {
    QCOMPARE(ParseCommandLine({QStringLiteral("velantrix")}).testSignal, false);
    QCOMPARE(
        ParseCommandLine({QStringLiteral("velantrix"), QStringLiteral("--test-signal")}).testSignal,
        true);
  }

  // The test signal opens for this session only. The sound input is never opened, the dialog shows
  // the test signal entry, and the settings written on close still name input 1 with id "b".
  void testSignalForTheSessionOnly() {
    UiFixture f;
    UseIds(f, {"Input A", "Input B"}, {"a", "b"});
    f.testSignal = true;
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Settings]\nAudioDevice=1\n[InputDevice]\nId=b\nName=Input B\nAudioDevice=1\n");
    QVERIFY(f.Start());
    QVERIFY(f.device->opened.empty());
    QCOMPARE(f.testSignalDevice->opened, std::vector<std::int32_t>{0});
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix - Test signal (synthetic)"));
    QCOMPARE(Form1->StatusBar1->currentMessage(), kTestSignalOpened);
    // A spectrum saved now says where it came from.
    const std::vector<std::string> remarks = Form1->Files->CurrentSpectrum().remarks;
    QVERIFY(std::find(remarks.begin(), remarks.end(),
                      "Input: " + Form1->Capture().device().TestSignalName()) != remarks.end());
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), FormAudio->TestSignalEntry());
    QCOMPARE(FormAudio->ComboBox1->currentText(),
             QStringLiteral("Test signal (synthetic, not a measurement)"));
    // A buffer delivered through the test signal device leaves the title unchanged.
    QVERIFY(f.FeedTestSignal(Pulses(3, 300)));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix - Test signal (synthetic)"));

    // The last sound input stays the saved one.
    QCOMPARE(FormSettings->AudioDevice, 1);
    Form1->close();
    const vx::IniFile written = Written(f);
    // The default 99 tells a missing key apart from a written value.
    QCOMPARE(written.ReadInteger("Settings", "AudioDevice", 99), 1);
    QCOMPARE(written.ReadString("InputDevice", "Id").value_or(""), std::string("b"));
    QCOMPARE(written.ReadInteger("InputDevice", "AudioDevice", 99), 1);
  }

  // A pick in the dialog takes effect when the next buffer arrives. Choosing the test signal keeps
  // AudioDevice at 0 and closes the sound input. Picking 1 afterwards reopens the sound input at
  // 1, so it has been opened twice: 0 at start, then 1.
  void testSignalPickedInTheDialogAndBack() {
    UiFixture f;
    QVERIFY(f.Start());
    FormAudio->ComboBox1Select(FormAudio->TestSignalEntry());
    QCOMPARE(FormSettings->AudioDevice, 0);
    QVERIFY(f.Feed(Pulses(2, 300)));
    QCOMPARE(f.testSignalDevice->opened, std::vector<std::int32_t>{0});
    QVERIFY(!f.device->IsOpen());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix - Test signal (synthetic)"));
    QCOMPARE(Form1->StatusBar1->currentMessage(), kTestSignalOpened);

    FormAudio->ComboBox1Select(1);
    QVERIFY(f.FeedTestSignal(Pulses(2, 300)));
    QCOMPARE(f.device->opened, (std::vector<std::int32_t>{0, 1}));
    QVERIFY(!f.testSignalDevice->IsOpen());
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix"));
    QCOMPARE(Form1->StatusBar1->currentMessage(), kOpened);
    QCOMPARE(FormSettings->AudioDevice, 1);
  }

  // The list at start is c, a, b. An identity whose saved number still matches is followed to its
  // new place, so "b" opens at 2. When the saved numbers disagree, the edited number 0 wins and
  // "c" is written. A file without identity opens by number, and the default input -1 writes an
  // empty id.
  void savedDeviceByItsIdentity_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("opens");   // the device opened at start
    QTest::addColumn<QString>("id");  // the identity written at the end
    const QByteArray saved =
        "[Settings]\nAudioDevice=1\n[InputDevice]\nId=b\nName=B\nAudioDevice=1\n";
    // The list at start is c, a, b: "b" has moved from 1 to 2.
    QTest::newRow("moved") << saved << 2 << "b";
    QTest::newRow("number edited by hand")
        << QByteArray("[Settings]\nAudioDevice=0\n[InputDevice]\nId=b\nName=B\nAudioDevice=1\n")
        << 0 << "c";
    QTest::newRow("older file without identity")
        << QByteArray("[Settings]\nAudioDevice=1\n") << 1 << "a";
    QTest::newRow("default input has none")
        << QByteArray("[Settings]\nAudioDevice=-1\n[InputDevice]\nId=b\nName=B\nAudioDevice=-1\n")
        << -1 << "";
  }

  void savedDeviceByItsIdentity() {
    QFETCH(QByteArray, settings);
    QFETCH(int, opens);
    QFETCH(QString, id);
    UiFixture f;
    UseIds(f, {"C", "A", "B"}, {"c", "a", "b"});
    f.WriteFile(QStringLiteral("velantrix.ini"), settings);
    QVERIFY(f.Start());
    // Exactly one open, with the expected number.
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{opens});
    QCOMPARE(Form1->StatusBar1->currentMessage(), kOpened);
    QCOMPARE(FormSettings->AudioDevice, opens);
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), opens);
    Form1->close();
    const vx::IniFile written = Written(f);
    QCOMPARE(written.ReadInteger("Settings", "AudioDevice", 99), opens);
    QCOMPARE(QString::fromStdString(written.ReadString("InputDevice", "Id").value_or("")), id);
    QCOMPARE(written.ReadInteger("InputDevice", "AudioDevice", 99), opens);
  }

  // The saved input "b" is absent at start. The window shows, nothing else is opened, and after
  // the wait the error names "Input B". When the list later brings "b" at position 0, it opens
  // there at once, without waiting for a buffer.
  void savedDeviceOpensWhenItAppears() {
    UiFixture f;
    UseIds(f, {"A"}, {"a"});
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "[Settings]\nAudioDevice=1\n[InputDevice]\nId=b\nName=Input B\nAudioDevice=1\n");
    QVERIFY(f.Start());
    // The window is up and does not open another input in its place.
    QVERIFY(Form1->isVisible());
    QVERIFY(f.device->opened.empty());
    QCOMPARE(Form1->StatusBar1->currentMessage(), QStringLiteral("No audio devices detected yet."));
    Form1->SavedDeviceWaitOver();
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Error=The input device \"Input B\" is not listed (unplugged, or its "
                            "sound server is not running)."));
    QCOMPARE(Entries(), (QStringList{"A", "Test signal (synthetic, not a measurement)"}));

    f.device->ChangeList({"Input B", "A"}, {"b", "a"});
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{0});
    QCOMPARE(Form1->StatusBar1->currentMessage(), kOpened);
    QCOMPARE(FormSettings->AudioDevice, 0);
    QCOMPARE(Entries(),
             (QStringList{"Input B", "A", "Test signal (synthetic, not a measurement)"}));
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), 0);
    QVERIFY(f.Feed(Pulses(2, 300)));
  }

  // After switching to B at number 1, the dialog index and AudioDevice follow B's position as
  // inputs appear (B moves to 2) and vanish (B moves to 1), and the open device is not reopened.
  void dialogFollowsTheList() {
    UiFixture f;
    UseIds(f, {"A", "B"}, {"a", "b"});
    QVERIFY(f.Start());
    FormAudio->ComboBox1Select(1);
    QVERIFY(f.Feed(Silence()));
    QCOMPARE(f.device->opened, (std::vector<std::int32_t>{0, 1}));

    // An input appears before the one in use, then another one vanishes.
    f.device->ChangeList({"New", "A", "B"}, {"new", "a", "b"});
    QCOMPARE(Entries(),
             (QStringList{"New", "A", "B", "Test signal (synthetic, not a measurement)"}));
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), 2);
    QCOMPARE(FormSettings->AudioDevice, 2);
    f.device->ChangeList({"New", "B"}, {"new", "b"});
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), 1);
    QCOMPARE(FormSettings->AudioDevice, 1);
    // The device in use was not reopened by any of this.
    QCOMPARE(f.device->opened, (std::vector<std::int32_t>{0, 1}));

    // A pick is applied by identity, even when the list changes before the next buffer.
    FormAudio->ComboBox1Select(0);
    // The pick of "New" at 0 was made before this change moves "New" to 1. The buffer then applies
    // the pick by identity and opens 1.
    f.device->ChangeList({"B", "New"}, {"b", "new"});
    QVERIFY(f.Feed(Silence()));
    QCOMPARE(f.device->opened.back(), 1);
    QCOMPARE(FormSettings->AudioDevice, 1);
    Form1->close();
    const vx::IniFile written = Written(f);
    QCOMPARE(written.ReadInteger("Settings", "AudioDevice", 99), 1);
    QCOMPARE(written.ReadString("InputDevice", "Id").value_or(""), std::string("new"));
    // Both the identity and the display name of the chosen input are written.
    QCOMPARE(written.ReadString("InputDevice", "Name").value_or(""), std::string("New"));
  }

  void syncReadoutWhileNoBufferArrives_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("device quiet") << "stall";
    QTest::newRow("device gone") << "fault";
    QTest::newRow("reopening failed") << "open";
    QTest::newRow("buffer refused") << "refuse";
  }

  // Each row stops buffers in a different way after a 10 Hz sync was detected; every way must turn
  // the readout to NOT DETECTED and the panel red. d.failing lists input 1, which the "open" row
  // selects. The "refuse" row reselects 0 so the device is reopened with refuseBuffers set.
  void syncReadoutWhileNoBufferArrives() {
    QFETCH(QString, how);
    UiFixture f;
    f.setUpDevice = [](ScriptedCaptureDevice& d) { d.failing = {1}; };
    QVERIFY(f.Start());
    QVERIFY(f.Feed(SignalWithSync()));
    QCOMPARE(Form1->Label27->text(), QStringLiteral("Sync: 10.00 Hz\n"));
    QCOMPARE(PanelColor(Form1->Panel2), QColor(0, 128, 0));
    if (how == "stall") f.device->Stall("The device has delivered no sound for 2 seconds.");
    if (how == "fault") f.device->Fault("The device stopped delivering sound.");
    if (how == "open") FormAudio->ComboBox1Select(1);
    if (how == "refuse") {
      f.device->refuseBuffers = true;
      FormAudio->ComboBox1Select(0);
    }
    // Picks are applied only when a buffer arrives, so these two rows feed one to trigger the
    // reopen.
    if (how == "open" || how == "refuse") QVERIFY(f.Feed(SignalWithSync()));
    // Lets queued notifications from the device reach the window before the readout is checked.
    QCoreApplication::processEvents();
    QCOMPARE(Form1->Label27->text(), QStringLiteral("Sync: NOT DETECTED\n"));
    QCOMPARE(PanelColor(Form1->Panel2), QColor(255, 0, 0));
  }

  // The open note is appended to the status. After a stall and a fresh buffer, the status must
  // show the full opened text with the note again.
  void resamplingNoteAfterAQuietSpell() {
    UiFixture f;
    f.setUpDevice = [](ScriptedCaptureDevice& d) {
      d.openNote = "The device records at 48000 Hz; the sound server resamples it.";
    };
    QVERIFY(f.Start());
    const QString opened = Form1->StatusBar1->currentMessage();
    QCOMPARE(opened, kOpened + " The device records at 48000 Hz; the sound server resamples it.");
    f.device->Stall("The device has delivered no sound for 2 seconds.");
    QCoreApplication::processEvents();
    QVERIFY(f.Feed(Pulses(1, 300)));
    QCOMPARE(Form1->StatusBar1->currentMessage(), opened);
  }
};

// Supplies main() for this test class.
VX_UI_TEST_MAIN(InputDeviceTest)
#include "InputDeviceTest.moc"
