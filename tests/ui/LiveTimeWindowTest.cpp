// LiveTime, dead time and the rates per live second in the main window.
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/LiveTimeLabels.h"
#include "ui/Unit1.h"

namespace {

// `counted` pulses of 10-sample fronts and `refused` ones whose 40-sample
// fronts the detector refuses, all well apart.
std::vector<std::int16_t> Buffer(int counted, int refused) {
  std::vector<std::int16_t> frames = Pulses(counted, 500);
  for (int p = 0; p < refused; ++p) {
    const int start = 20000 + 200 * p;
    for (int k = 1; k <= 40; ++k)
      frames[2 * static_cast<std::size_t>(start + k)] = static_cast<std::int16_t>(500 * k / 40);
  }
  return frames;
}

}  // namespace

class LiveTimeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void labelsFollowTheCountersAndWarnPastTheCorrection() {
    UiFixture f;
    QVERIFY(f.Start());
    LiveTimeLabels& labels = *Form1->LiveTimes;
    QVERIFY(f.Feed(Buffer(40, 0)));
    QVERIFY(f.Feed(Buffer(40, 0)));
    const vx::Counters& c = Form1->Cycle.measurement.counters;
    QVERIFY(c.LiveTime > 1.9 && c.LiveTime < 2.0);
    QCOMPARE(labels.LiveTime->text(), QString::asprintf("LiveTime: %.1f [s]", c.LiveTime));
    QCOMPARE(labels.DeadTime->text(),
             QString::asprintf("Dead time: %.1f %%", 100.0 * (1.0 - c.LiveTime / 2.0)));
    QCOMPARE(labels.CorrectedRate->text(),
             QString::asprintf("AvgCountSpeed (live): %.3f [1/s]", 80.0 / c.LiveTime));
    QVERIFY(labels.DeadTime->styleSheet().isEmpty());
    // The statistics keep their texts and places; the new labels sit in the free
    // end of the row, right of the cursor readout.
    QCOMPARE(Form1->Label3->text(), QStringLiteral("TotalTime: 2.0 [s]"));
    QCOMPARE(labels.LiveTime->y(), Form1->Label3->y());
    QCOMPARE(labels.DeadTime->y(), Form1->Label3->y());
    QVERIFY(labels.LiveTime->x() > Form1->Label21->x() + Form1->Label21->width());
    QVERIFY(labels.DeadTime->x() > labels.LiveTime->x() + labels.LiveTime->width());
    QVERIFY(labels.DeadTime->x() + labels.DeadTime->width() <= Form1->centralWidget()->width());

    // Refused fronts beyond what the correction holds for: warning colour and a tooltip.
    QVERIFY(f.Feed(Buffer(40, 20)));
    QVERIFY(!Form1->Cycle.measurement.spectrumClock.LiveTimeReliable);
    QVERIFY(labels.DeadTime->styleSheet().contains(QStringLiteral("color")));
    QVERIFY(labels.DeadTime->toolTip().contains(QStringLiteral("not reliable")));
  }
};

VX_UI_TEST_MAIN(LiveTimeWindowTest)
#include "LiveTimeWindowTest.moc"
