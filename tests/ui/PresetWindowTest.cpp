// Settings > "Measurement preset...": detection stops after the buffer that reaches it.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/PresetControl.h"
#include "ui/Unit1.h"

class PresetWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void stopsAtTheBufferThatReachesIt_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("buffers");  // detected buffers when it stops
    // 10 pulses of height 500 per buffer, no pile-up: live time just under 1 s a buffer.
    QTest::newRow("real time") << int(vx::PresetKind::RealTime) << 3.0 << 3;
    QTest::newRow("live time") << int(vx::PresetKind::LiveTime) << 2.5 << 3;
    QTest::newRow("total counts") << int(vx::PresetKind::TotalCounts) << 40.0 << 4;
    QTest::newRow("selection counts") << int(vx::PresetKind::SelectionCounts) << 20.0 << 2;
  }
  void stopsAtTheBufferThatReachesIt() {
    QFETCH(int, kind);
    QFETCH(double, limit);
    QFETCH(int, buffers);
    UiFixture f;
    QVERIFY(f.Start());
    auto* preset = Form1->findChild<PresetControl*>(QStringLiteral("PresetControl"));
    QVERIFY(preset);
    Selection.SelectionBegin = 490;
    Selection.SelectionEnd = 510;
    vx::MeasurementPreset p;
    p.Kind = static_cast<vx::PresetKind>(kind);
    p.Limit = limit;
    p.AutoSave = true;
    p.Pattern = f.File(QStringLiteral("s-%Y%m%d-%H%M%S.spe")).toStdString();
    preset->Apply(p);
    const vx::SpectrumClock& clock = Form1->Cycle.measurement.spectrumClock;
    for (int b = 1; b < buffers; ++b) {
      QVERIFY(f.Feed(Pulses(10, 500)));
      QCOMPARE(Form1->Button7->text(), QStringLiteral("Stop"));
      QVERIFY(preset->Remaining->text().contains(QStringLiteral("to go")));
    }
    QVERIFY(f.Feed(Pulses(10, 500)));
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Start"));
    QVERIFY(Form1->StatusBar1->currentMessage().startsWith(QStringLiteral("Preset reached")));
    QCOMPARE(clock.RealTime, double(buffers));
    // Saved under the pattern's name, with the date and time filled in.
    QVERIFY(!preset->SavedFile().isEmpty());
    QVERIFY(QFile::exists(preset->SavedFile()));
    QVERIFY(!preset->SavedFile().contains(QLatin1Char('%')));
    // Nothing more is detected.
    QVERIFY(f.Feed(Pulses(10, 500)));
    QCOMPARE(clock.RealTime, double(buffers));
    // Clear starts a new preset measurement: Start, and it stops again as far on.
    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    QTest::mouseClick(Form1->Button7, Qt::LeftButton);
    for (int b = 0; b < buffers; ++b) QVERIFY(f.Feed(Pulses(10, 500)));
    QCOMPARE(Form1->Button7->text(), QStringLiteral("Start"));
    QCOMPARE(clock.RealTime, double(buffers));
  }
};

VX_UI_TEST_MAIN(PresetWindowTest)
#include "PresetWindowTest.moc"
