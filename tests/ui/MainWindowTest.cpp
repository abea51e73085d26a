// The main window's start, layout, settings file and orderly end.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <csignal>
#include <stdexcept>

#include "UiTestSupport.h"
#include "ui/Audio.h"
#include "ui/EditEvents.h"
#include "ui/PaintBox.h"
#include "ui/Program.h"
#include "ui/Settings.h"
#include "ui/SignalWatcher.h"
#include "ui/Unit1.h"

namespace {

const char* const kDefaultSettingsFile =
    "[Settings]\n"
    "MinPulseHeight=6\n"
    "MinPulseDuration=5\n"
    "MaxPulseDuration=25\n"
    "LPF_Hz=20000\n"
    "LPF_on=0\n"
    "AudioDevice=0\n"
    "Gain=0\n"
    "[Calibration]\n"
    "ch1=0\n"
    "ch2=0\n"
    "E1=0\n"
    "E2=0\n"
    "ok=0\n"
    "[ActivityMeasurements]\n"
    "Emin=0\n"
    "Emax=0\n"
    "bckg=0\n"
    "slope=0\n";

// An object whose event handler fails, as a faulty handler would.
class Throwing : public QObject {
 public:
  bool throwStd = true;
  bool event(QEvent*) override {
    if (throwStd) throw std::runtime_error("handler failed");
    throw 42;
  }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartWithoutSettingsFile() {
    UiFixture f;
    QVERIFY(f.Start());
    QCOMPARE(Form1->size(), QSize(1051, 583));
    QCOMPARE(Form1->minimumSize(), QSize(1051, 480));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("Velantrix"));
    QCOMPARE(Form1->Label25->text(), QStringLiteral("32"));
    for (QLineEdit* edit : {Form1->Edit1, Form1->Edit2, Form1->Edit3, Form1->Edit4})
      QCOMPARE(edit->text(), QStringLiteral("0"));
    QVERIFY(!Form1->CheckBox5->isChecked());
    QVERIFY(Form1->GroupBox4->isHidden());
    QVERIFY(Form1->GroupBox5->isHidden());
    QVERIFY(Form1->GroupBox1->isHidden());
    QVERIFY(Form1->GroupBox2->isHidden());
    QVERIFY(Form1->GroupBox7->isHidden());
    QVERIFY(Form1->Button5->isHidden());
    QCOMPARE(Form1->Button5->text(), QStringLiteral("Log"));
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Stop"));
    QCOMPARE(Form1->Label17->text(), QString(QChar(0x00B1)));
    QCOMPARE(Form1->Label18->text(), QString(QChar(0x00B1)));
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{0});
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
    QCOMPARE(Form1->StatusBar1->height(), 19);

    QVERIFY(FormSettings->isHidden());
    QCOMPARE(FormSettings->Edit1->text(), QStringLiteral("6"));
    QCOMPARE(FormSettings->Edit2->text(), QStringLiteral("5"));
    QCOMPARE(FormSettings->Edit3->text(), QStringLiteral("25"));
    QCOMPARE(FormSettings->Edit4->text(), QStringLiteral("20000"));
    QCOMPARE(FormSettings->MinPulseHeight, 6);
    QCOMPARE(FormSettings->MinPulseDuration, 5);
    QCOMPARE(FormSettings->MaxPulseDuration, 25);
    QCOMPARE(FormSettings->LPF_Hz, 20000.0f);
    QCOMPARE(FormSettings->FilterRateHz, 44100.0f);
    QVERIFY(!FormSettings->CheckBox4->isChecked());
    for (QLineEdit* edit :
         {FormSettings->Edit1, FormSettings->Edit2, FormSettings->Edit3, FormSettings->Edit4})
      QCOMPARE(EditColor(edit), WindowColor());

    QVERIFY(FormAudio->isHidden());
    QCOMPARE(FormAudio->windowTitle(), QStringLiteral("Select Input Device"));
    // The two inputs, then the test signal under a name nobody takes for hardware.
    QCOMPARE(FormAudio->ComboBox1->count(), 3);
    QCOMPARE(FormAudio->ComboBox1->itemText(2),
             QStringLiteral("Test signal (synthetic, not a measurement)"));
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), 0);
    QCOMPARE(FormAudio->ComboBox1->currentText(), QStringLiteral("Scripted input A"));

    // Nothing is written before the end.
    QVERIFY(!QFile::exists(f.SettingsFile()));
    QVERIFY(f.Feed(Silence()));
    QVERIFY(Form1->GroupBox4->isHidden());
    QVERIFY(f.messages.empty());
  }

  void controlsAtTheirLayoutPositions() {
    UiFixture f;
    QVERIFY(f.Start());
    struct Place {
      const char* name;
      QWidget* control;
      QRect rect;  // an empty size checks the position only
    };
    const Place places[] = {
        {"Panel2", Form1->Panel2, {16, 8, 9, 17}},
        {"Label27", Form1->Label27, {32, 8, 0, 0}},
        {"Label26", Form1->Label26, {341, 8, 0, 0}},
        {"Button9", Form1->Button9, {418, 4, 25, 22}},
        {"Label24", Form1->Label24, {454, 8, 0, 0}},
        {"Label25", Form1->Label25, {463, 8, 0, 0}},
        {"Button10", Form1->Button10, {490, 4, 25, 22}},
        {"Button8", Form1->Button8, {592, 6, 67, 22}},
        {"Button7", Form1->Button7, {688, 6, 67, 22}},
        {"Label1", Form1->Label1, {16, 40, 0, 0}},
        {"Label2", Form1->Label2, {152, 40, 0, 0}},
        {"Label23", Form1->Label23, {344, 40, 0, 0}},
        {"Label3", Form1->Label3, {536, 40, 0, 0}},
        {"Label21", Form1->Label21, {696, 40, 0, 0}},
        {"PaintBox2", Form1->PaintBox2, {16, 56, 0, 0}},
        {"GroupBox1", Form1->GroupBox1, {8, 56, 0, 0}},
        {"PaintBox1", Form1->PaintBox1, {0, 16, 0, 0}},
        {"GroupBox2", Form1->GroupBox2, {8, 208, 0, 0}},
        {"PaintBox3", Form1->PaintBox3, {1, 16, 0, 0}},
        {"GroupBox5", Form1->GroupBox5, {784, 104, 209, 92}},
        {"Panel1", Form1->Panel1, {32, 17, 9, 9}},
        {"Label11", Form1->Label11, {44, 14, 0, 0}},
        {"Label12", Form1->Label12, {15, 33, 0, 0}},
        {"Label13", Form1->Label13, {11, 50, 0, 0}},
        {"Label18", Form1->Label18, {149, 29, 0, 0}},
        {"Label17", Form1->Label17, {149, 46, 0, 0}},
        {"Label14", Form1->Label14, {164, 33, 0, 0}},
        {"Label15", Form1->Label15, {164, 50, 0, 0}},
        {"Label22", Form1->Label22, {5, 67, 0, 0}},
        {"GroupBox4", Form1->GroupBox4, {672, 248, 273, 92}},
        {"Label4", Form1->Label4, {8, 28, 0, 0}},
        {"Edit1", Form1->Edit1, {72, 24, 41, 21}},
        {"Label5", Form1->Label5, {120, 28, 0, 0}},
        {"Edit2", Form1->Edit2, {136, 24, 41, 21}},
        {"Label6", Form1->Label6, {184, 28, 0, 0}},
        {"Label7", Form1->Label7, {8, 52, 0, 0}},
        {"Edit3", Form1->Edit3, {120, 48, 62, 21}},
        {"Label9", Form1->Label9, {184, 52, 0, 0}},
        {"Edit4", Form1->Edit4, {200, 48, 65, 21}},
        {"Label8", Form1->Label8, {8, 72, 0, 0}},
        {"Button6", Form1->Button6, {128, 72, 17, 16}},
        {"Label10", Form1->Label10, {152, 72, 0, 0}},
        {"GroupBox7", Form1->GroupBox7, {680, 392, 329, 92}},
        {"DPP Label4", FormSettings->Label4, {48, 18, 0, 0}},
        {"DPP Edit1", FormSettings->Edit1, {136, 16, 40, 21}},
        {"DPP Label7", FormSettings->Label7, {180, 18, 0, 0}},
        {"DPP Label5", FormSettings->Label5, {19, 41, 0, 0}},
        {"DPP Edit2", FormSettings->Edit2, {136, 38, 40, 21}},
        {"DPP Label8", FormSettings->Label8, {180, 41, 0, 0}},
        {"DPP Label6", FormSettings->Label6, {16, 64, 0, 0}},
        {"DPP Edit3", FormSettings->Edit3, {136, 60, 40, 21}},
        {"DPP Label9", FormSettings->Label9, {180, 64, 0, 0}},
        {"DPP Label10", FormSettings->Label10, {67, 88, 0, 0}},
        {"DPP Edit4", FormSettings->Edit4, {128, 84, 57, 21}},
        {"DPP CheckBox4", FormSettings->CheckBox4, {200, 88, 41, 17}},
        {"Audio ComboBox1", FormAudio->ComboBox1, {24, 24, 265, 0}},
        {"Audio Button1", FormAudio->Button1, {120, 64, 75, 25}},
    };
    for (const Place& p : places) {
      QVERIFY2(p.control->pos() == p.rect.topLeft(), p.name);
      if (p.rect.width() > 0) QVERIFY2(p.control->width() == p.rect.width(), p.name);
      if (p.rect.height() > 0) QVERIFY2(p.control->height() == p.rect.height(), p.name);
    }
    QCOMPARE(FormSettings->size(), QSize(267, 196));
    QCOMPARE(FormSettings->windowTitle(), QStringLiteral("DPP settings"));
    QCOMPARE(FormAudio->size(), QSize(313, 112));
    // The status bar runs along the bottom edge; the client area starts below the menu.
    QCOMPARE(Form1->StatusBar1->geometry().bottom(), Form1->height() - 1);
    QCOMPARE(Form1->centralWidget()->y(), Form1->menuBar()->height());
  }

  void menusAndShortcuts() {
    UiFixture f;
    QVERIFY(f.Start());
    QCOMPARE(Form1->File1->title(), QStringLiteral("File"));
    QCOMPARE(Form1->Clear1->title(), QStringLiteral("Settings"));
    struct Item {
      QAction* action;
      const char* text;
      QKeySequence shortcut;
    };
    const Item items[] = {
        {Form1->Save2, "Save (*.big)", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Form1->DigitalP1, "Digital Pulse Processing ", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {Form1->InputDevice1, "Input Device", QKeySequence(Qt::CTRL | Qt::Key_I)},
    };
    for (const Item& item : items) {
      QCOMPARE(item.action->text(), QString::fromLatin1(item.text));
      QCOMPARE(item.action->shortcut(), item.shortcut);
    }

    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(FormSettings->isVisible());
    FormSettings->hide();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(FormAudio->isVisible());
    // The menu's empty status tips leave the status text alone.
    QStatusTipEvent tip(QString{});
    QCoreApplication::sendEvent(Form1, &tip);
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
  }

  void resizeRule_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("plot");         // PaintBox2
    QTest::addColumn<int>("inputWidth");     // GroupBox1; PaintBox1 one less
    QTest::addColumn<QSize>("refPulse");     // GroupBox2
    QTest::addColumn<QSize>("refPulseBox");  // PaintBox3
    QTest::newRow("start") << QSize(1051, 583) << QSize(1007, 427) << 1025 << QSize(1025, 233)
                           << QSize(1022, 210);
    QTest::newRow("minimum") << QSize(1051, 480) << QSize(1007, 324) << 1025 << QSize(1025, 130)
                             << QSize(1022, 107);
    QTest::newRow("larger") << QSize(1300, 700) << QSize(1256, 544) << 1274 << QSize(1274, 350)
                            << QSize(1271, 327);
    QTest::newRow("below the minimum")
        << QSize(900, 300) << QSize(1007, 324) << 1025 << QSize(1025, 130) << QSize(1022, 107);
  }

  void resizeRule() {
    QFETCH(QSize, size);
    QFETCH(QSize, plot);
    QFETCH(int, inputWidth);
    QFETCH(QSize, refPulse);
    QFETCH(QSize, refPulseBox);
    UiFixture f;
    QVERIFY(f.Start());
    Form1->resize(size);
    QTRY_COMPARE(Form1->PaintBox2->size(), plot);
    QCOMPARE(Form1->GroupBox1->size(), QSize(inputWidth, 153));
    QCOMPARE(Form1->PaintBox1->size(), QSize(inputWidth - 1, 121));
    QCOMPARE(Form1->GroupBox2->size(), refPulse);
    QCOMPARE(Form1->PaintBox3->size(), refPulseBox);
  }

  void settingsReadAtStart() {
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "; kept as it is\n"
                "[ActivityMeasurements]\nEmin=100\nEmax=600\nbckg=2.5\nslope=0.5\nextra=1\n"
                "[Calibration]\nch1=661.7\nch2=0\nE1=0\nE2=0\nok=1\n"
                "[Settings]\nMinPulseHeight=0x10\nMinPulseDuration=abc\nMaxPulseDuration=30\n"
                "LPF_Hz=20000.5\nLPF_on=2\nAudioDevice=1\nGain=3\n");
    QVERIFY(f.Start());
    QCOMPARE(Form1->Label25->text(), QStringLiteral("4"));
    QVERIFY(Form1->CheckBox5->isChecked());
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("100"));
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("600"));
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("2,5"));
    QCOMPARE(Form1->Edit4->text(), QStringLiteral("0,5"));
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{1});
    QCOMPARE(FormSettings->MinPulseHeight, 16);
    QCOMPARE(FormSettings->MinPulseDuration, 5);
    QCOMPARE(FormSettings->MaxPulseDuration, 30);
    QCOMPARE(FormSettings->LPF_Hz, 20000.0f);
    QVERIFY(FormSettings->CheckBox4->isChecked());
    QCOMPARE(FormSettings->GainShift, std::uint8_t{3});
    QCOMPARE(FormSettings->AudioDevice, 1);
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), 1);

    // The calibration in force shows the activity group at the first drawing.
    QVERIFY(f.Feed(Silence()));
    QVERIFY(Form1->GroupBox4->isVisible());

    Form1->close();
    const QByteArray written = ReadBytes(f.SettingsFile());
    for (const char* line : {"; kept as it is\n", "extra=1\n", "ch1=661.700012207031\n",
                             "LPF_on=1\n", "MinPulseHeight=16\n", "MinPulseDuration=5\n",
                             "LPF_Hz=20000\n", "Gain=3\n", "bckg=2.5\n"})
      QVERIFY2(written.contains(line), line);
  }

  void savedDeviceNumbers_data() {
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("default") << -1 << "Audio device is opened succesfully." << -1
                             << "default windows";
    QTest::newRow("second") << 1 << "Audio device is opened succesfully." << 1
                            << "Scripted input B";
    QTest::newRow("no such device")
        << 5 << "Error=The specified device number is out of range." << -1 << "default windows";
  }

  void savedDeviceNumbers() {
    QFETCH(int, saved);
    QFETCH(QString, status);
    QFETCH(int, selected);
    QFETCH(QString, shown);
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"),
                QByteArray("[Settings]\nAudioDevice=") + QByteArray::number(saved) + "\n");
    QVERIFY(f.Start());
    if (saved >= 2) {
      // Not listed: the window waits a little for it without blocking, then says so.
      QCOMPARE(Form1->StatusBar1->currentMessage(),
               QStringLiteral("No audio devices detected yet."));
      QVERIFY(f.device->opened.empty());
      Form1->SavedDeviceWaitOver();
    }
    QCOMPARE(Form1->StatusBar1->currentMessage(), status);
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), selected);
    QCOMPARE(FormAudio->ComboBox1->currentText(), shown);
    // The number is kept for the next start even when it names no device.
    Form1->close();
    QVERIFY(ReadBytes(f.SettingsFile()).contains("AudioDevice=" + QByteArray::number(saved)));
  }

  void gainAboveFiveFromTheSettingsFile() {
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"), "[Settings]\nGain=7\n");
    QVERIFY(f.Start());
    QCOMPARE(Form1->Label25->text(), QStringLiteral("0.25"));
    QCOMPARE(FormSettings->GainShift, std::uint8_t{7});
  }

  void closingWritesAllSixteenKeys() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.device->IsOpen());
    QVERIFY(Form1->close());
    QVERIFY(!f.device->IsOpen());
    QCOMPARE(f.device->closes, 1);
    QCOMPARE(ReadBytes(f.SettingsFile()), QByteArray(kDefaultSettingsFile));
    QVERIFY(f.messages.empty());
  }

  void unwritableSettingsFileIsReported() {
    UiFixture f;
    f.settingsFile = f.File(QStringLiteral("missing/velantrix.ini"));
    QVERIFY(f.Start());
    QVERIFY(Form1->close());
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    QCOMPARE(f.messages[0].second, QStringLiteral("Unable to write to ") + f.SettingsFile());
    QVERIFY(!f.device->IsOpen());
  }

  void isotopeListUpToTheFirstEmptyLine_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("third line empty")
        << QByteArray("Cs-137\nCo-60\n\nAm-241\n") << QStringList{"Cs-137", "Co-60"};
    QTest::newRow("CR LF") << QByteArray("Cs-137\r\nCo-60\r\n") << QStringList{"Cs-137", "Co-60"};
    QTest::newRow("no final newline")
        << QByteArray("Cs-137\nNa-22") << QStringList{"Cs-137", "Na-22"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
  }

  void isotopeListUpToTheFirstEmptyLine() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    UiFixture f;
    f.WriteFile(QStringLiteral("isotopes.ini"), file);
    QVERIFY(f.Start());
    for (QComboBox* box : {Form1->ComboBox1, Form1->ComboBox2}) {
      QStringList got;
      for (int i = 0; i < box->count(); ++i) got << box->itemText(i);
      QCOMPARE(got, items);
    }
  }

  void missingIsotopeListStopsTheStart() {
    UiFixture f;
    QVERIFY(QFile::remove(f.File(QStringLiteral("isotopes.ini"))));
    QVERIFY(!f.Start());
    QVERIFY(!Form1);
    QVERIFY(!FormSettings);
    QVERIFY(!FormAudio);
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    const QString text = f.messages[0].second;
    QVERIFY2(text.contains(QStringLiteral("\"isotopes.ini\"")), qPrintable(text));
    QVERIFY2(text.contains(QDir(f.dir.path()).absolutePath()), qPrintable(text));
    QVERIFY(!QFile::exists(f.SettingsFile()));
  }

  void terminationSignalsEndInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT (Ctrl+C)") << SIGINT;
  }

  void terminationSignalsEndInOrder() {
    QFETCH(int, signal);
    UiFixture f;
    QVERIFY(f.Start());
    SignalWatcher watcher;
    CloseOnTermination(watcher);
    QSignalSpy closed(Form1, &TForm1::Closed);
    std::raise(signal);
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!Form1->isVisible());
    QVERIFY(!f.device->IsOpen());
    QCOMPARE(ReadBytes(f.SettingsFile()), QByteArray(kDefaultSettingsFile));
  }

  void errorEscapingAHandlerIsShown() {
    UiFixture f;
    Throwing object;
    QEvent event(QEvent::User);
    QVERIFY(!QCoreApplication::sendEvent(&object, &event));
    object.throwStd = false;
    QVERIFY(!QCoreApplication::sendEvent(&object, &event));
    QCOMPARE(f.messages.size(), std::size_t{2});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    QCOMPARE(f.messages[0].second, QStringLiteral("handler failed"));
    QCOMPARE(f.messages[1].first, MessageKind::Error);
    QCOMPARE(f.messages[1].second, QString());
  }
};

VX_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
