// The main window's start, layout, settings file and orderly end.
#include <QAbstractButton>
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
#include "ui/LiveTimeLabels.h"
#include "ui/PaintBox.h"
#include "ui/Program.h"
#include "ui/Settings.h"
#include "ui/SignalWatcher.h"
#include "ui/Unit1.h"

namespace {

// The exact bytes a close writes when nothing was loaded or changed: sixteen keys in three
// sections, in this order. closingWritesAllSixteenKeys and terminationSignalsEndInOrder compare
// the whole file against it, so any change to key order, spacing or number formatting in the
// writer has to be made here too.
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
  // Chooses what event() throws: a std::runtime_error, whose what() text
  // errorEscapingAHandlerIsShown expects as the message, or a plain int, which carries no text and
  // is expected to yield an empty message.
  bool throwStd = true;
  // Throws for every event of any type and never returns; the test expects sendEvent to come back
  // false with the error recorded in the fixture's messages.
  bool event(QEvent*) override {
    if (throwStd) throw std::runtime_error("handler failed");
    throw 42;
  }
};

// What a control shows, in its parent's coordinates: a label its text's ink
// (the label's box is taller than the text, and the layout stacks labels
// closer than that), any other control its whole box.
QRect Shown(QWidget* w) {
  auto* label = qobject_cast<QLabel*>(w);
  // Any other control, or a label with no text, counts by its whole geometry.
  if (!label || label->text().isEmpty()) return w->geometry();
  const QFontMetrics m(label->font());
  // Assumes the text line is centred vertically in the label. For example, a label 20 high with a
  // font 14 high and ascent 11 puts the baseline at (20 - 14) / 2 + 11 = 14.
  const int baseline = (label->height() - m.height()) / 2 + m.ascent();
  // tightBoundingRect is measured from the baseline origin, with negative y above it, so moving it
  // by the label's position plus the baseline gives the ink in the parent's coordinates.
  return m.tightBoundingRect(label->text()).translated(w->x(), w->y() + baseline);
}

// The shown controls placed directly in `container`: each inside it, none
// covering another; `floating` ones may lie over `base` but then inside it.
void CheckContainer(QWidget* container, const QList<QWidget*>& floating, QWidget* base) {
  QList<QWidget*> shown;
  // Only direct children are taken; nested controls are checked by a separate call on their group.
  for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isVisibleTo asks whether the child would show if the container did, so hidden dialogs such
    // as FormSettings can still be checked. Child windows are skipped because they are not laid
    // out inside the container.
    if (w->isVisibleTo(container) && !w->isWindow()) shown << w;
  }
  // Without this, an empty list would pass every check that follows; the class name shows which
  // container failed.
  QVERIFY2(!shown.isEmpty(), container->metaObject()->className());
  // Builds the failure text: class, caption where there is one, and geometry, so a message points
  // at the exact control.
  const auto name = [](QWidget* w) {
    QString text = w->metaObject()->className();
    if (auto* label = qobject_cast<QLabel*>(w)) text += " \"" + label->text() + "\"";
    if (auto* group = qobject_cast<QGroupBox*>(w)) text += " \"" + group->title() + "\"";
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text += " \"" + button->text() + "\"";
    return text + QStringLiteral(" at %1,%2 %3x%4")
                      .arg(w->x())
                      .arg(w->y())
                      .arg(w->width())
                      .arg(w->height());
  };
  for (QWidget* w : shown) {
    QVERIFY2(container->rect().contains(Shown(w)), qPrintable(name(w)));
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // A label narrower than its size hint would cut its caption.
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name(w)));
    }
  }
  // Each unordered pair is visited once.
  for (qsizetype i = 0; i < shown.size(); ++i) {
    for (qsizetype j = i + 1; j < shown.size(); ++j) {
      QWidget* a = shown[i];
      QWidget* b = shown[j];
      if (!Shown(a).intersects(Shown(b))) continue;
      // Overlap is allowed only when one of the pair is floating and the other is exactly `base`,
      // and the floating one's whole box lies inside base. Two floating controls that overlap each
      // other fail, because the one taken as "under" is then not base.
      QWidget* over = floating.contains(a) ? a : floating.contains(b) ? b : nullptr;
      QWidget* under = over == a ? b : a;
      QVERIFY2(over && under == base && base->geometry().contains(over->geometry()),
               qPrintable(name(a) + " covers " + name(b)));
    }
  }
}

}  // namespace

// Each slot builds its own UiFixture and calls Start, then inspects the window globals Form1,
// FormSettings and FormAudio that the start creates.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void firstStartWithoutSettingsFile() {
    UiFixture f;
    QVERIFY(f.Start());
    // With no settings file the window takes its design size; 1051 x 480 is the smallest it
    // allows.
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
    // Device 0 was opened exactly once.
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
    // FilterRateHz is not a key in the settings file; 44100 comes from the start itself.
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
    // Drawing with the default calibration (ok=0) leaves the activity group GroupBox4 hidden;
    // settingsReadAtStart shows it appearing once a calibration is in force.
    QVERIFY(f.Feed(Silence()));
    QVERIFY(Form1->GroupBox4->isHidden());
    QVERIFY(f.messages.empty());
  }

  // What a user sees of the layout: every shown control lies inside its
  // window (and inside the group that holds it), no two shown controls cover
  // each other, and no caption is cut. The readout groups float over the
  // plot by design; they must then lie inside it, clear of each other.
  void layoutKeepsShownControlsInsideAndApart_data() {
    QTest::addColumn<QString>("state");
    // Each row names a window state; the test function turns it into actions.
    QTest::newRow("at start") << "start";
    QTest::newRow("fit and activity shown") << "readouts";
    QTest::newRow("minimum size with readouts") << "minimum";
  }

  void layoutKeepsShownControlsInsideAndApart() {
    QFETCH(QString, state);
    UiFixture f;
    QVERIFY(f.Start());
    if (state != "start") {
      // Shows GroupBox5 directly and ticks CheckBox5; GroupBox4 only appears at the next drawing,
      // hence the feed.
      Form1->GroupBox5->show();
      Form1->CheckBox5->setChecked(true);
      QVERIFY(f.Feed(Silence()));
      QVERIFY(Form1->GroupBox4->isVisible());
      QVERIFY(Form1->GroupBox5->isVisible());
    }
    if (state == "minimum") Form1->resize(Form1->minimumSize());
    // The layout may settle only after queued events, so the test polls. The plot is 44 narrower
    // than the window, e.g. 1051 - 44 = 1007.
    QTRY_COMPARE(Form1->PaintBox2->width(), Form1->width() - 44);

    // The central widget's rectangle in window coordinates, to compare with the menu bar and
    // status bar.
    const QRect client(Form1->centralWidget()->mapTo(Form1, QPoint(0, 0)),
                       Form1->centralWidget()->size());
    QVERIFY(client.top() >= Form1->menuBar()->geometry().bottom());
    QVERIFY(client.bottom() < Form1->StatusBar1->geometry().top());
    QVERIFY(Form1->rect().contains(Form1->StatusBar1->geometry()));

    // The readouts that float over the plot: the two groups, and the activity
    // per live second just under the activity group.
    const QList<QWidget*> groups = {Form1->GroupBox4, Form1->GroupBox5};
    // CorrectedActivity floats with the groups, so it may lie over PaintBox2 but must stay inside
    // it.
    CheckContainer(Form1->centralWidget(),
                   groups + QList<QWidget*>{Form1->LiveTimes->CorrectedActivity}, Form1->PaintBox2);
    for (QWidget* group : groups) CheckContainer(group, {}, nullptr);
    CheckContainer(FormSettings, {}, nullptr);
    CheckContainer(FormAudio, {}, nullptr);
    // In the "start" row both groups are hidden, so CheckContainer skips them; this line still
    // keeps their boxes apart.
    QVERIFY(!Form1->GroupBox4->geometry().intersects(Form1->GroupBox5->geometry()));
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
    // Texts are compared exactly, so the trailing space in the second one is part of what is
    // expected.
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
    // The key click is delivered to the focused window, so Form1 must be active first.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(FormSettings->isVisible());
    // The settings dialog is hidden and Form1 is made active again, so the next shortcut is not
    // taken by the dialog.
    FormSettings->hide();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(FormAudio->isVisible());
    // The menu's empty status tips leave the status text alone.
    QStatusTipEvent tip(QString{});
    // An empty tip must not wipe the device message set at start.
    QCoreApplication::sendEvent(Form1, &tip);
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QStringLiteral("Audio device is opened succesfully."));
  }

  // Rules traced through the rows: plot = (w - 44, h - 156), e.g. 583 - 156 = 427. Input group
  // width = w - 26 at a fixed height of 153. Reference pulse group height = h - 350, e.g. 700 -
  // 350 = 350, with its box 3 narrower and 23 lower. A request below the minimum yields the 1051 x
  // 480 values.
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
    // Only the first check polls; once the plot has its size, the other controls were laid out in
    // the same pass.
    QTRY_COMPARE(Form1->PaintBox2->size(), plot);
    QCOMPARE(Form1->GroupBox1->size(), QSize(inputWidth, 153));
    QCOMPARE(Form1->PaintBox1->size(), QSize(inputWidth - 1, 121));
    QCOMPARE(Form1->GroupBox2->size(), refPulse);
    QCOMPARE(Form1->PaintBox3->size(), refPulseBox);
  }

  void settingsReadAtStart() {
    UiFixture f;
    // Exercises the reader with a comment line, sections out of order, an unknown key, a hex
    // number, a non-number, a fractional frequency and a flag of 2.
    f.WriteFile(QStringLiteral("velantrix.ini"),
                "; kept as it is\n"
                "[ActivityMeasurements]\nEmin=100\nEmax=600\nbckg=2.5\nslope=0.5\nextra=1\n"
                "[Calibration]\nch1=661.7\nch2=0\nE1=0\nE2=0\nok=1\n"
                "[Settings]\nMinPulseHeight=0x10\nMinPulseDuration=abc\nMaxPulseDuration=30\n"
                "LPF_Hz=20000.5\nLPF_on=2\nAudioDevice=1\nGain=3\n");
    QVERIFY(f.Start());
    // Label25 shows 32 / 2^Gain: Gain 0 gives 32, Gain 3 gives 32 / 8 = 4, and Gain 7 gives 32 /
    // 128 = 0.25.
    QCOMPARE(Form1->Label25->text(), QStringLiteral("4"));
    QVERIFY(Form1->CheckBox5->isChecked());
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("100"));
    QCOMPARE(Form1->Edit2->text(), QStringLiteral("600"));
    // The file holds 2.5; the edit shows it with a decimal comma.
    QCOMPARE(Form1->Edit3->text(), QStringLiteral("2,5"));
    QCOMPARE(Form1->Edit4->text(), QStringLiteral("0,5"));
    QCOMPARE(f.device->opened, std::vector<std::int32_t>{1});
    // 0x10 is read as 16. The unreadable "abc" leaves MinPulseDuration at its default of 5, and
    // 20000.5 is read as 20000.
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

    // Closing writes the settings back over the file read at start.
    Form1->close();
    const QByteArray written = ReadBytes(f.SettingsFile());
    // The comment and the unknown key survive the rewrite. LPF_on=2 comes back as 1, and 661.7
    // comes back as 661.700012207031, which is the nearest single-precision value.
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
    // The saved number, the expected status text, and the list's index and text afterwards.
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
    // Only the row with 5 takes this branch, since the list holds the two inputs and then the test
    // signal.
    if (saved >= 2) {
      // Not listed: the window waits a little for it without blocking, then says so.
      QCOMPARE(Form1->StatusBar1->currentMessage(),
               QStringLiteral("No audio devices detected yet."));
      QVERIFY(f.device->opened.empty());
      // Ends the wait at once, so the test need not sit out its time.
      Form1->SavedDeviceWaitOver();
    }
    QCOMPARE(Form1->StatusBar1->currentMessage(), status);
    QCOMPARE(FormAudio->ComboBox1->currentIndex(), selected);
    QCOMPARE(FormAudio->ComboBox1->currentText(), shown);
    // The number is kept for the next start even when it names no device.
    Form1->close();
    // Both -1 and the unusable 5 are written back unchanged.
    QVERIFY(ReadBytes(f.SettingsFile()).contains("AudioDevice=" + QByteArray::number(saved)));
  }

  void gainAboveFiveFromTheSettingsFile() {
    UiFixture f;
    f.WriteFile(QStringLiteral("velantrix.ini"), "[Settings]\nGain=7\n");
    QVERIFY(f.Start());
    // 32 / 2^7 = 0.25.
    QCOMPARE(Form1->Label25->text(), QStringLiteral("0.25"));
    QCOMPARE(FormSettings->GainShift, std::uint8_t{7});
  }

  void closingWritesAllSixteenKeys() {
    UiFixture f;
    QVERIFY(f.Start());
    QVERIFY(f.device->IsOpen());
    QVERIFY(Form1->close());
    QVERIFY(!f.device->IsOpen());
    // The device is closed exactly once on the way out.
    QCOMPARE(f.device->closes, 1);
    QCOMPARE(ReadBytes(f.SettingsFile()), QByteArray(kDefaultSettingsFile));
    QVERIFY(f.messages.empty());
  }

  void unwritableSettingsFileIsReported() {
    UiFixture f;
    // The folder does not exist, so writing fails at close.
    f.settingsFile = f.File(QStringLiteral("missing/velantrix.ini"));
    QVERIFY(f.Start());
    QVERIFY(Form1->close());
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    QCOMPARE(f.messages[0].second, QStringLiteral("Unable to write to ") + f.SettingsFile());
    // A failed write still closes the device.
    QVERIFY(!f.device->IsOpen());
  }

  void isotopeListUpToTheFirstEmptyLine_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");
    // Reading stops at the first empty line, so Am-241 is dropped.
    QTest::newRow("third line empty")
        << QByteArray("Cs-137\nCo-60\n\nAm-241\n") << QStringList{"Cs-137", "Co-60"};
    // The CR of CR LF line ends is not kept in the names.
    QTest::newRow("CR LF") << QByteArray("Cs-137\r\nCo-60\r\n") << QStringList{"Cs-137", "Co-60"};
    QTest::newRow("no final newline")
        << QByteArray("Cs-137\nNa-22") << QStringList{"Cs-137", "Na-22"};
    // An empty file gives empty lists but still lets the start succeed.
    QTest::newRow("empty file") << QByteArray() << QStringList{};
  }

  void isotopeListUpToTheFirstEmptyLine() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    UiFixture f;
    f.WriteFile(QStringLiteral("isotopes.ini"), file);
    QVERIFY(f.Start());
    // Both isotope lists receive the same items.
    for (QComboBox* box : {Form1->ComboBox1, Form1->ComboBox2}) {
      QStringList got;
      for (int i = 0; i < box->count(); ++i) got << box->itemText(i);
      QCOMPARE(got, items);
    }
  }

  void missingIsotopeListStopsTheStart() {
    UiFixture f;
    QVERIFY(QFile::remove(f.File(QStringLiteral("isotopes.ini"))));
    // Without the list the start fails, and none of the three windows is left behind.
    QVERIFY(!f.Start());
    QVERIFY(!Form1);
    QVERIFY(!FormSettings);
    QVERIFY(!FormAudio);
    QCOMPARE(f.messages.size(), std::size_t{1});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    const QString text = f.messages[0].second;
    // The message quotes the file name and gives the absolute folder it was looked for in.
    QVERIFY2(text.contains(QStringLiteral("\"isotopes.ini\"")), qPrintable(text));
    QVERIFY2(text.contains(QDir(f.dir.path()).absolutePath()), qPrintable(text));
    // A failed start writes no settings.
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
    // The watcher is set up after Start, so the window it closes exists.
    CloseOnTermination(watcher);
    QSignalSpy closed(Form1, &TForm1::Closed);
    // The close is awaited with QTRY, so it may finish only after raise returns.
    std::raise(signal);
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!Form1->isVisible());
    QVERIFY(!f.device->IsOpen());
    // A signal ends the program the same way Form1->close does: same settings bytes, device
    // closed.
    QCOMPARE(ReadBytes(f.SettingsFile()), QByteArray(kDefaultSettingsFile));
  }

  void errorEscapingAHandlerIsShown() {
    UiFixture f;
    Throwing object;
    QEvent event(QEvent::User);
    // The exception does not leave sendEvent; the call returns false and the error is recorded.
    QVERIFY(!QCoreApplication::sendEvent(&object, &event));
    object.throwStd = false;
    QVERIFY(!QCoreApplication::sendEvent(&object, &event));
    QCOMPARE(f.messages.size(), std::size_t{2});
    QCOMPARE(f.messages[0].first, MessageKind::Error);
    QCOMPARE(f.messages[0].second, QStringLiteral("handler failed"));
    QCOMPARE(f.messages[1].first, MessageKind::Error);
    // The int carries no text, so its message is empty.
    QCOMPARE(f.messages[1].second, QString());
  }
};

VX_UI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
